// The level file against the file system: only plain files are read, a
// read error is told from the end of the file, links in sticky folders are
// followed only as the kernel would follow them, a file that cannot be
// renamed over is rewritten in place with recovery copies, no line is
// written that the reader would cut, and the file the set belongs to is
// known, so that a save over another file or over a changed one can ask.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <grp.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"
#include "support/files.h"

namespace
{

constexpr uid_t NOBODY = 65534;

void WriteBytes(const std::string &path, const std::string &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

// count defined levels named after tag.
void MakeSet(int count, char tag)
{
    memset(Lvl, 0, sizeof Lvl);
    for (int i = 0; i < count; i++)
    {
        ReaderReset(&Lvl[i]);
        Lvl[i].Defined = 1;
        FormatText(Lvl[i].Name, sizeof Lvl[i].Name, "Set %c, level %d", tag, i);
        for (int m = 0; m < MSG_COUNT; m++)
        {
            FormatText(Lvl[i].Msg[m], sizeof Lvl[i].Msg[m], "message %d of set %c", m, tag);
        }
    }
}

// What Save would write for the set as it is now.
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

// Runs fn in a forked child, as user nobody when drop is set, after
// limiting files to limit bytes when limit is not 0. Returns what fn
// returned (0 or 1), or -1 when the child could not set itself up.
int InChild(int (*fn)(const std::string &), const std::string &arg, bool drop, rlim_t limit = 0)
{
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
            signal(SIGXFSZ, SIG_IGN); // as the editor's start-up does
            struct rlimit lim = {limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
            {
                _exit(100);
            }
        }
        _exit(fn(arg));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
    {
        return -1;
    }
    return WEXITSTATUS(status);
}

int SaveTo(const std::string &path)
{
    return Save(path.c_str());
}

int LinkToTarget(const std::string &link)
{
    return symlink("../victim/set.lvl", link.c_str()) == 0;
}

class FileSafety : public ::testing::Test
{
  protected:
    std::string dir;
    std::vector<std::string> mounts;
    char savedRecovery[RECOVERY_DIR_SIZE];

    void SetUp() override
    {
        memcpy(savedRecovery, RecoveryDir, sizeof savedRecovery);
        char name[] = "/tmp/ostrel-files-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        chmod(dir.c_str(), 0755);
        // A home folder that nobody may write too, as the user's own is.
        ASSERT_EQ(mkdir(Path("home").c_str(), 0755), 0);
        ASSERT_EQ(chown(Path("home").c_str(), NOBODY, NOBODY), 0);
        CopyText(RecoveryDir, sizeof RecoveryDir, Path("home/.tavrik/rewrite").c_str());
    }
    void TearDown() override
    {
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it)
        {
            umount2(it->c_str(), MNT_DETACH);
        }
        memcpy(RecoveryDir, savedRecovery, sizeof RecoveryDir);
        std::string cmd = "chmod -R u+rwx '" + dir + "' && rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string Path(const std::string &name)
    {
        return dir + "/" + name;
    }
    bool Mount(const std::string &source, const std::string &target, const char *type,
               unsigned long flags, const char *options)
    {
        if (mount(source.c_str(), target.c_str(), type, flags, options) != 0)
        {
            return false;
        }
        mounts.push_back(target);
        return true;
    }
};

} // namespace

/*==== Reading ====*/

TEST_F(FileSafety, OnlyPlainFilesAreRead)
{
    ASSERT_EQ(mkfifo(Path("pipe.lvl").c_str(), 0666), 0);
    WriteBytes(Path("plain.lvl"), ">-\nname=Plain\n");
    ASSERT_EQ(symlink("plain.lvl", Path("link.lvl").c_str()), 0);
    ASSERT_EQ(symlink("pipe.lvl", Path("link-to-pipe.lvl").c_str()), 0);
    struct
    {
        std::string path;
        int result;
        int error;
    } cases[] = {
        {Path("plain.lvl"), 1, 0},
        {Path("link.lvl"), 1, 0}, // a link to a plain file is fine
        {Path("missing.lvl"), 0, ENOENT},
        {dir, 0, EISDIR},
        {"/dev/zero", 0, NOT_PLAIN_FILE},      // would never end
        {Path("pipe.lvl"), 0, NOT_PLAIN_FILE}, // would block: no writer
        {Path("link-to-pipe.lvl"), 0, NOT_PLAIN_FILE},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(OpenSet(c.path.c_str()), c.result) << c.path;
        EXPECT_EQ(LoadError, c.error) << c.path;
        EXPECT_EQ(LoadCut, 0) << c.path;
    }
}

TEST_F(FileSafety, AReadErrorIsNotTheEndOfTheFile)
{
    // A plain file whose first read fails with EIO, with no shim needed.
    ASSERT_EQ(OpenSet("/proc/self/mem"), 0);
    EXPECT_EQ(LoadCut, 1);
    EXPECT_EQ(LoadError, EIO);
    EXPECT_EQ(OwnFile.Whole, 0);
    EXPECT_EQ(SaveQuestion("/proc/self/mem"), ASK_NOT_WHOLE);
}

TEST_F(FileSafety, AFileThatCannotBeOpenedIsNotAMissingFile)
{
    MakeSet(100, 'o');
    std::string path = Path("write-only.lvl");
    ASSERT_EQ(Save(path.c_str()), 1);
    ASSERT_EQ(chmod(path.c_str(), 0222), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    int result = InChild(
        [](const std::string &p) -> int
        {
            int read = OpenSet(p.c_str());
            // The answers come back through the exit status: 1 when all hold.
            return read == 0 && LoadError == EACCES && !LoadCut && !OwnFile.Whole &&
                   SaveQuestion(p.c_str()) == ASK_NOT_WHOLE;
        },
        path, true);
    if (result < 0)
    {
        GTEST_SKIP() << "cannot drop root privileges here";
    }
    EXPECT_EQ(result, 1);
    // A file that does not exist is the silent fresh start.
    EXPECT_EQ(OpenSet(Path("new.lvl").c_str()), 0);
    EXPECT_EQ(LoadError, ENOENT);
    EXPECT_EQ(OwnFile.Whole, 1);
    EXPECT_EQ(SaveQuestion(Path("new.lvl").c_str()), ASK_NONE);
}

/*==== Which question a save asks ====*/

TEST_F(FileSafety, SaveQuestions)
{
    MakeSet(2, 'a');
    std::string own = Path("own.lvl");
    std::string other = Path("other.lvl");
    ASSERT_EQ(Save(own.c_str()), 1);
    ASSERT_EQ(Save(other.c_str()), 1);
    ASSERT_EQ(symlink("own.lvl", Path("link.lvl").c_str()), 0);
    ASSERT_EQ(OpenSet(own.c_str()), 1);
    EXPECT_EQ(SaveQuestion(own.c_str()), ASK_NONE);
    EXPECT_EQ(SaveQuestion((dir + "/./own.lvl").c_str()),
              ASK_NONE); // the same file by another name
    EXPECT_EQ(SaveQuestion(Path("link.lvl").c_str()), ASK_NONE);
    EXPECT_EQ(SaveQuestion(other.c_str()), ASK_REPLACE);
    EXPECT_EQ(SaveQuestion(Path("new.lvl").c_str()), ASK_NONE);
    EXPECT_EQ(SaveQuestion(dir.c_str()), ASK_REPLACE);

    // Changed on disk: its size, its time, or another file under its name.
    WriteBytes(own, ReadFile(own) + "# more\n");
    EXPECT_EQ(SaveQuestion(own.c_str()), ASK_CHANGED);
    ASSERT_EQ(OpenSet(own.c_str()), 1);
    struct utimbuf times = {1000000000, 1000000000};
    ASSERT_EQ(utime(own.c_str(), &times), 0);
    EXPECT_EQ(SaveQuestion(own.c_str()), ASK_CHANGED);
    ASSERT_EQ(OpenSet(own.c_str()), 1);
    ASSERT_EQ(rename(other.c_str(), own.c_str()), 0);
    EXPECT_EQ(SaveQuestion(own.c_str()), ASK_CHANGED);

    // A save makes the file saved to the set's own, as it now stands.
    ASSERT_EQ(Save(own.c_str()), 1);
    EXPECT_EQ(SaveQuestion(own.c_str()), ASK_NONE);
    ASSERT_EQ(Save(other.c_str()), 1);
    EXPECT_EQ(SaveQuestion(other.c_str()), ASK_NONE);
    EXPECT_EQ(SaveQuestion(own.c_str()), ASK_REPLACE);
}

/*==== Lines the reader would cut ====*/

TEST_F(FileSafety, NoLineIsWrittenThatTheReaderWouldCut)
{
    std::string path = Path("set.lvl");
    MakeSet(3, 'k');
    ASSERT_EQ(Save(path.c_str()), 1);
    const std::string kept = ReadFile(path);
    struct
    {
        int field; // 0 background, 1 name, 2 message 4
        std::string value;
        int saves;
    } cases[] = {
        {0, std::string(BACKGROUND_NAME_MAX, 'b'), 1},
        {0, std::string(BACKGROUND_NAME_MAX + 1, 'b'), 0},
        // The tail of a cut line that looks like a marker would split a level.
        {0, std::string(243, 'b') + ">-", 0},
        {0, std::string(254, 'b'), 0},
        {1, "Ol\xe9", 0},  // the reader trims a last byte over 127
        {1, "Ol\xe9!", 1}, // inside the name it stays
        {1, "tab\t", 0},   // and a control character at the end
        {1, "two\nlines", 0},
        {2, "ends in \x1b", 0},
    };
    for (const auto &c : cases)
    {
        MakeSet(3, 'n');
        char *field = c.field == 0 ? Lvl[1].Background : c.field == 1 ? Lvl[1].Name : Lvl[1].Msg[4];
        size_t size = c.field == 0   ? sizeof Lvl[1].Background
                      : c.field == 1 ? sizeof Lvl[1].Name
                                     : sizeof Lvl[1].Msg[4];
        ASSERT_TRUE(CopyText(field, size, c.value.c_str()));
        int saved = Save(path.c_str());
        EXPECT_EQ(saved, c.saves) << c.value;
        if (saved)
        {
            ASSERT_EQ(OpenSet(path.c_str()), 1);
            EXPECT_EQ(std::string(field), c.value);
            EXPECT_STREQ(Lvl[2].Name, "Set n, level 2");
            ASSERT_EQ(Save(path.c_str()), 1);
            WriteBytes(path, kept);
        }
        else
        {
            EXPECT_EQ(ReadFile(path), kept) << c.value;
        }
    }
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"home", "set.lvl"}));
}

