// Saving under faults: a folder that may not be written, a read-only disk, a
// disk or a file size limit that runs out during the write, a target that is
// a folder, a path through a missing folder, a target behind a symbolic link,
// and a save killed at random points. Whatever goes wrong, the old file stays
// byte for byte and Save says 0; a save that is killed leaves either the
// whole old file or the whole new one.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"
#include "support/files.h"

// The uid and gid a root test drops to, so that permissions bind again.
constexpr uid_t NOBODY = 65534;

// Fills the set with count defined levels whose every field shows tag.
static void MakeSet(int count, char tag)
{
    memset(Lvl, 0, sizeof Lvl);
    for (int i = 0; i < count; i++)
    {
        LvlRec *rec = &Lvl[i];
        ReaderReset(rec);
        rec->Defined = 1;
        FormatText(rec->Name, sizeof rec->Name, "Set %c, level %d", tag, i);
        FormatText(rec->Password, sizeof rec->Password, "pw%c%d", tag, i);
        rec->Deadline = 100 + i;
        for (int x = 0; x < BOARD_W; x++)
        {
            for (int y = 0; y < BOARD_H; y++)
            {
                rec->Cells[x][y].FgType = tag;
                rec->Cells[x][y].FgSprite = (uint8_t)tag;
                rec->Cells[x][y].MsgId = (int8_t)((x + y) % 10);
            }
        }
        for (int m = 0; m < MSG_COUNT; m++)
        {
            FormatText(rec->Msg[m], sizeof rec->Msg[m], "message %d of set %c", m, tag);
        }
    }
}

// The names in a folder, without "." and "..", sorted.
static std::vector<std::string> Listing(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d)
    {
        return names;
    }
    while (struct dirent *e = readdir(d))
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

// Runs Save(path) in a child process after setup has run there (dropping
// privileges, lowering a limit). Returns Save's result, or -1 when setup
// failed (the reason is in *why).
static int SaveInChild(const std::string &path, int (*setup)(), std::string *why)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
    {
        *why = "no pipe";
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0)
    {
        close(pipefd[0]);
        char result = setup() ? (char)('0' + Save(path.c_str())) : 's';
        if (write(pipefd[1], &result, 1) != 1)
        {
            _exit(1);
        }
        _exit(0);
    }
    close(pipefd[1]);
    char result = 's';
    if (read(pipefd[0], &result, 1) != 1)
    {
        result = 'x';
    }
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (result == 's')
    {
        *why = "the child could not set itself up";
        return -1;
    }
    if (result == 'x')
    {
        *why = "the child died";
        return -1;
    }
    return result - '0';
}

static int DropToNobody()
{
    return getuid() != 0 ||
           (setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0);
}

static int LimitFileSize()
{
    signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
    struct rlimit lim = {20000, 20000};
    return setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

class SaveFault : public ::testing::Test
{
  protected:
    std::string dir;
    std::string target;
    std::string oldBytes;
    bool mounted = false;

    void SetUp() override
    {
        char tmpl[] = "/tmp/ostrel-save-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        target = dir + "/tavrik.lvl";
    }
    void TearDown() override
    {
        if (mounted)
        {
            umount2(dir.c_str(), MNT_DETACH);
        }
        chmod(dir.c_str(), 0700);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Saves a one-level set as the old file and remembers its bytes.
    void WriteOldFile()
    {
        MakeSet(1, 'o');
        ASSERT_EQ(Save(target.c_str()), 1);
        oldBytes = ReadFile(target);
        ASSERT_GT(oldBytes.size(), 1000u);
    }
    // A tmpfs of size bytes over the scratch folder; false where mounting
    // is not allowed.
    bool MountTmpfs(const char *options)
    {
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0)
        {
            return false;
        }
        mounted = true;
        return true;
    }
    void ExpectOldFileKept()
    {
        EXPECT_EQ(ReadFile(target), oldBytes);
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"tavrik.lvl"});
    }
};

TEST_F(SaveFault, FolderWithoutWritePermission)
{
    WriteOldFile();
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    MakeSet(100, 'n');
    std::string why;
    int result = SaveInChild(target, DropToNobody, &why);
    if (result < 0)
    {
        GTEST_SKIP() << "cannot drop root privileges here (" << why << ")";
    }
    EXPECT_EQ(result, 0);
    chmod(dir.c_str(), 0700);
    ExpectOldFileKept();
}

TEST_F(SaveFault, ReadOnlyFileIsNotReplaced)
{
    // The folder may be written, the file may not: a save must not slip a
    // new file in under the old one's name.
    WriteOldFile();
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    MakeSet(100, 'n');
    std::string why;
    int result = SaveInChild(target, DropToNobody, &why);
    if (result < 0)
    {
        GTEST_SKIP() << "cannot drop root privileges here (" << why << ")";
    }
    EXPECT_EQ(result, 0);
    ExpectOldFileKept();
}

