// Whole-file reads and folder listings for the tests. Header-only and free of SDL, so the level
// tests, which run without a display, can use it too.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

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

// The names in a folder, without "." and "..", sorted so that a test can
// compare them with a list; empty when the folder cannot be opened.
inline std::vector<std::string> Entries(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    if (!d)
    {
        return names;
    }
    while (dirent *e = readdir(d))
    {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
        {
            names.push_back(e->d_name);
        }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}