/*==== Links ====*/

TEST_F(FileSafety, LinksInAStickyFolderFollowTheKernelsRule)
{
    // /tmp's shape: sticky, everyone may write, owned by root. Another
    // user's link there must not lead root's save to a file elsewhere.
    ASSERT_EQ(mkdir(Path("victim").c_str(), 0755), 0);
    std::string victim = Path("victim/set.lvl");
    MakeSet(1, 'v');
    ASSERT_EQ(Save(victim.c_str()), 1);
    const std::string kept = ReadFile(victim);
    ASSERT_EQ(mkdir(Path("sticky").c_str(), 0755), 0);
    ASSERT_EQ(chmod(Path("sticky").c_str(), 01777), 0);
    std::string theirs = Path("sticky/theirs.lvl");
    int made = InChild(LinkToTarget, theirs, true);
    if (made != 1 || getuid() != 0)
    {
        GTEST_SKIP() << "cannot make a link as another user here";
    }
    struct stat st;
    ASSERT_EQ(lstat(theirs.c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, NOBODY);
    MakeSet(2, 'n');
    EXPECT_EQ(Save(theirs.c_str()), 0);
    EXPECT_EQ(ReadFile(victim), kept);
    ASSERT_EQ(lstat(theirs.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // Our own link there is followed; so is one of the folder's owner.
    ASSERT_EQ(symlink("../victim/set.lvl", Path("sticky/ours.lvl").c_str()), 0);
    EXPECT_EQ(Save(Path("sticky/ours.lvl").c_str()), 1);
    EXPECT_EQ(ReadFile(victim), Written());
    ASSERT_EQ(chown(Path("sticky").c_str(), NOBODY, NOBODY), 0);
    MakeSet(3, 'f');
    EXPECT_EQ(Save(theirs.c_str()), 1);
    EXPECT_EQ(ReadFile(victim), Written());
    // Outside a sticky folder the link is followed as before.
    ASSERT_EQ(chmod(Path("sticky").c_str(), 0777), 0);
    ASSERT_EQ(chown(Path("sticky").c_str(), 0, 0), 0);
    MakeSet(4, 'p');
    EXPECT_EQ(Save(theirs.c_str()), 1);
    EXPECT_EQ(ReadFile(victim), Written());
}

/*==== Rewriting in place ====*/

TEST_F(FileSafety, AWritableFileInAFolderThatRefusesTheRenameIsRewrittenInPlace)
{
    // A read-only folder, and another user's file in a sticky folder: the
    // new file cannot take the old one's name, but the file may be written.
    const char *folders[][2] = {{"readonly", "0555"}, {"sticky", "1777"}};
    for (const auto &f : folders)
    {
        std::string folder = Path(f[0]);
        std::string target = folder + "/set.lvl";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        MakeSet(1, 'o');
        ASSERT_EQ(Save(target.c_str()), 1);
        ASSERT_EQ(chmod(target.c_str(), 0666), 0);
        ASSERT_EQ(chmod(folder.c_str(), (mode_t)strtol(f[1], nullptr, 8)), 0);
        MakeSet(100, 'n');
        int result = InChild(SaveTo, target, true);
        if (result < 0)
        {
            GTEST_SKIP() << "cannot drop root privileges here";
        }
        EXPECT_EQ(result, 1) << f[0];
        EXPECT_EQ(ReadFile(target), Written()) << f[0];
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"set.lvl"}) << f[0];
        // The copies are gone once the file holds the new bytes whole.
        EXPECT_TRUE(Entries(RecoveryDir).empty()) << f[0];
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u) << "the file stays root's own";
    }
}

