// A value cut to its field keeps what a save would read back.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"

TEST(ReaderCut, ACutValueLosesTheBytesALineEndWouldLose)
{
    char path[] = "/tmp/ostrel-cut-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The name's 99th and 100th characters are a tab and a byte of 200: cut
    // after the tab, the kept name would end in it, and a save would lose it.
    std::string name(98, 'n');
    std::string file = ">-\nname=" + name + "\t\xc8tail\n";
    ASSERT_EQ(write(fd, file.data(), file.size()), (ssize_t)file.size());
    close(fd);
    ASSERT_TRUE(OpenSet(path));
    EXPECT_EQ(std::string(Lvl[0].Name), name);
    unlink(path);
}
