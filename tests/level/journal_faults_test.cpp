// The recovery journal when things go wrong around it: a disk that fails in
// the middle of a new journal, a file changed outside before a restore, a
// crafted journal, folders and links of another user, a second name of the
// same file, and a save under a name that another editor has open.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <semaphore.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "level/files.h"
#include "level/history.h"
#include "level/journal.h"
#include "level/journalfile.h"
#include "level/levelfile.h"
#include "level/records.h"
#include "support/files.h"

/*==== A sync that fails on demand ====*/

// Armed, the writer's sync of a new journal ("….journal.new") stops until
// the test lets it go, then fails with EIO, as a disk that breaks in the
// middle of the write does. Every other sync is the C library's own.
static std::atomic<int> FailNewJournalSync{0};
static sem_t SyncReached, SyncRelease;

static int IsNewJournal(int fd)
{
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
    {
        return 0;
    }
    target[n] = '\0';
    const char *tail = ".journal.new";
    return n >= (ssize_t)strlen(tail) && strcmp(target + n - strlen(tail), tail) == 0;
}

extern "C" int fsync(int fd)
{
    static int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    if (FailNewJournalSync && IsNewJournal(fd))
    {
        FailNewJournalSync = 0;
        sem_post(&SyncReached);
        sem_wait(&SyncRelease);
        errno = EIO;
        return -1;
    }
    return real(fd);
}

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

LvlRec Expected[LEVEL_COUNT];
JournalRead Back;

class JournalFaults : public ::testing::Test
{
  protected:
    std::string Dir, Home, LevelFile;

    void SetUp() override
    {
        char tmpl[] = "/tmp/ostrel-jfaults-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        Home = Dir + "/home/.tavrik";
        mkdir((Dir + "/home").c_str(), 0755);
        LevelFile = Dir + "/set.lvl";
        UnsafeFolder[0] = '\0';
        MakeSet(LevelFile);
    }
    void TearDown() override
    {
        JournalClose();
        ClearHistory();
        umount2((Dir + "/home").c_str(), MNT_DETACH);
        std::string cmd = "rm -rf '" + Dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Three levels named "Level N", saved to path and read back from it:
    // the set's own file.
    static void MakeSet(const std::string &path)
    {
        memset(Lvl, 0, sizeof Lvl);
        ClearHistory();
        for (int i = 0; i < 3; i++)
        {
            ReaderReset(&Lvl[i]);
            Lvl[i].Defined = 1;
            FormatText(Lvl[i].Name, sizeof Lvl[i].Name, "Level %d", i);
        }
        ASSERT_EQ(Save(path.c_str()), 1);
        ASSERT_EQ(OpenSet(path.c_str()), 1);
        Level = 0;
    }
    static void Paint(int level, int x, int y, char code)
    {
        BeginChange(level);
        Lvl[level].Cells[x][y].FgSprite = (uint8_t)code;
        Lvl[level].Cells[x][y].FgType = code;
        EndChange();
    }
    // Reads the journal back; 1 when it holds exactly the set in Expected.
    static int JournalHolds(const char *file)
    {
        if (ReadJournal(file, &Back) < 0)
        {
            return 0;
        }
        for (int i = 0; i < LEVEL_COUNT; i++)
        {
            LvlRec a = Back.Set[i], b = Expected[i];
            a.BgSurf = b.BgSurf = nullptr;
            if (memcmp(&a, &b, sizeof a) != 0)
            {
                return 0;
            }
        }
        return 1;
    }
    // The next run of the editor on the file: read afresh, journal taken.
    void StartAgain()
    {
        JournalClose();
        ClearHistory();
        ASSERT_EQ(OpenSet(LevelFile.c_str()), 1);
        ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    }
};

// Runs fn in a forked child and gives back its exit status, or -1.
int InChild(int (*fn)(const std::string &), const std::string &arg)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        _exit(fn(arg));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int DropToNobody()
{
    return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0;
}

// As user nobody, points name at the victim: 1 when it could.
int PlantLinkAsNobody(const std::string &name)
{
    return DropToNobody() && symlink("../../../victim.txt", name.c_str()) == 0;
}

} // namespace

