// Whole-file reads for the tests. Header-only and free of SDL, so the level
// tests, which run without a display, can use it too.
#pragma once

#include <cstdio>
#include <string>

// The bytes of a file, or "<missing>" when it cannot be opened.
inline std::string ReadFile(const std::string &path)
{
    std::string data;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
    {
        return "<missing>";
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    {
        data.append(buf, n);
    }
    fclose(f);
    return data;
}
