// The editor started on a level file that is not what it should be, and
// saving under a file size limit: the real start-up (RunEditor, from the
// command line on) in a child process, driven by scripted input, as the
// binary runs. What the screen showed is noted at the polls where it shows.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <grp.h>
#include <string>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "level/history.h"
#include "level/journal.h"
#include "level/levelfile.h"
#include "support/files.h"
#include "support/support.h"
#include "ui/ui.h"

namespace
{

constexpr uid_t NOBODY = 65534;

// What the child saw, one letter a look, written to a file for the parent.
std::string Seen;

const SDL_Color RED = {250, 50, 50, 0};
const SDL_Color GREY = {200, 200, 200, 0};
const SDL_Color STATUS_BOX = {16, 16, 16, 0};
const SDL_Color WHITE = {255, 255, 255, 0};
const SDL_Color PROMPT_BOX = {55, 55, 55, 0};

// The looks, each noting one letter: the status line's text and colour,
// the question in the prompt box, and the unsaved mark.
void LookReadError()
{
    Seen += ScreenShowsText(351, 401, "Read error!", RED, STATUS_BOX) ? 'R' : 'r';
    Seen += Unsaved ? 'U' : 'u';
}
void LookCantRead()
{
    Seen += ScreenShowsText(351, 401, "Can't read!", RED, STATUS_BOX) ? 'C' : 'c';
    Seen += Unsaved ? 'U' : 'u';
}
void LookNotWhole()
{
    Seen += ScreenShowsText(1, 151, "File was not read whole. Overwrite? (y/n)", WHITE, PROMPT_BOX)
                ? 'Q'
                : 'q';
}
void LookAborted()
{
    Seen += ScreenShowsText(351, 401, "Aborted...", GREY, STATUS_BOX) ? 'A' : 'a';
}
void LookSaved()
{
    Seen += ScreenShowsText(351, 401, "Saved...", GREY, STATUS_BOX) ? 'S' : 's';
}
void LookRestoreChanged()
{
    Seen += ScreenShowsText(1, 151, "File changed since. Restore? (y/n)", WHITE, PROMPT_BOX) ? 'Q'
                                                                                             : 'q';
}
void LookChangedOnDisk()
{
    Seen += ScreenShowsText(1, 151, "File changed on disk. Overwrite? (y/n)", WHITE, PROMPT_BOX)
                ? 'C'
                : 'c';
}
void LookRestored()
{
    Seen += ScreenShowsText(351, 401, "Restored...", GREY, STATUS_BOX) ? 'R' : 'r';
    Seen += Unsaved ? 'U' : 'u';
}
void LookNoJournal()
{
    Seen += ScreenShowsText(351, 401, "No journal!", RED, STATUS_BOX) ? 'J' : 'j';
}
void LookJournalOk()
{
    Seen += ScreenShowsText(351, 401, "Journal ok", GREY, STATUS_BOX) ? 'O' : 'o';
}
void LookUnsafeDir()
{
    Seen += ScreenShowsText(351, 401, "Unsafe dir!", RED, STATUS_BOX) ? 'D' : 'd';
    Seen += JournalOn ? 'J' : 'j';
}
void SyncJournal()
{
    JournalSync();
}

// A change of the level on the board: a message id typed over a cell.
void ScriptChange(const char *digit)
{
    ScriptMove(30, 30);
    ScriptNext();
    ScriptKeys(digit);
    ScriptNext();
    ScriptCall(SyncJournal); // the writer is done before the pass looks
    ScriptNext();
}

void LookNoBackup()
{
    Seen += ScreenShowsText(351, 401, "No backup!", RED, STATUS_BOX) ? 'B' : 'b';
}
void LookCantSave()
{
    Seen += ScreenShowsText(351, 401, "Can't save!", RED, STATUS_BOX) ? 'F' : 'f';
}

// Clicks "Save|" and accepts the file name as offered.
void ScriptSave()
{
    ScriptMove(250, 405);
    ScriptButton(SDL_BUTTON_LEFT, 1);
    ScriptNext();
    ScriptButton(SDL_BUTTON_LEFT, 0);
    ScriptNext();
    ScriptKeys("\r");
    ScriptNext();
}

struct EditorRun
{
    int exited = 0; // 1 when the child ended by itself
    int status = -1;
    std::string seen;
    std::string stderrText;
};

class StartupFiles : public ::testing::Test
{
  protected:
    std::string dir;