TEST_F(FileSafety, AFileMountedOnItsOwnIsRewrittenInPlace)
{
    // Single-file container volumes: rename over a mount point gives EBUSY.
    std::string source = Path("volume.lvl");
    std::string target = Path("set.lvl");
    MakeSet(1, 'o');
    ASSERT_EQ(Save(source.c_str()), 1);
    WriteBytes(target, "");
    if (!Mount(source, target, nullptr, MS_BIND, nullptr))
    {
        GTEST_SKIP() << "bind mounts are not allowed here: " << strerror(errno);
    }
    MakeSet(5, 'n');
    ASSERT_EQ(Save(target.c_str()), 1);
    EXPECT_EQ(ReadFile(target), Written());
    EXPECT_EQ(ReadFile(source), Written());
    EXPECT_TRUE(Entries(RecoveryDir).empty());
}

TEST_F(FileSafety, AFailedRewriteInPlacePutsTheOldBytesBack)
{
    // The folder refuses the rename and the disk fills up during the
    // rewrite: the old bytes go back from memory, the copies then go.
    std::string disk = Path("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    if (!Mount("tmpfs", disk, "tmpfs", 0, "size=64k"))
    {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << strerror(errno);
    }
    std::string target = disk + "/set.lvl";
    MakeSet(1, 'o');
    ASSERT_EQ(Save(target.c_str()), 1);
    const std::string kept = ReadFile(target);
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(disk.c_str(), 0555), 0);
    MakeSet(100, 'n');
    int result = InChild(SaveTo, target, true);
    if (result < 0)
    {
        GTEST_SKIP() << "cannot drop root privileges here";
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(target), kept);
    EXPECT_EQ(Entries(disk), std::vector<std::string>{"set.lvl"});
    EXPECT_TRUE(Entries(RecoveryDir).empty());

    // Without room for the copies nothing is touched at all.
    ASSERT_EQ(chmod(Path("home").c_str(), 0555), 0);
    ASSERT_EQ(system(("rm -rf '" + Path("home/.tavrik") + "'").c_str()), 0);
    MakeSet(2, 's');
    EXPECT_EQ(InChild(SaveTo, target, true), 0);
    EXPECT_EQ(ReadFile(target), kept);
}

