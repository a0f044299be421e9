// Background names from a crafted level file: a folder, a named pipe and a
// device are no images. Activation must go on at once with the dark grey
// fill, never wait on a pipe or hand a folder to the image loader.
#include <csignal>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/render/fixture.h"

TEST(CraftedBackground, NoImageFileGivesTheGreyFill)
{
    OpenTestScreen();
    ResetEditorState();
    char dir[] = "/tmp/ostrel-crafted-bg-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string fifo = std::string(dir) + "/pipe.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string names[] = {dir, fifo, "/dev/null"};
    for (const std::string &name : names)
    {
        SCOPED_TRACE(name);
        Lvl[1].Defined = 1;
        CopyText(Lvl[1].Background, sizeof Lvl[1].Background, name.c_str());
        signal(SIGALRM, SIG_DFL); // a read that waits on the pipe ends the test here
        alarm(10);
        SetLevel(1);
        alarm(0);
        ASSERT_NE(Lvl[1].BgSurf, nullptr);
        EXPECT_EQ(CountPixels(Lvl[1].BgSurf, 0, 0, 399, 399, 64, 64, 64), 400 * 400);
        EXPECT_STREQ(Lvl[1].Background, name.c_str());
    }
    unlink(fifo.c_str());
    rmdir(dir);
    Level = -1;
}