    void SetUp() override
    {
        char name[] = "/tmp/ostrel-startfiles-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        chmod(dir.c_str(), 0777);
        ASSERT_EQ(mkdir(Path("home").c_str(), 0755), 0);
        ASSERT_EQ(chown(Path("home").c_str(), NOBODY, NOBODY), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(system(("chmod -R u+rwx '" + dir + "' && rm -rf '" + dir + "'").c_str()), 0);
    }
    std::string Path(const std::string &name)
    {
        return dir + "/" + name;
    }

    // Runs the editor on the level file in a child: drop to nobody when
    // asked, limit files to limit bytes, then RunEditor with the script
    // that build makes. When the script runs out, the window is closed.
    EditorRun Editor(const std::string &file, void (*build)(), bool drop, rlim_t limit = 0,
                     const std::string &data = DATA_DIR)
    {
        std::string seenFile = Path("seen.txt");
        std::string errFile = Path("stderr.txt");
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0)
        {
            if (drop && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
            {
                _exit(100);
            }
            if (limit)
            {
                struct rlimit lim = {limit, limit};
                setrlimit(RLIMIT_FSIZE, &lim);
            }
            if (!freopen(errFile.c_str(), "w", stderr))
            {
                _exit(101);
            }
            setenv("HOME", Path("home").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            if (chdir(data.c_str()) != 0)
            {
                _exit(102);
            }
            alarm(60); // a hang ends the child, and the test fails
            ResetEditorState();
            Seen.clear();
            ScriptClear();
            build();
            ScriptStart();
            char program[] = "ostrel";
            char l[] = "-l";
            std::string name = file;
            char *argv[] = {program, l, &name[0], nullptr};
            int status = RunEditor(3, argv);
            ScriptStop();
            FILE *f = fopen(seenFile.c_str(), "w");
            if (f)
            {
                fputs(Seen.c_str(), f);
                fclose(f);
            }
            fflush(stderr);
            _exit(status);
        }
        EditorRun run;
        int raw = 0;
        waitpid(pid, &raw, 0);
        run.exited = WIFEXITED(raw);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
        run.seen = ReadFile(seenFile);
        run.stderrText = ReadFile(errFile);
        return run;
    }
};

} // namespace

TEST_F(StartupFiles, AFileSizeLimitFailsTheSaveAndKillsNothing)
{
    // The level file is 3.5 KB; files may grow to 1 KB. The kernel would end
    // the process with SIGXFSZ at the first write past it, had start-up not
    // turned that signal off.
    std::string file = Path("set.lvl");
    memset(Lvl, 0, sizeof Lvl);
    ActivationReset(&Lvl[0], 0);
    Lvl[0].Defined = 1;
    ASSERT_EQ(Save(file.c_str()), 1);
    const std::string kept = ReadFile(file);
    ASSERT_GT(kept.size(), 2048u);
    EditorRun run = Editor(
        file,
        []
        {
            ScriptSave();
            ScriptCall(LookCantSave);
        },
        false, 1024);
    EXPECT_TRUE(run.exited) << "ended by signal " << -run.status;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.seen, "F");
    EXPECT_TRUE(ReadFile(file) == kept) << "the level file changed";
    // The backup of the file it would replace hits the same limit first;
    // the status line says "Can't save!", standard error says why.
    EXPECT_EQ(ReadFile(Path("stderr.txt")),
              "Ostrel: can't keep a backup of " + file + ": File too large\n" + file +
                  ": cannot save: writing the new file: File too large\n");
    // No unfinished new file beside it.
    DIR *d = opendir(dir.c_str());
    std::vector<std::string> names;
    while (dirent *e = readdir(d))
    {
        if (e->d_name[0] != '.' || strlen(e->d_name) > 2)
        {
            names.push_back(e->d_name);
        }
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"home", "seen.txt", "set.lvl", "stderr.txt"}));
}

