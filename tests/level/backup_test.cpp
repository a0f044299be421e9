// Backups of replaced level files: which versions are kept when the clock
// goes back, that a save without a change keeps no second copy, and that
// the backup folder is used only when it is the user's alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "level/files.h"
#include "level/journal.h"
#include "level/records.h"
#include "support/files.h"

namespace
{

constexpr uid_t NOBODY = 65534;

void WriteBytes(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

class Backup : public ::testing::Test
{
  protected:
    std::string Dir, Home, LevelFile, Folder;
    std::string SavedTz;
    bool HadTz = false;

    void SetUp() override
    {
        char tmpl[] = "/tmp/ostrel-backup-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        mkdir((Dir + "/home").c_str(), 0755);
        Home = Dir + "/home/.tavrik";
        Folder = Home + "/backup";
        LevelFile = Dir + "/set.lvl";
        const char *tz = getenv("TZ");
        HadTz = tz != nullptr;
        SavedTz = tz ? tz : "";
        UnsafeFolder[0] = '\0';
    }
    void TearDown() override
    {
        if (HadTz)
        {
            setenv("TZ", SavedTz.c_str(), 1);
        }
        else
        {
            unsetenv("TZ");
        }
        tzset();
        std::string cmd = "rm -rf '" + Dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Saves version v of the level file: its old bytes become a backup.
    void SaveVersion(const std::string &bytes)
    {
        ASSERT_TRUE(BackupLevelFile(Home.c_str(), LevelFile.c_str())) << strerror(errno);
        WriteBytes(LevelFile, bytes);
    }
    std::vector<std::string> Kept()
    {
        std::vector<std::string> kept;
        for (const std::string &n : Entries(Folder))
        {
            kept.push_back(ReadFile(Folder + "/" + n));
        }
        std::sort(kept.begin(), kept.end());
        return kept;
    }
    // The start of the names of this file's backups.
    std::string Prefix()
    {
        char absolute[JOURNAL_PATH_SIZE];
        char prefix[JOURNAL_PATH_SIZE];
        EXPECT_TRUE(AbsolutePath(LevelFile.c_str(), absolute, sizeof absolute));
        EXPECT_TRUE(UserFileName(absolute, Folder.c_str(), "-", prefix, sizeof prefix));
        return prefix;
    }
};

void SetZone(const char *zone)
{
    setenv("TZ", zone, 1);
    tzset();
}

} // namespace

TEST_F(Backup, TheNewestFiveAreKeptWhenTheClockGoesBack)
{
    // Local time three hours ahead, then back to UTC: the clock on the
    // wall goes back between saves, as at the end of summer time.
    WriteBytes(LevelFile, "version 1");
    SetZone("XST-3");
    SaveVersion("version 2");
    SaveVersion("version 3");
    SaveVersion("version 4");
    SetZone("UTC0");
    SaveVersion("version 5");
    SaveVersion("version 6");
    SaveVersion("version 7");
    EXPECT_EQ(Kept(), (std::vector<std::string>{"version 2", "version 3", "version 4", "version 5",
                                                "version 6"}));
    SaveVersion("version 8");
    EXPECT_EQ(Kept(), (std::vector<std::string>{"version 3", "version 4", "version 5", "version 6",
                                                "version 7"}));

    // A backup named the older way, by local time, is older than every
    // numbered one, however late its time reads.
    WriteBytes(Prefix() + "20991231-235959-999.lvl", "named the old way");
    SaveVersion("version 9");
    EXPECT_EQ(Kept(), (std::vector<std::string>{"version 4", "version 5", "version 6", "version 7",
                                                "version 8"}));
}

TEST_F(Backup, ASaveWithoutAChangeKeepsNoSecondCopy)
{
    WriteBytes(LevelFile, "the real older version");
    SaveVersion("current");
    for (int i = 0; i < 6; i++)
    {
        SaveVersion("current"); // saved again and again, unchanged
    }
    EXPECT_EQ(Kept(), (std::vector<std::string>{"current", "the real older version"}));
    // Only the newest backup counts: going back to an older version is a
    // change, and keeps the version it replaces.
    SaveVersion("the real older version");
    SaveVersion("current");
    EXPECT_EQ(Kept(), (std::vector<std::string>{"current", "the real older version",
                                                "the real older version"}));
    // The same length with other bytes is a change.
    SaveVersion("cUrrent");
    SaveVersion("current");
    EXPECT_EQ(Kept(),
              (std::vector<std::string>{"cUrrent", "current", "current", "the real older version",
                                        "the real older version"}));
}

// Makes the backup folder as another user's and returns 1 when it could.
int FolderOfNobody(const std::string &folder)
{
    return mkdir(folder.c_str(), 0700) == 0 && chown(folder.c_str(), NOBODY, NOBODY) == 0;
}

TEST_F(Backup, OnlyAFolderOfTheUsersOwnIsUsed)
{
    WriteBytes(LevelFile, "old bytes");
    ASSERT_EQ(mkdir(Home.c_str(), 0700), 0);
    std::string elsewhere = Dir + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0777), 0);

    // A link in the folder's place is not followed.
    ASSERT_EQ(symlink(elsewhere.c_str(), Folder.c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BackupLevelFile(Home.c_str(), LevelFile.c_str()));
    EXPECT_EQ(errno, EPERM);
    EXPECT_FALSE(BackupLevelFile(Home.c_str(), LevelFile.c_str()));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Ostrel: " + Folder +
                        " is a link, so nothing is kept in it (no journal, backups or rewrite "
                        "copies)\n")
        << "said once for the folder";
    EXPECT_EQ(UnsafeFolder, Folder);
    EXPECT_TRUE(Entries(elsewhere).empty());
    unlink(Folder.c_str());

    // Another user's folder is not used, whatever its mode.
    if (getuid() != 0 || !FolderOfNobody(Folder))
    {
        GTEST_SKIP() << "cannot give a folder to another user here";
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BackupLevelFile(Home.c_str(), LevelFile.c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("belongs to another user"),
              std::string::npos);
    EXPECT_TRUE(Entries(Folder).empty());
    rmdir(Folder.c_str());

    // Our own folder that others may write is narrowed and used.
    ASSERT_EQ(mkdir(Folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(Folder.c_str(), 0777), 0);
    EXPECT_TRUE(BackupLevelFile(Home.c_str(), LevelFile.c_str()));
    struct stat st;
    ASSERT_EQ(stat(Folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Kept(), std::vector<std::string>{"old bytes"});
    EXPECT_STREQ(UnsafeFolder, "") << "a mended folder is not remembered as unsafe";
}
