// The handler that ends a crashed run with one line of its own: it calls
// only write() (on Windows _write()), signal() and raise(), which a signal
// handler may call.
#include "harness/crash_line.h"

#include "conversion/report_lines.h"
#include "harness/check.h"

#include <csignal>
#include <cstddef>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Turns a fatal signal into one last report line, then lets the same signal end the process. The
// table lists the signals for which print_a_line_on_a_crash installs on_crash. A child process may
// first register two locations through hand_a_crash_to_the_parent; on_crash fills them after
// printing.
constexpr int CRASH_SIGNALS[] = {
    SIGSEGV, SIGILL, SIGFPE, SIGABRT,
#ifdef SIGBUS
    SIGBUS,
#endif
};

volatile int *childCounterOut = nullptr;
volatile int *childLinePrinted = nullptr;

void write_out(const char *text, std::size_t length)
{
#ifdef _WIN32
    (void)_write(1, text, static_cast<unsigned>(length));
#else
    (void)!write(1, text, length);
#endif
}

extern "C" void on_crash(int signalNumber)
{
    static const char lead[] = LINE_CRASHED;
    write_out(lead, sizeof lead - 1);
    char digits[12] = {};
    std::size_t count = 0;
    // Digits come out lowest first: signal 10 gives '0', '1', which the next loop reverses. The
    // count == 0 test lets zero print one digit.
    for (int n = signalNumber; count < sizeof digits && (n > 0 || count == 0); n /= 10)
        digits[count++] = static_cast<char>('0' + n % 10);
    char number[12] = {};
    for (std::size_t i = 0; i < count; i++)
        number[i] = digits[count - 1 - i];
    write_out(number, count);
    static const char tail[] = LINE_CRASHED_END "\n";
    write_out(tail, sizeof tail - 1);
    // Both pointers stay null unless registered. The count is stored before the flag.
    if (childCounterOut != nullptr)
        *childCounterOut = error_counter;
    if (childLinePrinted != nullptr)
        *childLinePrinted = 1;
    // Without this reset, the raised signal would come back to on_crash.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void print_a_line_on_a_crash()
{
    for (int signalNumber : CRASH_SIGNALS)
        std::signal(signalNumber, on_crash);
}

void hand_a_crash_to_the_parent(volatile int *counterOut, volatile int *linePrinted)
{
    childCounterOut = counterOut;
    childLinePrinted = linePrinted;
}
