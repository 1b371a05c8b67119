// The command line's own answers: the usage text and the version, both
// printed without connecting to anything.
#pragma once

// The first argument asks for the usage text (-h, --help) or the version
// (--version): prints it and returns true. Any other first argument is
// --portable or a data source name, even one that starts with '-', and
// nothing is printed.
bool answer_command_line(int argc, char **argv);