TEST_F(JournalFaults, AFailedNewJournalLeavesNoMixOfOldAndNewOrder)
{
    ASSERT_EQ(sem_init(&SyncReached, 0, 0), 0);
    ASSERT_EQ(sem_init(&SyncRelease, 0, 0), 0);
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    Paint(0, 1, 1, 'X');
    JournalSync();
    memcpy(Expected, Lvl, sizeof Lvl); // what the journal on the disk holds

    // A level moved starts a new journal in the new order; its sync fails
    // while a paint of the moved level waits behind it.
    FailNewJournalSync = 1;
    ASSERT_EQ(MoveLevel(2, 0), SET_DONE);
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 10;
    ASSERT_EQ(sem_timedwait(&SyncReached, &until), 0) << "the new journal was never synced";
    Paint(0, 5, 5, 'c');
    testing::internal::CaptureStderr();
    sem_post(&SyncRelease);
    JournalSync();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Input/output error"), std::string::npos);
    EXPECT_TRUE(JournalFailing());
    // The journal is the state before the move, which the user had; not
    // the old order with a level of the new one written over level 0.
    EXPECT_TRUE(JournalHolds(JournalName()));
    EXPECT_STREQ(Back.Set[0].Name, "Level 0");

    // The next change writes the whole set again.
    Paint(1, 2, 2, 'o');
    JournalSync();
    memcpy(Expected, Lvl, sizeof Lvl);
    EXPECT_TRUE(JournalHolds(JournalName()));
    EXPECT_STREQ(Back.Set[0].Name, "Level 2");
    EXPECT_FALSE(JournalFailing());
    sem_destroy(&SyncReached);
    sem_destroy(&SyncRelease);
}

TEST_F(JournalFaults, ARestoreOverAFileChangedOutsideSaysSoAndTheSaveAsks)
{
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    Paint(0, 1, 1, 'X');
    JournalSync();

    // The file unchanged: no word of a change, and the save asks nothing.
    StartAgain();
    ASSERT_TRUE(JournalFound());
    EXPECT_FALSE(JournalFileChanged());
    JournalRestore();
    EXPECT_EQ(SaveQuestion(LevelFile.c_str()), ASK_NONE);
    JournalSync();

    // Changed outside, by another program (one more level); the same size
    // with other bytes is a change too.
    std::string bytes = ReadFile(LevelFile);
    for (const std::string &changed :
         {bytes + ">---\nname=Theirs\n",
          std::string(bytes).replace(bytes.find("Level 1"), 7, "Level X")})
    {
        WriteBytes(LevelFile, changed);
        StartAgain();
        ASSERT_TRUE(JournalFound());
        EXPECT_TRUE(JournalFileChanged());
        JournalRestore();
        EXPECT_EQ(Lvl[0].Cells[1][1].FgType, 'X');
        EXPECT_EQ(SaveQuestion(LevelFile.c_str()), ASK_CHANGED);
        // A second crash before any save still knows.
        JournalSync();
        StartAgain();
        ASSERT_TRUE(JournalFound());
        EXPECT_TRUE(JournalFileChanged());
        JournalRestore();
        JournalSync();
        WriteBytes(LevelFile, bytes);
    }
}

TEST_F(JournalFaults, ARestoredLevelHoldsOnlyWhatAFileCanHold)
{
    // Bytes that live in memory only, and values no level file gives, as a
    // crafted journal whose checksums hold would bring them.
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    BeginChange(1);
    LvlCell *c = &Lvl[1].Cells[4][7];
    c->OffX = 5;
    c->OffY = -3;
    c->State6 = 7;
    c->State7 = 9;
    c->Effector = 42;
    c->FgType = '\n';
    c->BgSprite = '\0';
    Lvl[1].Deadline = 1234567;
    EndChange();
    JournalSync();
    StartAgain();
    ASSERT_TRUE(JournalFound());
    JournalRestore();
    c = &Lvl[1].Cells[4][7];
    EXPECT_EQ(c->OffX, 0);
    EXPECT_EQ(c->OffY, 0);
    EXPECT_EQ(c->State6, 0);
    EXPECT_EQ(c->State7, 0);
    EXPECT_EQ(c->Effector, -1);
    EXPECT_EQ(c->FgType, ' ');
    EXPECT_EQ(c->BgSprite, ' ');
    EXPECT_EQ(Lvl[1].Deadline, 34567); // the file's reading of 1234567
    // What was restored is what a save writes and a read gives back.
    memcpy(Expected, Lvl, sizeof Lvl);
    std::string saved = Dir + "/restored.lvl";
    ASSERT_EQ(Save(saved.c_str()), 1);
    ASSERT_EQ(OpenSet(saved.c_str()), 1);
    EXPECT_EQ(memcmp(Lvl[1].Cells, Expected[1].Cells, sizeof Lvl[1].Cells), 0);
    EXPECT_EQ(Lvl[1].Deadline, Expected[1].Deadline);
}

