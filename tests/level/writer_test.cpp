// The level file writer: its exact output, a round trip through the reader
// with random level sets, and the safe way Save replaces a file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"
#include "support/files.h"

namespace
{

void WriteFile(const std::string &path, const std::string &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

// What the writer makes of the set as it is now.
std::string Written()
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    WriteLevels(f);
    fclose(f);
    std::string data(buf, size);
    free(buf);
    return data;
}

void Define(int index, const char *name)
{
    ReaderReset(&Lvl[index]);
    Lvl[index].Defined = 1;
    CopyText(Lvl[index].Name, sizeof Lvl[index].Name, name);
}

void SetCell(int index, int x, int y, char fg, char bg, int effector, int msg)
{
    LvlCell *c = &Lvl[index].Cells[x][y];
    c->FgType = fg;
    c->FgSprite = (uint8_t)fg;
    c->BgType = bg;
    c->BgSprite = (uint8_t)bg;
    c->Effector = (int8_t)effector;
    c->MsgId = (int8_t)msg;
}

// A folder of its own under the temporary folder for each test.
class TempDir : public ::testing::Test
{
  protected:
    std::string dir;
    void SetUp() override
    {
        memset(Lvl, 0, sizeof Lvl);
        char name[] = "/tmp/ostrel-writer-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        chmod(dir.c_str(), 0755);
    }
    void TearDown() override
    {
        std::string cmd = "chmod -R u+rwx '" + dir + "' && rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string Path(const char *name)
    {
        return dir + "/" + name;
    }
};

using Writer = TempDir;
using SafeSave = TempDir;

} // namespace

/*==== The exact output ====*/

TEST_F(Writer, WritesTheExpectedFileByteForByte)
{
    // Level 0: every field, a negative time limit, cells with and without
    // messages and an effector the reader took from a non-digit.
    Define(0, "Every field");
    CopyText(Lvl[0].Password, sizeof Lvl[0].Password, "secret");
    CopyText(Lvl[0].Background, sizeof Lvl[0].Background, "img/bg/stone.bmp");
    Lvl[0].Deadline = -25;
    CopyText(Lvl[0].Msg[0], sizeof Lvl[0].Msg[0], "First message");
    CopyText(Lvl[0].Msg[9], sizeof Lvl[0].Msg[9], "Last message, 100% sure");
    SetCell(0, 0, 0, 'X', ' ', 0, -1);
    SetCell(0, 1, 0, 'c', '*', 3, 0);
    SetCell(0, 19, 0, 'O', '+', 9, 9);
    SetCell(0, 5, 7, 'B', '#', -1, 4);
    Lvl[0].Cells[6][7].FgType = 'o'; // a type code that differs from its sprite
    Lvl[0].Cells[6][7].FgSprite = 'c';
    Lvl[0].Cells[19][19].MsgId = 2;
    // Level 1: defined, but its name was emptied.
    Define(1, "");
    Lvl[1].Deadline = 300;
    SetCell(1, 10, 10, 'x', '@', 0, -1);
    // Level 2 was never entered; level 3 holds only a name.
    CopyText(Lvl[2].Password, sizeof Lvl[2].Password, "kept");
    Define(3, "Only a name");

    std::string path = Path("out.lvl");
    ASSERT_EQ(Save(path.c_str()), 1);
    EXPECT_EQ(ReadFile(path), ReadFile(FIXTURES "/level/written.lvl"));
}

TEST_F(Writer, WritesAllHundredLevels)
{
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        Define(i, ("Level " + std::to_string(i)).c_str());
    }
    std::string path = Path("all.lvl");
    ASSERT_EQ(Save(path.c_str()), 1);
    std::string data = ReadFile(path);
    size_t markers = 0;
    for (size_t at = data.find("\n>-"); at != std::string::npos; at = data.find("\n>-", at + 1))
    {
        markers++;
    }
    EXPECT_EQ(markers, 100u);
    memset(Lvl, 0, sizeof Lvl);
    testing::internal::CaptureStderr();
    ASSERT_EQ(OpenSet(path.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // nothing was left out
    EXPECT_STREQ(Lvl[99].Name, "Level 99");
}

TEST_F(Writer, WritesNothingButTheHeaderForAnEmptySet)
{
    std::string data = Written();
    std::string header = ReadFile(FIXTURES "/level/written.lvl");
    header = header.substr(0, header.find("\n>-") + 1);
    EXPECT_EQ(data, header);
}

/*==== Round trip ====*/

namespace
{

// A text of up to max characters that the reader gives back unchanged: no
// control characters, and no byte the reader trims at the end.
void RandomText(std::mt19937 &rng, char *dst, size_t size, int max)
{
    int len = std::uniform_int_distribution<int>(0, max)(rng);
    std::uniform_int_distribution<int> any(32, 255);
    std::uniform_int_distribution<int> plain(32, 126);
    for (int i = 0; i < len; i++)
    {
        dst[i] = (char)(i == len - 1 ? plain(rng) : any(rng));
    }
    dst[len] = '\0';
    ASSERT_LT((size_t)len, size);
}

// Any cell code but the terminator and the line feed; an effector the
// reader can give (a digit, or -1 for anything else).
void RandomCell(std::mt19937 &rng, LvlCell *c)
{
    std::uniform_int_distribution<int> code(1, 255);
    auto pick = [&]()
    {
        int v;
        do
        {
            v = code(rng);
        } while (v == '\n');
        return v;
    };
    c->FgType = (char)pick();
    c->FgSprite = (uint8_t)pick();
    c->BgType = (char)pick();
    c->BgSprite = (uint8_t)pick();
    c->OffX = c->OffY = 0;
    c->State6 = c->State7 = 0;
    c->Effector = (int8_t)std::uniform_int_distribution<int>(-1, 9)(rng);
    c->MsgId = (int8_t)std::uniform_int_distribution<int>(-1, 9)(rng);
}

void RandomLevel(std::mt19937 &rng, LvlRec *rec)
{
    ReaderReset(rec);
    rec->Defined = 1;
    RandomText(rng, rec->Name, sizeof rec->Name, NAME_SIZE - 1);
    RandomText(rng, rec->Password, sizeof rec->Password, PASSWORD_SIZE - 1);
    // "background=" and the value must fit one piece of 254 characters.
    RandomText(rng, rec->Background, sizeof rec->Background, 254 - 11);
    rec->Deadline = std::uniform_int_distribution<int>(-99999, 99999)(rng);
    for (int m = 0; m < MSG_COUNT; m++)
    {
        RandomText(rng, rec->Msg[m], sizeof rec->Msg[m], MSG_SIZE - 1);
    }
    for (auto &column : rec->Cells)
    {
        for (LvlCell &cell : column)
        {
            RandomCell(rng, &cell);
        }
    }
}

} // namespace

TEST_F(Writer, RandomSetsReadBackEqual)
{
    std::mt19937 rng(20261222);
    static LvlRec want[LEVEL_COUNT];
    std::string path = Path("round.lvl");
    for (int round = 0; round < 30; round++)
    {
        memset(Lvl, 0, sizeof Lvl);
        // Some levels defined, with gaps; the gaps come back as the blank
        // levels activation would make of them.
        int last = std::uniform_int_distribution<int>(0, LEVEL_COUNT - 1)(rng);
        for (int i = 0; i <= last; i++)
        {
            if (i == last || std::uniform_int_distribution<int>(0, 3)(rng) != 0)
            {
                RandomLevel(rng, &Lvl[i]);
            }
        }
        for (int i = 0; i < LEVEL_COUNT; i++)
        {
            want[i] = Lvl[i];
            if (i <= last && !want[i].Defined)
            {
                ActivationReset(&want[i], i);
                want[i].Defined = 1;
            }
        }
        ASSERT_EQ(Save(path.c_str()), 1);
        memset(Lvl, 0, sizeof Lvl);
        ASSERT_EQ(OpenSet(path.c_str()), 1);
        for (int i = 0; i < LEVEL_COUNT; i++)
        {
            SCOPED_TRACE("round " + std::to_string(round) + " level " + std::to_string(i));
            const LvlRec &a = want[i];
            const LvlRec &b = Lvl[i];
            ASSERT_EQ(a.Defined, b.Defined);
            if (!a.Defined)
            {
                continue;
            }
            EXPECT_STREQ(a.Name, b.Name);
            EXPECT_STREQ(a.Password, b.Password);
            EXPECT_STREQ(a.Background, b.Background);
            EXPECT_EQ(a.Deadline, b.Deadline);
            for (int m = 0; m < MSG_COUNT; m++)
            {
                EXPECT_STREQ(a.Msg[m], b.Msg[m]) << "message " << m;
            }
            EXPECT_EQ(memcmp(a.Cells, b.Cells, sizeof a.Cells), 0);
        }
    }
}

/*==== Save's safe way to the disk ====*/

namespace
{

// Runs Save in a child process under an unprivileged user, so that file
// permissions bind even when the tests run as root. Returns Save's result,
// or -1 when the child could not drop its privileges.
int SaveAsUnprivileged(const std::string &path)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        {
            _exit(100);
        }
        _exit(Save(path.c_str()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100)
    {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

TEST_F(SafeSave, ReplacesTheFileAndKeepsItsPermissions)
{
    Define(0, "New content");
    std::string path = Path("set.lvl");
    WriteFile(path, "old content\n");
    chmod(path.c_str(), 0640);
    ASSERT_EQ(Save(path.c_str()), 1);
    EXPECT_EQ(ReadFile(path), Written());
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // No new file is left beside it.
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"set.lvl"});
}

TEST_F(SafeSave, ANewFileGetsTheUsualPermissions)
{
    Define(0, "Fresh");
    std::string path = Path("fresh.lvl");
    mode_t mask = umask(022);
    ASSERT_EQ(Save(path.c_str()), 1);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFile(path), Written());
}

TEST_F(SafeSave, ALinkStaysALinkToTheNewContent)
{
    Define(0, "Through a link");
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    std::string real = Path("real/set.lvl");
    WriteFile(real, "old\n");
    // One link by an absolute name, one relative to the folder it is in.
    std::string absolute = Path("absolute.lvl");
    std::string relative = Path("relative.lvl");
    ASSERT_EQ(symlink(real.c_str(), absolute.c_str()), 0);
    ASSERT_EQ(symlink("real/set.lvl", relative.c_str()), 0);
    for (const std::string &link : {absolute, relative})
    {
        WriteFile(real, "old\n");
        ASSERT_EQ(Save(link.c_str()), 1) << link;
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
        EXPECT_EQ(ReadFile(real), Written()) << link;
    }
    EXPECT_EQ(Entries(Path("real")), std::vector<std::string>{"set.lvl"});
}

TEST_F(SafeSave, AFailureLeavesTheOldFileAsItWas)
{
    Define(0, "Never written");
    const std::string old = "old content\nthat must survive\n";
    ASSERT_EQ(mkdir(Path("locked").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("open").c_str(), 0777), 0);
    chmod(Path("open").c_str(), 0777);
    ASSERT_EQ(mkdir(Path("a folder.lvl").c_str(), 0755), 0);

    // A folder as the target, and a folder that does not exist.
    EXPECT_EQ(Save(Path("a folder.lvl").c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(Path("a folder.lvl").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(Save(Path("missing/set.lvl").c_str()), 0);
    EXPECT_EQ(Save(""), 0);

    // A file in a folder we may not write, and a file we may not write in
    // a folder we may.
    std::string inLocked = Path("locked/set.lvl");
    std::string readOnly = Path("open/set.lvl");
    WriteFile(inLocked, old);
    WriteFile(readOnly, old);
    chmod(inLocked.c_str(), 0666);
    chmod(Path("locked").c_str(), 0555);
    chmod(readOnly.c_str(), 0444);
    for (const std::string &path : {inLocked, readOnly})
    {
        int result = SaveAsUnprivileged(path);
        if (result < 0)
        {
            GTEST_SKIP() << "cannot drop privileges to test file permissions";
        }
        EXPECT_EQ(result, 0) << path;
        EXPECT_EQ(ReadFile(path), old) << path;
    }
    EXPECT_EQ(Entries(Path("locked")), std::vector<std::string>{"set.lvl"});
    EXPECT_EQ(Entries(Path("open")), std::vector<std::string>{"set.lvl"});
}
