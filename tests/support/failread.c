/* A read error on demand, for LD_PRELOAD: the stream that fdopen gives for
 * the file named in FAILREAD_FILE delivers its first FAILREAD_LINES lines
 * (default 0), then fails with EIO, as a disk with a bad sector does. Every
 * other stream is the C library's own. The editor opens every file it reads
 * by open and fdopen, so this reaches the real reader of the real binary.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

struct Failing
{
    int Fd;
    long LinesLeft; /* line feeds still to deliver before the failure */
    int Failed;
};

static ssize_t FailingRead(void *cookie, char *buf, size_t size)
{
    struct Failing *f = cookie;
    if (f->Failed || f->LinesLeft <= 0)
    {
        f->Failed = 1;
        errno = EIO;
        return -1;
    }
    ssize_t n = read(f->Fd, buf, size);
    if (n <= 0)
    {
        return n;
    }
    for (ssize_t i = 0; i < n; i++)
    {
        if (buf[i] == '\n' && --f->LinesLeft == 0)
        {
            return i + 1; /* the next read fails */
        }
    }
    return n;
}

static int FailingClose(void *cookie)
{
    struct Failing *f = cookie;
    int r = close(f->Fd);
    free(f);
    return r;
}

/* 1 when fd is the file FAILREAD_FILE names. */
static int IsTheFile(int fd)
{
    const char *name = getenv("FAILREAD_FILE");
    struct stat a, b;
    return name && stat(name, &a) == 0 && fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

FILE *fdopen(int fd, const char *mode)
{
    static FILE *(*real)(int, const char *);
    if (!real)
    {
        real = (FILE * (*)(int, const char *)) dlsym(RTLD_NEXT, "fdopen");
    }
    if (mode[0] != 'r' || !IsTheFile(fd))
    {
        return real(fd, mode);
    }
    struct Failing *f = malloc(sizeof *f);
    if (!f)
    {
        return NULL;
    }
    const char *lines = getenv("FAILREAD_LINES");
    f->Fd = fd;
    f->LinesLeft = lines ? atol(lines) : 0;
    f->Failed = 0;
    cookie_io_functions_t io = {FailingRead, NULL, NULL, FailingClose};
    return fopencookie(f, mode, io);
}