TEST_F(SaveFault, ReadOnlyDisk)
{
    if (!MountTmpfs("size=1m"))
    {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << strerror(errno);
    }
    WriteOldFile();
    ASSERT_EQ(mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0)
        << strerror(errno);
    MakeSet(100, 'n');
    EXPECT_EQ(Save(target.c_str()), 0);
    ExpectOldFileKept();
}

TEST_F(SaveFault, DiskFillsUpDuringTheWrite)
{
    // 64 KB hold the old one-level file but not the new hundred levels.
    if (!MountTmpfs("size=64k"))
    {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << strerror(errno);
    }
    WriteOldFile();
    MakeSet(100, 'n');
    EXPECT_EQ(Save(target.c_str()), 0);
    ExpectOldFileKept();
    // The space of the new file was given back: a small save fits again.
    MakeSet(2, 's');
    EXPECT_EQ(Save(target.c_str()), 1);
}

TEST_F(SaveFault, FileSizeLimitReachedDuringTheWrite)
{
    // The same fault without mounting: the limit stops the write at 20 KB.
    WriteOldFile();
    MakeSet(100, 'n');
    std::string why;
    int result = SaveInChild(target, LimitFileSize, &why);
    ASSERT_GE(result, 0) << why;
    EXPECT_EQ(result, 0);
    ExpectOldFileKept();
}

TEST_F(SaveFault, TargetIsAFolder)
{
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    FILE *f = fopen((target + "/inside").c_str(), "w");
    ASSERT_TRUE(f);
    fputs("kept", f);
    fclose(f);
    MakeSet(3, 'n');
    EXPECT_EQ(Save(target.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(ReadFile(target + "/inside"), "kept");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"tavrik.lvl"});
    EXPECT_EQ(Listing(target), std::vector<std::string>{"inside"});
}

TEST_F(SaveFault, PathThroughAMissingFolder)
{
    MakeSet(3, 'n');
    EXPECT_EQ(Save((dir + "/missing/tavrik.lvl").c_str()), 0);
    EXPECT_EQ(Save((dir + "/missing/").c_str()), 0);
    EXPECT_TRUE(Listing(dir).empty());
}

TEST_F(SaveFault, SymbolicLinksStayLinksToTheNewContent)
{
    // A file reached through a relative link, an absolute link and a chain
    // of both; the file's permissions survive the save.
    std::string real = dir + "/real.lvl";
    MakeSet(1, 'o');
    ASSERT_EQ(Save(real.c_str()), 1);
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink("real.lvl", (dir + "/relative.lvl").c_str()), 0);
    ASSERT_EQ(symlink(real.c_str(), (dir + "/absolute.lvl").c_str()), 0);
    ASSERT_EQ(symlink("relative.lvl", (dir + "/chain.lvl").c_str()), 0);
    const char *links[] = {"relative.lvl", "absolute.lvl", "chain.lvl"};
    char tag = 'a';
    for (const char *link : links)
    {
        std::string path = dir + "/" + link;
        char before[512] = "";
        ASSERT_GT(readlink(path.c_str(), before, sizeof before - 1), 0);
        MakeSet(2, tag);
        ASSERT_EQ(Save(path.c_str()), 1) << link;
        std::string expected = ReadFile(path);
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
        char after[512] = "";
        ASSERT_GT(readlink(path.c_str(), after, sizeof after - 1), 0);
        EXPECT_STREQ(after, before) << link;
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << link;
        ASSERT_EQ(OpenSet(path.c_str()), 1);
        EXPECT_EQ(std::string(Lvl[1].Name), std::string("Set ") + tag + ", level 1") << link;
        EXPECT_EQ(ReadFile(real), expected);
        tag++;
    }
    EXPECT_EQ(Listing(dir),
              (std::vector<std::string>{"absolute.lvl", "chain.lvl", "real.lvl", "relative.lvl"}));
}

TEST_F(SaveFault, DanglingLinkCreatesTheFileItNames)
{
    ASSERT_EQ(symlink("new.lvl", target.c_str()), 0);
    MakeSet(2, 'n');
    ASSERT_EQ(Save(target.c_str()), 1);
    struct stat st;
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(OpenSet((dir + "/new.lvl").c_str()), 1);
    EXPECT_STREQ(Lvl[1].Name, "Set n, level 1");
}