TEST_F(StartupFiles, AReadErrorIsShownAndTheSaveOverTheFileAsks)
{
    // A plain file whose read fails with EIO at once.
    EditorRun run = Editor(
        "/proc/self/mem",
        []
        {
            ScriptCall(LookReadError);
            ScriptNext();
            ScriptSave();
            ScriptCall(LookNotWhole);
            ScriptKeys("n");
            ScriptNext();
            ScriptCall(LookAborted);
        },
        false);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.seen, "RUQA");
    EXPECT_EQ(run.stderrText, "/proc/self/mem: cannot be read to its end: Input/output error; "
                              "the levels after it are missing\n");
}

TEST_F(StartupFiles, AFileThatCannotBeOpenedIsNotAFreshStart)
{
    // A hundred levels in a file that its user may write but not read.
    std::string file = Path("write-only.lvl");
    memset(Lvl, 0, sizeof Lvl);
    for (int i = 0; i < LEVEL_COUNT; i++)
    {
        ActivationReset(&Lvl[i], i);
        Lvl[i].Defined = 1;
    }
    ASSERT_EQ(Save(file.c_str()), 1);
    const std::string kept = ReadFile(file);
    ASSERT_EQ(chmod(file.c_str(), 0222), 0);
    EditorRun run = Editor(
        file,
        []
        {
            ScriptCall(LookCantRead);
            ScriptNext();
            ScriptSave();
            ScriptCall(LookNotWhole);
            ScriptKeys("n");
            ScriptNext();
            ScriptCall(LookAborted);
            ScriptNext();
            ScriptSave();
            ScriptCall(LookNotWhole);
            ScriptKeys("y");
            ScriptNext();
            ScriptCall(LookNoBackup);
        },
        true);
    if (run.status == 100)
    {
        GTEST_SKIP() << "cannot drop root privileges here";
    }
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    // The blank level 0 only looked at is no change, as on any fresh start;
    // the save over the file asks all the same.
    EXPECT_EQ(run.seen, "CuQAQB");
    // A file we may not read cannot be kept as a backup either: saved, and
    // the status line says that the old file is not kept.
    EXPECT_EQ(run.stderrText, file + ": cannot be read: Permission denied\n" +
                                  "Ostrel: can't keep a backup of " + file +
                                  ": Permission denied\n");
    // Only the y replaced it: with the one blank level the editor showed.
    chmod(file.c_str(), 0644);
    EXPECT_TRUE(ReadFile(file) != kept) << "y did not save";
    ASSERT_EQ(OpenSet(file.c_str()), 1);
    EXPECT_TRUE(Lvl[0].Defined);
    EXPECT_FALSE(Lvl[1].Defined);
}

