// The recovery journal and the backups of replaced files: what a journal
// cut or damaged anywhere gives back, the lock between two editors, the
// names and modes of the per-user files, and the rotation of backups.
#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "level/history.h"
#include "level/journal.h"
#include "level/journalfile.h"
#include "level/records.h"
#include "support/files.h"

static void WriteBytes(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

static std::vector<std::string> FolderNames(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    if (!d)
    {
        return names;
    }
    while (const dirent *e = readdir(d))
    {
        if (e->d_name[0] != '.')
        {
            names.push_back(e->d_name);
        }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

class Journal : public ::testing::Test
{
  protected:
    std::string Dir, Home, LevelFile;

    void SetUp() override
    {
        char tmpl[] = "/tmp/ostrel-journal-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        Home = Dir + "/home/.tavrik";
        mkdir((Dir + "/home").c_str(), 0755);
        LevelFile = Dir + "/set.lvl";
        memset(Lvl, 0, sizeof Lvl);
        ClearHistory();
        for (int i = 0; i < 3; i++)
        {
            ReaderReset(&Lvl[i]);
            Lvl[i].Defined = 1;
            FormatText(Lvl[i].Name, sizeof Lvl[i].Name, "Level %d", i);
        }
        Level = 0;
        MarkSaved();
    }
    void TearDown() override
    {
        JournalClose();
        ClearHistory();
        KeepJournals();
        std::string cmd = "rm -rf '" + Dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    // With OSTREL_KEEP_JOURNALS naming a folder, every journal the test
    // left (whole, cut or damaged) is copied there: the seeds of the
    // journal reader's fuzz target.
    void KeepJournals()
    {
        const char *keep = getenv("OSTREL_KEEP_JOURNALS");
        if (!keep || !keep[0])
        {
            return;
        }
        std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ec;
        std::filesystem::create_directories(keep, ec);
        for (const auto &e : std::filesystem::recursive_directory_iterator(Dir, ec))
        {
            std::string name = e.path().filename().string();
            if (e.is_regular_file() && name.find(".journal") != std::string::npos &&
                name.find(".lock") == std::string::npos)
            {
                std::filesystem::copy_file(e.path(), std::string(keep) + "/" + test + "-" + name,
                                           std::filesystem::copy_options::overwrite_existing, ec);
            }
        }
    }

    // One change of a level through the history, as the editor makes it.
    static void Paint(int level, int x, int y, char code)
    {
        BeginChange(level);
        Lvl[level].Cells[x][y].FgSprite = (uint8_t)code;
        Lvl[level].Cells[x][y].FgType = code;
        EndChange();
    }

    // The set as a journal gives it back, or the reader's -1.
    int ReadBack(const std::string &file, LvlRec *set, int *level)
    {
        static JournalRead read;
        int records = ReadJournal(file.c_str(), &read);
        memcpy(set, read.Set, sizeof read.Set);
        *level = read.Level;
        return records;
    }

    static int SameLevels(const LvlRec *a, const LvlRec *b)
    {
        for (int i = 0; i < LEVEL_COUNT; i++)
        {
            LvlRec x = a[i], y = b[i];
            x.BgSurf = y.BgSurf = nullptr;
            if (memcmp(&x, &y, sizeof x) != 0)
            {
                return 0;
            }
        }
        return 1;
    }
};

static LvlRec Snapshots[4][LEVEL_COUNT]; // the set after each record
static LvlRec ReadSet[LEVEL_COUNT];

TEST_F(Journal, ACutLastRecordGivesBackExactlyTheRecordsBeforeIt)
{
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    Paint(0, 1, 1, 'X');
    memcpy(Snapshots[0], Lvl, sizeof Lvl);
    Paint(1, 2, 2, 'c');
    memcpy(Snapshots[1], Lvl, sizeof Lvl);
    Level = 2;
    Paint(2, 3, 3, 'o');
    memcpy(Snapshots[2], Lvl, sizeof Lvl);
    JournalSync();
    std::string whole = ReadFile(JournalName());
    ASSERT_NE(whole, "<missing>");
    JournalClose();

    int level = -1;
    ASSERT_EQ(ReadBack(JournalName(), ReadSet, &level),
              4); // the set, the file's version, three levels
    EXPECT_TRUE(SameLevels(ReadSet, Snapshots[2]));
    EXPECT_EQ(level, 2);

    // The last record is one framed level: its length, checksum and body.
    size_t lastStart = whole.size() - (8 + 9 + sizeof(LvlRec));
    std::string cut = Dir + "/cut.journal";
    for (size_t n = lastStart; n < whole.size(); n++)
    {
        WriteBytes(cut, whole.substr(0, n));
        memset(ReadSet, 0x55, sizeof ReadSet);
        ASSERT_EQ(ReadBack(cut, ReadSet, &level), 3) << "cut at " << n;
        ASSERT_TRUE(SameLevels(ReadSet, Snapshots[1])) << "cut at " << n;
        ASSERT_EQ(level, 0) << "cut at " << n;
    }
    // Cut inside the first record (the whole set) nothing can be trusted.
    for (size_t n : {(size_t)0, (size_t)5, (size_t)8, (size_t)20, (size_t)300})
    {
        WriteBytes(cut, whole.substr(0, n));
        EXPECT_EQ(ReadBack(cut, ReadSet, &level), -1) << "cut at " << n;
    }
}

TEST_F(Journal, ABrokenChecksumInTheMiddleRestoresUpToIt)
{
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    Paint(0, 1, 1, 'X');
    Paint(0, 2, 1, 'X');
    memcpy(Snapshots[0], Lvl, sizeof Lvl);
    Paint(0, 3, 1, 'X');
    Paint(0, 4, 1, 'X');
    JournalSync();
    std::string bytes = ReadFile(JournalName());
    JournalClose();
    // Records: the set, the file's version, then three levels of equal size.
    // Damage the body of the fourth record (the second level record).
    size_t levelRecord = 8 + 9 + sizeof(LvlRec);
    size_t third = bytes.size() - 2 * levelRecord;
    std::string broken = Dir + "/broken.journal";
    for (size_t at : {third + 4, third + 8, third + 9 + 500, third + levelRecord - 1})
    {
        std::string damaged = bytes;
        damaged[at] = (char)(damaged[at] ^ 0x20);
        WriteBytes(broken, damaged);
        int level;
        EXPECT_EQ(ReadBack(broken, ReadSet, &level), 3) << "byte " << at;
        EXPECT_TRUE(SameLevels(ReadSet, Snapshots[0])) << "byte " << at;
    }
}

TEST_F(Journal, UndoRedoAndActivationAreJournalledAndTheSavedStateRemovesIt)
{
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    Paint(0, 1, 1, 'X');
    Paint(0, 2, 2, 'X');
    ASSERT_TRUE(Undo(0));
    memcpy(Snapshots[0], Lvl, sizeof Lvl);
    JournalSync();
    int level;
    ASSERT_EQ(ReadBack(JournalName(), ReadSet, &level), 4);
    EXPECT_TRUE(SameLevels(ReadSet, Snapshots[0]));
    EXPECT_EQ(ReadSet[0].Cells[2][2].FgType, 0 + ' ');

    // Undo back to the state the file holds: nothing is left to recover.
    ASSERT_TRUE(Undo(0));
    EXPECT_FALSE(Unsaved);
    JournalSync();
    EXPECT_EQ(access(JournalName(), F_OK), -1);
    // The next change starts a whole journal again.
    ASSERT_TRUE(Redo(0));
    JournalSync();
    EXPECT_EQ(ReadBack(JournalName(), ReadSet, &level), 2);
    EXPECT_EQ(ReadSet[0].Cells[1][1].FgType, 'X');
}

TEST_F(Journal, RestoreGivesTheLastStateWithFreshHistoriesMarkedUnsaved)
{
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    Level = 1;
    Paint(1, 5, 5, 'X');
    BeginChange(1);
    CopyText(Lvl[1].Name, sizeof Lvl[1].Name, "Renamed");
    EndChange();
    memcpy(Snapshots[0], Lvl, sizeof Lvl);
    JournalClose(); // an editor that ended: what was pending is written

    // The next run: the file as it was read, and the journal found.
    memset(Lvl, 0, sizeof Lvl);
    ClearHistory();
    ReaderReset(&Lvl[0]);
    Lvl[0].Defined = 1;
    MarkSaved();
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    ASSERT_TRUE(JournalFound());
    EXPECT_EQ(JournalRestore(), 1);
    EXPECT_TRUE(SameLevels(Lvl, Snapshots[0]));
    EXPECT_TRUE(Unsaved);
    EXPECT_FALSE(Undo(1)); // the histories start at the restored state
    // The restored state is a journal of its own at once.
    JournalSync();
    int level;
    EXPECT_EQ(ReadBack(JournalName(), ReadSet, &level), 2);
    EXPECT_TRUE(SameLevels(ReadSet, Snapshots[0]));
    EXPECT_EQ(level, 1);
}

TEST_F(Journal, AnUnreadableJournalIsMovedAsideAndTheFileOpensAsUsual)
{
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    std::string name = JournalName();
    std::string folder = name.substr(0, name.rfind('/'));
    for (const std::string &bytes :
         {std::string("not a journal at all"), std::string("OSTRJN1\n\x10\0\0\0", 12)})
    {
        WriteBytes(name, bytes);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(JournalFound());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("kept as"), std::string::npos) << err;
        EXPECT_EQ(access(name.c_str(), F_OK), -1);
        // Kept, renamed: the bytes are still there for whoever looks.
        int broken = 0;
        for (const std::string &n : FolderNames(folder))
        {
            broken +=
                n.find(".broken-") != std::string::npos && ReadFile(folder + "/" + n) == bytes;
        }
        EXPECT_EQ(broken, 1);
        sleep(1); // the next one is moved aside under another second's name
    }
}

TEST_F(Journal, ASecondEditorOnTheSameFileFindsItLocked)
{
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    auto other = [&](const std::string &file)
    {
        pid_t pid = fork();
        if (pid == 0)
        {
            int got = JournalOpen(Home.c_str(), file.c_str());
            _exit(got);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The same file by another name is the same file.
    std::string dotted = Dir + "/./set.lvl";
    EXPECT_EQ(other(dotted), JOURNAL_ELSEWHERE);
    EXPECT_EQ(other(Dir + "/other.lvl"), JOURNAL_READY);
    JournalClose();
    EXPECT_EQ(other(LevelFile), JOURNAL_READY);
}

TEST_F(Journal, NamesKeepFilesApartAndFoldersAndFilesArePrivate)
{
    mkdir((Dir + "/a").c_str(), 0755);
    mkdir((Dir + "/b").c_str(), 0755);
    ASSERT_EQ(JournalOpen(Home.c_str(), (Dir + "/a/set.lvl").c_str()), JOURNAL_READY);
    std::string first = JournalName();
    Paint(0, 1, 1, 'X');
    JournalSync();
    struct stat st;
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((Home + "/recovery").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(JournalOpen(Home.c_str(), (Dir + "/b/set.lvl").c_str()), JOURNAL_READY);
    EXPECT_NE(first, JournalName());
    EXPECT_NE(std::string(JournalName()).find("/set.lvl-"), std::string::npos);

    // No home folder: no journal, and changes go nowhere.
    EXPECT_EQ(JournalOpen("", LevelFile.c_str()), JOURNAL_NO_HOME);
    EXPECT_FALSE(JournalOn);
    EXPECT_EQ(JournalOpen("/proc/no-such-home", LevelFile.c_str()), JOURNAL_NO_HOME);
}

TEST_F(Journal, BackupsKeepTheOldBytesAndTheLastFiveOfEachFile)
{
    std::string other = Dir + "/other.lvl";
    EXPECT_TRUE(BackupLevelFile(Home.c_str(), LevelFile.c_str())); // nothing to keep yet
    EXPECT_TRUE(FolderNames(Home + "/backup").empty());
    WriteBytes(other, "the other file");
    ASSERT_TRUE(BackupLevelFile(Home.c_str(), other.c_str()));
    for (int v = 1; v <= 7; v++)
    {
        WriteBytes(LevelFile, "version " + std::to_string(v));
        ASSERT_TRUE(BackupLevelFile(Home.c_str(), LevelFile.c_str()));
        usleep(2000); // each backup under its own millisecond
    }
    std::vector<std::string> names = FolderNames(Home + "/backup");
    ASSERT_EQ(names.size(), 6u);
    std::vector<std::string> kept;
    for (const std::string &n : names)
    {
        kept.push_back(ReadFile(Home + "/backup/" + n));
    }
    // Sorted by name is sorted by file, then by time.
    EXPECT_EQ(kept, (std::vector<std::string>{"the other file", "version 3", "version 4",
                                              "version 5", "version 6", "version 7"}));
    struct stat st;
    ASSERT_EQ(stat((Home + "/backup").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(BackupLevelFile("", LevelFile.c_str()));
}

TEST_F(Journal, SetOperationsGoInWholeAndUndoingThemAllRemovesTheJournal)
{
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    Paint(0, 1, 1, 'X');
    ASSERT_EQ(MoveLevel(2, 0), SET_DONE);
    ASSERT_EQ(InsertLevel(1), SET_DONE);
    memcpy(Snapshots[0], Lvl, sizeof Lvl);
    JournalSync();
    int level;
    ASSERT_EQ(ReadBack(JournalName(), ReadSet, &level),
              2); // started afresh: the set and the file's version
    EXPECT_TRUE(SameLevels(ReadSet, Snapshots[0]));
    EXPECT_STREQ(ReadSet[0].Name, "Level 2");
    EXPECT_STREQ(ReadSet[2].Name, "Level 0");
    EXPECT_EQ(ReadSet[2].Cells[1][1].FgType, 'X');

    ASSERT_EQ(UndoSetOperation(), SET_DONE);
    ASSERT_EQ(UndoSetOperation(), SET_DONE);
    ASSERT_TRUE(Undo(0));
    EXPECT_FALSE(Unsaved);
    JournalSync();
    EXPECT_EQ(access(JournalName(), F_OK), -1);
}

TEST_F(Journal, BlockOperationsGoInWholeAndUndoingThemAllRemovesTheJournal)
{
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    const char *steps[] = {"moved", "duplicated", "deleted"};
    for (int step = 0; step < 3; step++)
    {
        int result = step == 0   ? MoveLevels(1, 2, 0)   // 1 2 0
                     : step == 1 ? DuplicateLevels(0, 2) // 1 2 1 2 0
                                 : DeleteLevels(1, 3);   // 1 0
        ASSERT_EQ(result, SET_DONE) << steps[step];
        JournalSync();
        int level;
        ASSERT_GE(ReadBack(JournalName(), ReadSet, &level), 1) << steps[step];
        EXPECT_TRUE(SameLevels(ReadSet, Lvl)) << steps[step];
    }
    EXPECT_STREQ(ReadSet[0].Name, "Level 1");
    EXPECT_STREQ(ReadSet[1].Name, "Level 0");
    EXPECT_FALSE(ReadSet[2].Defined);
    for (int step = 0; step < 3; step++)
    {
        ASSERT_EQ(UndoSetOperation(), SET_DONE);
    }
    EXPECT_FALSE(Unsaved);
    JournalSync();
    EXPECT_EQ(access(JournalName(), F_OK), -1);
}

TEST_F(Journal, ALevelOnlyLookedAtStaysNoChangeAndAChangedOneIsKept)
{
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    ActivationReset(&Lvl[5], 5);
    Lvl[5].Defined = DEFINED_BY_LOOKING;
    NoteMadeByLooking(5);
    ActivationReset(&Lvl[7], 7);
    Lvl[7].Defined = DEFINED_BY_LOOKING;
    NoteMadeByLooking(7);
    Paint(7, 2, 2, 'X');
    JournalSync();
    JournalClose();
    ASSERT_EQ(JournalOpen(Home.c_str(), LevelFile.c_str()), JOURNAL_READY);
    ASSERT_TRUE(JournalFound());
    JournalRestore();
    // The restored histories are new: level 7 must still count as content.
    EXPECT_EQ(Lvl[5].Defined, DEFINED_BY_LOOKING);
    EXPECT_FALSE(HasContent(5));
    EXPECT_TRUE(HasContent(7));
    EXPECT_EQ(LastWrittenLevel(), 7);
}