TEST_F(JournalFaults, FoldersAndLinksOfAnotherUserAreNotUsed)
{
    std::string victim = Dir + "/victim.txt";
    WriteBytes(victim, "the victim's bytes");
    ASSERT_EQ(mkdir(Home.c_str(), 0700), 0);
    std::string recovery = Home + "/recovery";
    ASSERT_EQ(mkdir(recovery.c_str(), 0700), 0);
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    std::string journal = JournalName();
    JournalClose();

    // Another user's recovery folder, with their link where the new
    // journal is written: no journal, and the victim stays as it was.
    chmod(Dir.c_str(), 0755);
    chmod(Home.c_str(), 0711); // for the planting only: the next look narrows it again
    if (getuid() != 0 || chown(recovery.c_str(), NOBODY, NOBODY) != 0 ||
        InChild(PlantLinkAsNobody, journal + ".new") != 1)
    {
        GTEST_SKIP() << "cannot act as another user here";
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_NO_HOME);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("belongs to another user"),
              std::string::npos);
    EXPECT_EQ(UnsafeFolder, recovery);
    Paint(0, 1, 1, 'X');
    JournalSync();
    EXPECT_EQ(ReadFile(victim), "the victim's bytes");

    // Ours again, the link still there: the journal is a new file of its
    // own, and the link is not followed.
    ASSERT_EQ(chown(recovery.c_str(), 0, 0), 0);
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    Paint(0, 2, 2, 'X');
    JournalSync();
    EXPECT_EQ(ReadFile(victim), "the victim's bytes");
    memcpy(Expected, Lvl, sizeof Lvl);
    EXPECT_TRUE(JournalHolds(JournalName()));
    JournalClose();

    // A link as the lock file or as the journal is not opened.
    ASSERT_EQ(unlink((journal + ".lock").c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), (journal + ".lock").c_str()), 0);
    EXPECT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_NO_HOME);
    ASSERT_EQ(unlink((journal + ".lock").c_str()), 0);
    ASSERT_EQ(unlink(journal.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), journal.c_str()), 0);
    EXPECT_EQ(ReadJournal(journal.c_str(), &Back), -1);
    EXPECT_EQ(ReadFile(victim), "the victim's bytes");
}

