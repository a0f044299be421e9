// Every test binary runs with a home folder of its own, made before the
// first test and removed after the last, so that nothing a test does
// (journals, their locks, backups, settings) lands in the real home of
// whoever runs it, by ctest or by hand. Tests that need a home of a
// certain kind still set HOME themselves.
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

char Home[] = "/tmp/ostrel-test-home-XXXXXX";

int RemoveOne(const char *path, const struct stat *, int, struct FTW *)
{
    remove(path);
    return 0;
}

struct OwnHome
{
    pid_t Maker = 0;

    OwnHome()
    {
        if (mkdtemp(Home))
        {
            Maker = getpid();
            setenv("HOME", Home, 1);
        }
    }

    // A forked child that ends through exit() must not take the folder
    // from under its parent.
    ~OwnHome()
    {
        if (Maker != 0 && getpid() == Maker)
        {
            nftw(Home, RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
        }
    }
};

OwnHome TheHome;

} // namespace
