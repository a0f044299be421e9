// --check run as users run it: the built binary on small fixture files, one
// for each thing the reader passes over or changes, with the exact lines it
// must print and its exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"
#include "support/support.h"

#ifndef OSTREL_BINARY
#define OSTREL_BINARY "ostrel"
#endif

static const std::string CHECK_DIR = std::string(FIXTURES) + "/check";

// --check on a fixture, run inside the fixture folder: that folder is the
// data directory of a binary built with "." as its data directory.
static std::string Check(const std::string &file, int *status)
{
    return RunShell("cd '" + CHECK_DIR + "' && '" OSTREL_BINARY "' --check " + file, status);
}

TEST(Check, ReportsEachFindingOnItsLine)
{
    char dir[4096];
    ASSERT_TRUE(realpath(CHECK_DIR.c_str(), dir));
    const std::string data = dir;
    struct
    {
        const char *file;
        std::string lines;
    } cases[] = {
        {"clean.lvl", ""},
        {"crlf.lvl", ""},
        {"nokind.lvl",
         "nokind.lvl:6: line ignored: not a level marker, key, message or matrix row\n"},
        {"shortrow.lvl", "shortrow.lvl:11: matrix row ignored: 139 characters, a row needs 140\n"},
        {"nocomma.lvl", "nocomma.lvl:11: matrix row ignored: it does not begin with ','\n"},
        {"extrarow.lvl", "extrarow.lvl:26: matrix row ignored: the level already has 20 rows\n"},
        {"longrow.lvl", "longrow.lvl:11: matrix row: characters after the 140th ignored\n"},
        {"fewrows.lvl",
         "fewrows.lvl:3: level 0 \"Clean\": 12 of 20 matrix rows; the rows below stay blank\n"},
        {"spacemarker.lvl", "spacemarker.lvl:26: not a level marker: it ends in a space\n"},
        {"beforemarker.lvl",
         "beforemarker.lvl:3: name line before the first level marker ignored\n"
         "beforemarker.lvl:4: message line before the first level marker ignored\n"
         "beforemarker.lvl:5: matrix row before the first level marker ignored\n"},
        {"cut.lvl", "cut.lvl:4: name cut to 99 characters\n"
                    "cut.lvl:6: password cut to 10 characters\n"
                    "cut.lvl:7: message 1 cut to 50 characters\n"},
        {"trimmed.lvl", "trimmed.lvl:4: trimmed 1 byte from 128 to 255 from the end of the line\n"
                        "trimmed.lvl:6: trimmed 1 control character from the end of the line\n"},
        {"places.lvl", "places.lvl:7: cell (0, 1): effector place holds 'a', read as -1\n"
                       "places.lvl:7: cell (1, 1): message place holds 'x', read as no message\n"},
        {"deadline.lvl", "deadline.lvl:6: deadline \"3a\" read as 3\n"},
        {"longline.lvl",
         "longline.lvl:6: message 2 cut to 50 characters\n"
         "longline.lvl:6: line longer than 254 characters: the rest is read as a line of its own\n"
         "longline.lvl:6: line ignored: not a level marker, key, message or matrix row\n"
         "longline.lvl:6: level 0 \"Clean\": message 2 is shown by no cell\n"},
        {"nul.lvl", "nul.lvl:6: NUL byte in the line: what follows it is ignored\n"},
        {"nostart.lvl", "nostart.lvl:3: level 0 \"Clean\": no start position ('*')\n"},
        {"noexit.lvl", "noexit.lvl:3: level 0 \"Clean\": no exit position ('+')\n"},
        {"escape.lvl", "escape.lvl:3: level 0 \"Ba\\x1b[31md\": no exit position ('+')\n"},
        {"emptymsg.lvl", "emptymsg.lvl:9: level 0 \"Clean\": message 4 is empty, but 2 cells show "
                         "it, the first at (6, 3)\n"},
        {"unusedmsg.lvl", "unusedmsg.lvl:6: level 0 \"Clean\": message 7 is shown by no cell\n"},
        {"background.lvl", "background.lvl:6: level 0 \"Missing\": background \"missing.bmp\" not "
                           "found in the data directory " +
                               data +
                               "\n"
                               "background.lvl:30: level 1 \"Not an image\": background "
                               "\"notimage.bmp\" in " +
                               data + " does not load as an image\n"},
        {"nolevel.lvl", "nolevel.lvl:1: no level: no line begins with '>' and ends with '-'\n"},
    };
    for (const auto &c : cases)
    {
        int status = 0;
        EXPECT_EQ(Check(c.file, &status), c.lines) << c.file;
        EXPECT_EQ(status, c.lines.empty() ? 0 : 1) << c.file;
    }
}

// The checker and the editor read the same levels: a finding never changes
// what LoadLevels gives, and the stream of findings is exactly the reader's.
TEST(Check, ListeningLeavesTheReadingAlone)
{
    const std::string file = CHECK_DIR + "/cut.lvl";
    ASSERT_EQ(OpenSet(file.c_str()), 1);
    LvlRec plain = Lvl[0];
    static int heard;
    heard = 0;
    ReadReport = [](int, const char *) { heard++; };
    ASSERT_EQ(OpenSet(file.c_str()), 1);
    ReadReport = nullptr;
    EXPECT_EQ(heard, 3);
    EXPECT_EQ(memcmp(&plain, &Lvl[0], sizeof plain), 0);
    EXPECT_EQ(LvlLines[0].Marker, 3);
    EXPECT_EQ(LvlLines[0].Msg[1], 7);
    EXPECT_EQ(LvlLines[0].Rows[0], 8);
    EXPECT_EQ(LvlLines[0].Rows[19], 27);
}