TEST_F(SaveFault, LinkLoopsAndLinksToFoldersAreRefused)
{
    ASSERT_EQ(symlink("b.lvl", (dir + "/a.lvl").c_str()), 0);
    ASSERT_EQ(symlink("a.lvl", (dir + "/b.lvl").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("folder", target.c_str()), 0);
    MakeSet(2, 'n');
    EXPECT_EQ(Save((dir + "/a.lvl").c_str()), 0);
    EXPECT_EQ(Save(target.c_str()), 0);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a.lvl", "b.lvl", "folder", "tavrik.lvl"}));
    EXPECT_TRUE(Listing(dir + "/folder").empty());
}

TEST_F(SaveFault, LongestFileNameSaves)
{
    // The new file is named after the target; a target name as long as a
    // folder entry may be must still leave room for that.
    std::string path = dir + "/" + std::string(251, 'n') + ".lvl";
    MakeSet(2, 'n');
    ASSERT_EQ(Save(path.c_str()), 1);
    ASSERT_EQ(OpenSet(path.c_str()), 1);
    EXPECT_STREQ(Lvl[1].Name, "Set n, level 1");
    EXPECT_EQ(Listing(dir).size(), 1u);
}

// The child of the kill test: saves the two sets over the target in turn,
// as fast as it can, until it is killed.
[[noreturn]] static void SaveForever(const char *path, const LvlRec *a, const LvlRec *b)
{
    for (int i = 0;; i++)
    {
        memcpy(Lvl, (i & 1) ? b : a, sizeof Lvl);
        Save(path);
    }
}

TEST_F(SaveFault, KilledSaveLeavesTheWholeOldOrNewFile)
{
    static LvlRec setA[LEVEL_COUNT];
    static LvlRec setB[LEVEL_COUNT];
    MakeSet(100, 'a');
    memcpy(setA, Lvl, sizeof Lvl);
    ASSERT_EQ(Save(target.c_str()), 1);
    std::string bytesA = ReadFile(target);
    MakeSet(100, 'b');
    memcpy(setB, Lvl, sizeof Lvl);
    // Time a few saves, so the kills fall over the whole of one.
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (int i = 0; i < 3; i++)
    {
        ASSERT_EQ(Save(target.c_str()), 1);
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    std::string bytesB = ReadFile(target);
    ASSERT_NE(bytesA, bytesB);
    long saveUs = ((t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000) / 3;

    std::mt19937 random(20261222);
    std::uniform_int_distribution<long> delay(0, 3 * saveUs + 1000);
    int whole[2] = {0, 0};
    for (int run = 0; run < 200; run++)
    {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            SaveForever(target.c_str(), setA, setB);
        }
        usleep((useconds_t)delay(random));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        std::string now = ReadFile(target);
        ASSERT_TRUE(now == bytesA || now == bytesB)
            << "run " << run << ": the target holds " << now.size() << " bytes of neither file";
        whole[now == bytesB]++;
    }
    // A killed save leaves its unfinished new file behind, never anything
    // under the target's name.
    int leftovers = 0;
    for (const std::string &name : Listing(dir))
    {
        if (name != "tavrik.lvl")
        {
            EXPECT_EQ(name.rfind(".tavrik.lvl.save-", 0), 0u) << name;
            leftovers++;
        }
    }
    RecordProperty("OldFileRuns", whole[0]);
    RecordProperty("NewFileRuns", whole[1]);
    RecordProperty("Leftovers", leftovers);
}

// The caller learns which step failed and why; the status line alone could
// not say it.
TEST_F(SaveFault, SaysWhichStepFailedAndWhy)
{
    ASSERT_EQ(mkdir((dir + "/folder.lvl").c_str(), 0755), 0);
    struct
    {
        std::string path;
        int unreadable; // a name that would not read back as written
        const char *step;
        int error;
    } cases[] = {
        {dir + "/missing/tavrik.lvl", 0, "creating the new file", ENOENT},
        {dir + "/folder.lvl", 0, "looking at the file", EISDIR},
        {"/dev/null", 0, "looking at the file", EINVAL},
        {target, 1, "formatting the set", EINVAL},
    };
    for (const auto &c : cases)
    {
        MakeSet(3, 'n');
        if (c.unreadable)
        {
            CopyText(Lvl[1].Name, sizeof Lvl[1].Name, "ends in a tab\t");
        }
        EXPECT_EQ(Save(c.path.c_str()), 0) << c.path;
        ASSERT_NE(SaveError.Step, nullptr) << c.path;
        EXPECT_STREQ(SaveError.Step, c.step) << c.path;
        EXPECT_EQ(SaveError.Errno, c.error) << c.path;
    }
    MakeSet(3, 'n');
    ASSERT_EQ(Save(target.c_str()), 1);
    EXPECT_EQ(SaveError.Step, nullptr);
    EXPECT_EQ(SaveError.Errno, 0);
}