TEST_F(StartupFiles, FilesThatAreNoPlainFilesAreNotRead)
{
    // The settings file and the background list are /dev/zero, a sprite is
    // a named pipe with no writer, and -l names /dev/zero: each would hang
    // the editor or feed it without end. Each is said once and passed over.
    std::string data = Path("data");
    int status = 0;
    RunShell("cp -r '" DATA_DIR "' '" + data + "'", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(unlink((data + "/img/wall.bmp").c_str()), 0);
    ASSERT_EQ(mkfifo((data + "/img/wall.bmp").c_str(), 0666), 0);
    ASSERT_EQ(unlink((data + "/bgimages.txt").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (data + "/bgimages.txt").c_str()), 0);
    ASSERT_EQ(mkdir(Path("home/.tavrik").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/zero", Path("home/.tavrik/tavrik.cfg").c_str()), 0);
    EditorRun run = Editor(
        "/dev/zero",
        []
        {
            ScriptCall(LookCantRead);
            ScriptNext();
            // The background chooser on its list: Return ends it.
            ScriptMove(2 + 8 * 14 + 20, 405);
            ScriptButton(SDL_BUTTON_LEFT, 1);
            ScriptNext();
            ScriptButton(SDL_BUTTON_LEFT, 0);
            ScriptNext();
            ScriptKeys("\r");
        },
        false, 0, data);
    EXPECT_TRUE(run.exited) << "ended by signal " << -run.status;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.seen, "Cu"); // a blank level 0 only looked at is no change
    EXPECT_EQ(run.stderrText, Path("home/.tavrik/tavrik.cfg") +
                                  ": not a plain file, not read\n"
                                  "Error loading ./img/wall.bmp!\n"
                                  "/dev/zero: cannot be read: not a plain file\n"
                                  "./bgimages.txt: not a plain file, not read\n");
}

TEST_F(StartupFiles, ARestoreOverAFileChangedOutsideSaysSoAndTheSaveAsks)
{
    // An editor kept a journal of the file and did not end; then another
    // program changed the file.
    std::string file = Path("set.lvl");
    memset(Lvl, 0, sizeof Lvl);
    ActivationReset(&Lvl[0], 0);
    Lvl[0].Defined = 1;
    ASSERT_EQ(Save(file.c_str()), 1);
    ASSERT_EQ(OpenSet(file.c_str()), 1);
    ASSERT_EQ(JournalOpen(Path("home/.tavrik").c_str(), file.c_str()), JOURNAL_READY);
    BeginChange(0);
    CopyText(Lvl[0].Name, sizeof Lvl[0].Name, "Journalled");
    EndChange();
    JournalClose();
    std::string theirs = ReadFile(file) + ">---\nname=Theirs\n";
    FILE *f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(theirs.c_str(), f);
    fclose(f);

    EditorRun run = Editor(
        file,
        []
        {
            ScriptCall(LookRestoreChanged);
            ScriptKeys("y");
            ScriptNext();
            ScriptCall(LookRestored);
            ScriptNext();
            ScriptSave();
            ScriptCall(LookChangedOnDisk);
            ScriptKeys("n");
            ScriptNext();
            ScriptCall(LookAborted);
        },
        false);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.seen, "QRUCA");
    EXPECT_EQ(ReadFile(file), theirs) << "the outside change was written over";
}

TEST_F(StartupFiles, AFullHomeSaysSoInRedAndAgainWhenTheJournalWorks)
{
    if (mount("tmpfs", Path("home").c_str(), "tmpfs", 0, "size=64k") != 0)
    {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << strerror(errno);
    }
    // Everything but the folders taken by another file.
    int fd = open(Path("home/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    static char block[4096];
    while (write(fd, block, sizeof block) > 0)
    {
    }
    close(fd);
    std::string file = Path("set.lvl");
    memset(Lvl, 0, sizeof Lvl);
    ActivationReset(&Lvl[0], 0);
    Lvl[0].Defined = 1;
    ASSERT_EQ(Save(file.c_str()), 1);
    static std::string filler;
    filler = Path("home/filler");
    EditorRun run = Editor(
        file,
        []
        {
            ScriptNext();
            ScriptChange("3");
            ScriptCall(LookNoJournal);
            ScriptNext();
            ScriptChange("4"); // no word again while it still fails
            ScriptCall(LookNoJournal);
            ScriptNext();
            ScriptCall([] { unlink(filler.c_str()); });
            ScriptChange("5");
            ScriptCall(LookJournalOk);
            ScriptKeys("q");
            ScriptNext();
            ScriptKeys("y");
            ScriptNext();
        },
        false);
    umount2(Path("home").c_str(), MNT_DETACH);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.seen, "JJO");
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    EXPECT_NE(run.stderrText.find("No space left on device"), std::string::npos);
}

TEST_F(StartupFiles, APerUserFolderOfAnotherUserIsRefusedInRed)
{
    ASSERT_EQ(mkdir(Path("home/.tavrik").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Path("home/.tavrik/recovery").c_str(), 0700), 0);
    if (getuid() != 0 || chown(Path("home/.tavrik/recovery").c_str(), NOBODY, NOBODY) != 0)
    {
        GTEST_SKIP() << "cannot give a folder to another user here";
    }
    std::string file = Path("set.lvl");
    memset(Lvl, 0, sizeof Lvl);
    ActivationReset(&Lvl[0], 0);
    Lvl[0].Defined = 1;
    ASSERT_EQ(Save(file.c_str()), 1);
    EditorRun run = Editor(
        file, [] { ScriptCall(LookUnsafeDir); }, false);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.seen, "Dj");
    EXPECT_EQ(run.stderrText, "Ostrel: " + Path("home/.tavrik/recovery") +
                                  " belongs to another user, so nothing is kept in it (no "
                                  "journal, backups or rewrite copies)\n");
}
