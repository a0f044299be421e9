// Bounded text helpers. Every copy into a fixed buffer in the editor goes
// through these, so no text is ever written past its field.
#include <cstdarg>

#include "level/records.h"

int CopyText(char *dst, size_t size, const char *src)
{
    return CopyTextN(dst, size, src, (size_t)-1);
}

int CopyTextN(char *dst, size_t size, const char *src, size_t n)
{
    if (size == 0)
    {
        return 0;
    }
    // Measured first, then copied at once: the reader copies thousands of
    // texts. The scan stops at the terminator, at n, or at size bytes.
    size_t len = strnlen(src, n < size ? n : size);
    if (len >= size)
    {
        memcpy(dst, src, size - 1);
        dst[size - 1] = '\0';
        return 0; // cut: the destination is full
    }
    memcpy(dst, src, len);
    dst[len] = '\0';
    return 1;
}

int FormatText(char *dst, size_t size, const char *fmt, ...)
{
    if (size == 0)
    {
        return 0;
    }
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(dst, size, fmt, args);
    va_end(args);
    if (n < 0)
    {
        dst[0] = '\0';
        return 0;
    }
    return (size_t)n < size;
}