TEST_F(FileSafety, ARewriteFolderThatIsNotTheUsersAloneIsNotUsed)
{
    // The rewrite folder as a link to a folder elsewhere, and as another
    // user's folder: no copy goes there, and the file is not touched.
    std::string source = Path("volume.lvl");
    std::string target = Path("set.lvl");
    MakeSet(1, 'o');
    ASSERT_EQ(Save(source.c_str()), 1);
    const std::string kept = ReadFile(source);
    WriteBytes(target, "");
    if (!Mount(source, target, nullptr, MS_BIND, nullptr))
    {
        GTEST_SKIP() << "bind mounts are not allowed here: " << strerror(errno);
    }
    std::string tavrik = Path("home/.tavrik");
    std::string elsewhere = Path("elsewhere");
    ASSERT_EQ(mkdir(tavrik.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0777), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), RecoveryDir), 0);
    MakeSet(5, 'n');
    testing::internal::CaptureStderr();
    EXPECT_EQ(Save(target.c_str()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(" is a link"), std::string::npos);
    EXPECT_EQ(ReadFile(target), kept);
    EXPECT_TRUE(Entries(elsewhere).empty());
    ASSERT_EQ(unlink(RecoveryDir), 0);

    ASSERT_EQ(mkdir(RecoveryDir, 0700), 0);
    ASSERT_EQ(chown(RecoveryDir, NOBODY, NOBODY), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Save(target.c_str()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("belongs to another user"),
              std::string::npos);
    EXPECT_EQ(ReadFile(target), kept);

    // Ours again: the rewrite goes ahead.
    ASSERT_EQ(chown(RecoveryDir, 0, 0), 0);
    EXPECT_EQ(Save(target.c_str()), 1);
    EXPECT_EQ(ReadFile(target), Written());
    EXPECT_TRUE(Entries(RecoveryDir).empty());
}

/*==== Long names ====*/

TEST_F(FileSafety, AFileWhosePathIsNearTheLongestIsSaved)
{
    // Folders of up to 200-byte names down to where a file name of 100
    // bytes makes the whole path 4094 bytes long, one short of the most
    // the system takes; the new file's name beside it would be longer.
    const size_t longest = PATH_MAX - 2;
    std::string path = dir;
    while (longest - path.size() > 1 + 100 + 1)
    {
        size_t room = longest - path.size() - 1 - 100 - 1;
        path += "/" + std::string(std::min<size_t>(200, room), 'd');
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << strerror(errno);
    }
    std::string name = std::string(longest - path.size() - 1 - 4, 'f') + ".lvl";
    std::string target = path + "/" + name;
    ASSERT_EQ(target.size(), (size_t)PATH_MAX - 2);
    for (char tag : {'a', 'b'}) // a new file, then one replaced
    {
        MakeSet(2, tag);
        ASSERT_EQ(Save(target.c_str()), 1)
            << tag << ": " << SaveError.Step << ": " << strerror(SaveError.Errno);
        EXPECT_EQ(ReadFile(target), Written());
        EXPECT_EQ(Entries(path), std::vector<std::string>{name});
    }
}
