// The last line of a run that a driver's crash ends: a driver that faults
// inside a call takes varnel's process with it, and the report would stop
// without a word. The line says so, and the process still ends by the
// signal, so that its status tells the truth.
#pragma once

// From now on a fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE) or an abort prints
// "crashed: signal N during the last call" to standard output, then ends
// the process by that signal. Text that stdio still holds is lost: the
// report's lines are line-buffered, so an unfinished line is.
void print_a_line_on_a_crash();

// In a child process that runs calls for its parent: the handler also
// stores the child's error counter at counterOut and sets *linePrinted,
// so that the parent counts on from there and knows the line is out.
void hand_a_crash_to_the_parent(volatile int *counterOut, volatile int *linePrinted);