TEST(Check, LevelsBeyondTheHundredth)
{
    char dir[] = "/tmp/ostrel-check-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string file = std::string(dir) + "/many.lvl";
    FILE *f = fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    std::string blank;
    for (int k = 0; k < 20; k++)
    {
        blank += ",    0 ";
    }
    // A comment, then 22 lines a level: the 101st marker stands on line 2202.
    fprintf(f, "# a hundred and one levels\n");
    for (int i = 0; i < 101; i++)
    {
        fprintf(f, ">-\nname=L%d\n,  **0 ,  ++0 %s\n", i, blank.substr(14).c_str());
        for (int k = 1; k < 20; k++)
        {
            fprintf(f, "%s\n", blank.c_str());
        }
    }
    fclose(f);
    int status = 0;
    EXPECT_EQ(
        RunShell("cd " + std::string(dir) + " && '" OSTREL_BINARY "' --check many.lvl", &status),
        "many.lvl:2202: levels beyond the 100th were left out\n");
    EXPECT_EQ(status, 1);
    unlink(file.c_str());
    rmdir(dir);
}

TEST(Check, UnreadableFileIsStatusTwo)
{
    // A device would print without end and a pipe with no writer would
    // block: only a plain file is read, and anything else ends at once.
    char dir[] = "/tmp/ostrel-check-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string pipe = std::string(dir) + "/pipe.lvl";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    struct
    {
        std::string file;
        std::string lines;
    } cases[] = {
        {"nosuch.lvl", "nosuch.lvl: cannot be read: No such file or directory\n"},
        {".", ".: cannot be read: Is a directory\n"},
        {"/dev/zero", "/dev/zero: cannot be read: not a plain file\n"},
        {pipe, pipe + ": cannot be read: not a plain file\n"},
    };
    for (const auto &c : cases)
    {
        int status = 0;
        EXPECT_EQ(Check("'" + c.file + "'", &status), c.lines) << c.file;
        EXPECT_EQ(status, 2) << c.file;
    }
    unlink(pipe.c_str());
    rmdir(dir);
}

// A read error partway is no end of the file: what was read is reported
// as always, then the error, with status 2.
TEST(Check, AReadErrorIsStatusTwo)
{
    int status = 0;
    std::string said =
        RunShell("cd '" + CHECK_DIR +
                     "' && FAILREAD_FILE=places.lvl "
                     "FAILREAD_LINES=7 LD_PRELOAD='" FAILREAD_SHIM "' "
                     "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 '" OSTREL_BINARY
                     "' --check places.lvl",
                 &status);
    EXPECT_EQ(said, "places.lvl:7: cell (0, 1): effector place holds 'a', read as -1\n"
                    "places.lvl:7: cell (1, 1): message place holds 'x', read as no message\n"
                    "places.lvl: cannot be read to its end: Input/output error\n");
    EXPECT_EQ(status, 2);
}

// Bytes 0x80 to 0x9F are C1 controls to many terminals (0x9B opens a
// sequence as ESC [ does): escaped like C0 and DEL, in the findings and
// in the file name. A background line the reader cuts is said as such.
TEST(Check, C1ControlsAreEscapedAndCutBackgroundsSaid)
{
    char dir[] = "/tmp/ostrel-check-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string name = "c1\x9b"
                             "2J.lvl";
    FILE *f = fopen((std::string(dir) + "/" + name).c_str(), "w");
    ASSERT_TRUE(f);
    std::string row;
    for (int k = 0; k < 20; k++)
    {
        row += k == 0 ? ",  **0 " : k == 1 ? ",  ++0 " : ",    0 ";
    }
    // Level 0 has no start position, so its name shows in a finding.
    fprintf(f, ">-\nname=Ba\x9b"
               "31m\x85"
               "d\n");
    for (int k = 0; k < 20; k++)
    {
        fprintf(f, ",    0 %s\n", row.substr(7).c_str());
    }
    fprintf(f, ">-\nname=Long\nbackground=%s\n", std::string(250, 'b').c_str());
    for (int k = 0; k < 20; k++)
    {
        fprintf(f, "%s\n", row.c_str());
    }
    fclose(f);
    int status = 0;
    std::string said = RunShell(
        "cd '" + std::string(dir) + "' && '" OSTREL_BINARY "' --check '" + name + "'", &status);
    EXPECT_EQ(status, 1);
    for (const char *line :
         {"c1\\x9b2J.lvl:25: background line longer than 254 characters: its name is cut, and "
          "saving it cannot give it back; the rest is read as a line of its own\n",
          "c1\\x9b2J.lvl:1: level 0 \"Ba\\x9b31m\\x85d\": no start position ('*')\n"})
    {
        EXPECT_NE(said.find(line), std::string::npos) << line << "not in:\n" << said;
    }
    // Nothing between 0x80 and 0x9F reaches the terminal.
    for (unsigned char c : said)
    {
        EXPECT_FALSE(c >= 0x80 && c <= 0x9f) << (int)c;
    }
    RunShell("rm -rf '" + std::string(dir) + "'", &status);
}