TEST_F(JournalFaults, AFullHomeIsSeenAndTheJournalWorksAgainWithRoom)
{
    std::string home = Dir + "/home";
    if (mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64k") != 0)
    {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << strerror(errno);
    }
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    // The rest of the disk taken by something else.
    std::string filler = home + "/filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    static char block[4096];
    while (write(fd, block, sizeof block) > 0)
    {
    }
    close(fd);
    testing::internal::CaptureStderr();
    Paint(0, 1, 1, 'X');
    JournalSync();
    Paint(0, 2, 1, 'X');
    JournalSync();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(JournalFailing());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "once a failure: " << said;
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;

    ASSERT_EQ(unlink(filler.c_str()), 0);
    Paint(0, 3, 1, 'X');
    JournalSync();
    EXPECT_FALSE(JournalFailing());
    memcpy(Expected, Lvl, sizeof Lvl);
    EXPECT_TRUE(JournalHolds(JournalName()));
}

// Opens the journal of file and gives back what JournalOpen said.
int OpenJournalOf(const std::string &args)
{
    size_t bar = args.find('|');
    return JournalOpen(args.substr(0, bar).c_str(), args.substr(bar + 1).c_str());
}

TEST_F(JournalFaults, TwoNamesOfOneFileAreOneFile)
{
    std::string second = Dir + "/second-name.lvl";
    ASSERT_EQ(link(LevelFile.c_str(), second.c_str()), 0);
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    EXPECT_EQ(InChild(OpenJournalOf, Home + "|" + second), JOURNAL_ELSEWHERE);
    // A save by rename makes the first name a new file; the second name
    // keeps the old one, which is then another file.
    ASSERT_EQ(Save(LevelFile.c_str()), 1);
    ASSERT_TRUE(JournalFileSaved(LevelFile.c_str()));
    EXPECT_EQ(InChild(OpenJournalOf, Home + "|" + second), JOURNAL_READY);
    ASSERT_EQ(unlink(second.c_str()), 0);
    ASSERT_EQ(link(LevelFile.c_str(), second.c_str()), 0);
    EXPECT_EQ(InChild(OpenJournalOf, Home + "|" + second), JOURNAL_ELSEWHERE);
    JournalClose();
    EXPECT_EQ(InChild(OpenJournalOf, Home + "|" + second), JOURNAL_READY);
}

// Holds the journal of the file named in args ("HOME|FILE"), says so on
// standard output, and keeps it until its standard input closes, as a
// second editor on that file does.
static int HoldJournal(const std::string &args)
{
    if (OpenJournalOf(args) != JOURNAL_READY || write(1, "r", 1) != 1)
    {
        return 1;
    }
    char c;
    while (read(0, &c, 1) > 0)
    {
    }
    return 0;
}

TEST_F(JournalFaults, ASaveUnderANameThatIsOpenElsewhereKeepsTheJournal)
{
    std::string other = Dir + "/b.lvl";
    MakeSet(other);
    MakeSet(LevelFile);
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    std::string first = JournalName();

    // Another editor has b.lvl open.
    int pipefd[2], ready[2];
    ASSERT_EQ(pipe(pipefd), 0);
    ASSERT_EQ(pipe(ready), 0);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        close(pipefd[1]);
        close(ready[0]);
        dup2(pipefd[0], 0);
        dup2(ready[1], 1);
        _exit(HoldJournal(Home + "|" + other));
    }
    close(pipefd[0]);
    close(ready[1]);
    char said = 0;
    ASSERT_EQ(read(ready[0], &said, 1), 1);
    close(ready[0]);

    // Saved as b.lvl: the journal cannot move there yet and stays.
    Paint(0, 1, 1, 'X');
    ASSERT_EQ(Save(other.c_str()), 1);
    MarkSaved();
    JournalRemove();
    EXPECT_EQ(JournalMoveTo(Home.c_str(), other.c_str()), JOURNAL_ELSEWHERE);
    EXPECT_TRUE(JournalOn);
    Paint(0, 2, 2, 'X');
    JournalSync();
    memcpy(Expected, Lvl, sizeof Lvl);
    EXPECT_TRUE(JournalHolds(first.c_str())) << "the change after the save is not kept";

    // The other editor ends: the journal moves, with the set.
    close(pipefd[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(JournalMoveTo(Home.c_str(), other.c_str()), JOURNAL_READY);
    EXPECT_NE(first, JournalName());
    EXPECT_TRUE(JournalHolds(JournalName()));
    EXPECT_EQ(access(first.c_str(), F_OK), -1) << "the old file's journal outlived the move";
}

TEST_F(JournalFaults, ABrokenJournalThatCannotBeMovedAsideIsAFailure)
{
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    std::string journal = JournalName();
    WriteBytes(journal, "not a journal at all");
    // Folders that are not empty stand under every name it could be moved
    // to in the next seconds: the rename fails.
    time_t now = time(nullptr);
    for (time_t t = now; t <= now + 3; t++)
    {
        std::string aside = journal + ".broken-" + std::to_string((long)t);
        ASSERT_EQ(mkdir(aside.c_str(), 0700), 0);
        WriteBytes(aside + "/in-the-way", "");
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(JournalFound());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("can't be kept aside"), std::string::npos) << said;
    EXPECT_TRUE(JournalFailing());
    // The next change writes a whole new journal, and that is the end of it.
    Paint(0, 1, 1, 'X');
    JournalSync();
    EXPECT_FALSE(JournalFailing());
    memcpy(Expected, Lvl, sizeof Lvl);
    EXPECT_TRUE(JournalHolds(journal.c_str()));
}
