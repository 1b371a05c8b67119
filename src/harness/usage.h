// The command line: varnel's options, the three connection settings, and
// the command line's own answers (the usage text and the version), which
// are printed without connecting to anything.
#pragma once

// What one run does, as the command line asks for it. The three settings
// point into argv or at constant defaults; nothing is copied.
struct run_options {
    bool portable;  // --portable: the data source's own quote and column types
    bool sentinels; // --sentinels: output buffers re-armed, parameters guarded
    bool bindcol;   // --bindcol: the read-back binds its columns
    bool edges;     // --edges: the edge phase after the two phases
    bool describe;  // --describe: what the driver says the bit column and parameter are
    bool prepare;   // --prepare: inserts and selects prepared, then executed
    bool arrays;    // --arrays: parameter arrays and block cursors
    bool allTypes;  // --all-types: every C and SQL type of the reference's bit tables, and x read as each
    const char *dataSource;
    const char *user;
    const char *password;
};

enum command_line_result {
    COMMAND_LINE_RUN,         // *options holds the run
    COMMAND_LINE_ANSWERED,    // help or version printed: exit 0
    COMMAND_LINE_USAGE_ERROR, // one line on standard error printed: exit 2
};

// Reads varnel [OPTION...] [--] [DSN [USER [PASSWORD]]]. Options come in
// any order before the data source name; "--" ends them, for a name that
// starts with '-'. An unknown argument starting with "--" before the name,
// or one of varnel's options after it, is a usage error. A name starting
// with a single '-' (but -h) is a data source name. Arguments after the
// third setting are ignored. defaultPassword is taken when the command line
// gives no password.
command_line_result read_command_line(int argc, char **argv, const char *defaultPassword, run_options *options);
