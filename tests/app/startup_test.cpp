// Start-up without a display: the settings file, which settings file is
// read, and what the command line does to the settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/app.h"

namespace
{

// Keeps every start-up global and HOME as they were before a test.
class Startup : public ::testing::Test
{
  protected:
    std::string dir;
    const char *savedShare = nullptr;
    char savedHome[PATH_SIZE], savedConf[PATH_SIZE], savedLFile[LFILE_SIZE];
    Uint8 savedShades = 0, savedFull = 0;
    std::string homeEnv;
    bool hadHome = false;

    void SetUp() override
    {
        savedShare = SHARE_DIR;
        memcpy(savedHome, GAME_HOME, sizeof savedHome);
        memcpy(savedConf, ConfFName, sizeof savedConf);
        memcpy(savedLFile, LFile, sizeof savedLFile);
        savedShades = Shades;
        savedFull = FULLSCR;
        const char *home = getenv("HOME");
        hadHome = home != nullptr;
        homeEnv = home ? home : "";
        char name[] = "/tmp/ostrel-startup-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override
    {
        SHARE_DIR = savedShare;
        memcpy(GAME_HOME, savedHome, sizeof savedHome);
        memcpy(ConfFName, savedConf, sizeof savedConf);
        memcpy(LFile, savedLFile, sizeof savedLFile);
        Shades = savedShades;
        FULLSCR = savedFull;
        if (hadHome)
        {
            setenv("HOME", homeEnv.c_str(), 1);
        }
        else
        {
            unsetenv("HOME");
        }
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    std::string Write(const std::string &name, const std::string &bytes)
    {
        std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f)
        {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return path;
    }
};

} // namespace

TEST_F(Startup, SettingsFileLines)
{
    struct
    {
        std::string text;
        Uint8 shades;
        Uint8 fullscr;
    } cases[] = {
        {"shades=solid\n", 255, 0},
        {"shades=solid", 255, 0}, // no line feed at the end
        {"shades=solid \n", 128, 0},
        {" shades=solid\n", 128, 0},
        {"shades=solid\r\n", 255, 0},
        {"shades=solid\xe9\xff\n", 255, 0},
        {"shades=solid\t\x01\n", 255, 0},
        {"Shades=solid\n", 128, 0},
        {"#shades=none\n", 128, 0},
        {"shades=transparent\nshades=none\n", 0, 0},
        {"shades=none\nshades=transparent\n", 128, 0},
        {"shades=solidly\n", 128, 0},
        {"fullscreen=\n", 128, 255},
        {"fullscreen=a\n", 128, 255},
        {"fullscreen=7\n", 128, 7},
        {"fullscreen=12\n", 128, 1},
        {"fullscreen=1\nfullscreen=0 but then anything\n", 128, 0},
        {"fullscreen 1\n", 128, 0},
        {"Fullscreen=1\n", 128, 0},
        // A line of more than 254 characters is taken in pieces: the piece
        // after a long comment is a line of its own.
        {"#" + std::string(253, 'x') + "shades=none\n", 0, 0},
        {"\x01\x02\r\n\n", 128, 0},
        {"", 128, 0},
    };
    for (const auto &c : cases)
    {
        Shades = 128;
        FULLSCR = 0;
        std::string path = Write("case.cfg", c.text);
        EXPECT_EQ(LoadConfig(path.c_str()), 1);
        EXPECT_EQ(Shades, c.shades) << '"' << c.text << '"';
        EXPECT_EQ(FULLSCR, c.fullscr) << '"' << c.text << '"';
    }
    EXPECT_EQ(LoadConfig((dir + "/missing.cfg").c_str()), 0);
}

TEST_F(Startup, WhichSettingsFileIsRead)
{
    // The fallback in the data folder turns shades off; the per-user file,
    // when there is one, makes them solid.
    mkdir((dir + "/share").c_str(), 0755);
    mkdir((dir + "/home").c_str(), 0755);
    mkdir((dir + "/home/.tavrik").c_str(), 0755);
    mkdir((dir + "/empty").c_str(), 0755);
    mkdir((dir + "/empty/.tavrik").c_str(), 0755);
    Write("share/tavrik.cfg", "shades=none\n");
    Write("home/.tavrik/tavrik.cfg", "shades=solid\n");
    Write("empty/.tavrik/tavrik.cfg", "");
    std::string share = dir + "/share";
    SHARE_DIR = share.c_str();
    struct
    {
        const char *home; // null: HOME not set
        Uint8 shades;
    } cases[] = {
        {"/home", 255}, {"/empty", 128}, // an empty per-user file does not bring the fallback in
        {"/nobody", 0},                  // no per-user file: the fallback
        {nullptr, 0},   {"/long", 0},    // too long for the per-user paths: the fallback
    };
    std::string longHome = dir + "/" + std::string(300, 'h');
    for (const auto &c : cases)
    {
        if (!c.home)
        {
            unsetenv("HOME");
        }
        else if (strcmp(c.home, "/long") == 0)
        {
            setenv("HOME", longHome.c_str(), 1);
        }
        else
        {
            setenv("HOME", (dir + c.home).c_str(), 1);
        }
        Shades = 128;
        BuildPaths();
        ReadSettings();
        EXPECT_EQ(Shades, c.shades) << (c.home ? c.home : "HOME unset");
        EXPECT_EQ(LFile, share + "/tavrik.lvl");
    }
    EXPECT_STREQ(GAME_HOME, "");
    EXPECT_STREQ(ConfFName, "");
}

TEST_F(Startup, CommandLine)
{
    const std::string longName(LFILE_SIZE, 'n');    // one too many
    const std::string longest(LFILE_SIZE - 1, 'n'); // just fits
    struct
    {
        std::vector<std::string> args;
        Uint8 fullscrBefore;
        int goOn;          // 1: the editor starts
        int stopStatus;    // when it does not: 0, or -1 for any failure
        Uint8 fullscr;     // FULLSCR afterwards
        std::string lfile; // LFile afterwards
    } cases[] = {
        {{"-f"}, 1, 1, 0, 0, "start.lvl"},
        {{"-f"}, 0, 1, 0, 1, "start.lvl"},
        {{"--fullscreen"}, 255, 1, 0, 0, "start.lvl"},
        {{"-f", "--fullscreen"}, 1, 1, 0, 1, "start.lvl"},
        {{"-l", "-f"}, 1, 1, 0, 1, "-f"},
        {{"-l", "a.lvl", "-l", "b.lvl"}, 0, 1, 0, 0, "b.lvl"},
        {{"-l", longest}, 0, 1, 0, 0, longest},
        {{"--nosound", "-d", "demo.dmo", "-F", "--Help", "-L"}, 0, 1, 0, 0, "start.lvl"},
        {{"-f", "--help", "-f"}, 0, 0, 0, 1, "start.lvl"},
        {{"--version", "-l"}, 0, 0, 0, 0, "start.lvl"},
        {{"-l"}, 0, 0, -1, 0, "start.lvl"},
        {{"-f", "-l", longName}, 0, 0, -1, 1, "start.lvl"},
    };
    for (const auto &c : cases)
    {
        std::vector<char *> argv;
        argv.push_back((char *)"ostrel");
        for (const std::string &a : c.args)
        {
            argv.push_back((char *)a.c_str());
        }
        argv.push_back(nullptr);
        std::string shown =
            c.args.empty() ? "" : c.args[0] + " ... (" + std::to_string(c.args.size()) + ")";
        FULLSCR = c.fullscrBefore;
        CopyText(LFile, sizeof LFile, "start.lvl");
        int status = 99;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int goOn = ParseCommandLine((int)argv.size() - 1, argv.data(), &status);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(goOn, c.goOn) << shown;
        if (!goOn && c.stopStatus == 0)
        {
            EXPECT_EQ(status, 0) << shown;
            EXPECT_NE(out, "") << shown;
        }
        if (!goOn && c.stopStatus < 0)
        {
            EXPECT_NE(status, 0) << shown;
            EXPECT_EQ(out, "") << shown;
            ASSERT_FALSE(err.empty()) << shown;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << shown << ": " << err;
        }
        EXPECT_EQ(FULLSCR, c.fullscr) << shown;
        EXPECT_EQ(LFile, c.lfile) << shown;
    }
}

// With the data directory elsewhere, a relative -l name is the user's, in
// the folder the editor was started in, not one inside the data directory.
TEST_F(Startup, RelativeLevelFileWithDataElsewhere)
{
    char cwd[LFILE_SIZE];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    SHARE_DIR = "/usr/share/games/ostrel";
    struct
    {
        const char *arg;
        int goOn;
        std::string lfile;
    } cases[] = {
        {"mine.lvl", 1, std::string(cwd) + "/mine.lvl"},
        {"/tmp/abs.lvl", 1, "/tmp/abs.lvl"},
        {"x", 1, std::string(cwd) + "/x"},
    };
    for (const auto &c : cases)
    {
        char *argv[] = {(char *)"ostrel", (char *)"-l", (char *)c.arg, nullptr};
        CopyText(LFile, sizeof LFile, "start.lvl");
        int status = 99;
        EXPECT_EQ(ParseCommandLine(3, argv, &status), c.goOn) << c.arg;
        EXPECT_EQ(LFile, c.lfile) << c.arg;
    }
    // A name that fits alone but not behind the folder is refused.
    std::string nearly(LFILE_SIZE - 2, 'n');
    char *argv[] = {(char *)"ostrel", (char *)"-l", (char *)nearly.c_str(), nullptr};
    CopyText(LFile, sizeof LFile, "start.lvl");
    int status = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ParseCommandLine(3, argv, &status), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(status, 0);
    EXPECT_STREQ(LFile, "start.lvl");
}
