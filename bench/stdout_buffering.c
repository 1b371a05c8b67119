/* Preloaded by bench/run into both runs that it compares: with
   BENCH_STDOUT=full, a setvbuf on standard output does nothing, so that
   stdout keeps the full buffering the C library gives any file; with any
   other value, setvbuf does what the C library's does. The two runs then
   load the same code and differ only in how stdout is buffered. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The C library's own setvbuf, exported under this name by glibc. */
extern int _IO_setvbuf(FILE *stream, char *buffer, int mode, size_t size);

int setvbuf(FILE *stream, char *buffer, int mode, size_t size)
{
    const char *kind = getenv("BENCH_STDOUT");
    if (stream == stdout && kind != NULL && strcmp(kind, "full") == 0)
        return 0;
    return _IO_setvbuf(stream, buffer, mode, size);
}
