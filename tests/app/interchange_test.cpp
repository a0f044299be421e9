// The set handed to Tiled and to scripts and taken back, run as users run
// the binary: every level file the reader takes comes back byte for byte
// as Save writes it, through the maps and through the JSON form, and
// every broken map or document is refused with one line and no write.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"
#include "support/files.h"
#include "support/support.h"

static const std::string BIN = OSTREL_BINARY;

class Interchange : public ::testing::Test
{
  protected:
    std::string dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/ostrel-interchange-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
    }

    void TearDown() override
    {
        int status;
        RunShell("rm -rf '" + dir + "'", &status);
    }

    // The binary, started in the data folder with a HOME of its own.
    std::string Run(const std::string &args, int *status)
    {
        return RunShell("cd '" DATA_DIR "' && HOME='" + dir + "' '" + BIN + "' " + args, status);
    }

    // What Save writes from the set the reader makes of file.
    std::string Saved(const std::string &file)
    {
        OpenSet(file.c_str());
        std::string out = dir + "/saved.lvl";
        EXPECT_EQ(Save(out.c_str()), 1) << file;
        return ReadFile(out);
    }

    // Export then import, both ways, gives what Save writes.
    void ExpectRoundTrip(const std::string &file)
    {
        const std::string want = Saved(file);
        int status = 0;
        std::string said = Run("--export-json -l '" + file + "' -o " + dir + "/set.json", &status);
        ASSERT_EQ(status, 0) << file << ": " << said;
        said = Run("--import-json " + dir + "/set.json -o " + dir + "/json.lvl", &status);
        ASSERT_EQ(status, 0) << file << ": " << said;
        EXPECT_EQ(ReadFile(dir + "/json.lvl"), want) << file << " through JSON";
        said = Run("--export-tmx " + dir + "/maps -l '" + file + "'", &status);
        ASSERT_EQ(status, 0) << file << ": " << said;
        said = Run("--import-tmx " + dir + "/maps -o " + dir + "/tmx.lvl", &status);
        ASSERT_EQ(status, 0) << file << ": " << said;
        EXPECT_EQ(ReadFile(dir + "/tmx.lvl"), want) << file << " through the maps";
    }
};

// Every .lvl below folder.
static void LevelFiles(const std::string &folder, std::vector<std::string> *files)
{
    for (const std::string &name : Entries(folder))
    {
        std::string path = folder + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        {
            LevelFiles(path, files);
        }
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lvl") == 0)
        {
            files->push_back(path);
        }
    }
}

TEST_F(Interchange, EveryFixtureComesBackAsSaveWritesIt)
{
    std::vector<std::string> files = {std::string(DATA_DIR) + "/tavrik.lvl"};
    LevelFiles(FIXTURES, &files);
    ASSERT_GT(files.size(), 20u);
    for (const std::string &file : files)
    {
        ExpectRoundTrip(file);
    }
}

/*==== Random level files ====*/

// A level file as a careless tool or a hand might write it: palette codes
// and any other byte in the cells, digits and junk in the effector and
// message places, texts too long, with high bytes, tabs and UTF-8, and
// ending in bytes the reader trims, numbers it reads its own way, short and
// extra rows, lines before the first marker.
static std::string RandomLevelFile(unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    auto anyByte = [&]()
    {
        int b = 1 + pick(255);
        return (char)(b == '\n' ? 'n' : b);
    };
    static const char CODES[] = " XxcoOB*+%#&@T";
    auto code = [&]() { return pick(4) == 0 ? anyByte() : CODES[pick(sizeof CODES - 1)]; };
    auto text = [&](int most)
    {
        std::string s;
        int len = pick(most + 1);
        for (int k = 0; k < len; k++)
        {
            int kind = pick(10);
            s += kind == 0 ? anyByte() : kind == 1 ? '\t' : (char)(' ' + pick(95));
            if (kind == 2)
            {
                s += "\xc3\xa9"; // é
            }
        }
        if (pick(4) == 0)
        {
            s += pick(2) ? "\r" : "\xe9\x01";
        }
        return s;
    };
    std::string f = "# made by the round-trip test\nname=before any marker\n";
    int levels = seed % 5 == 0 ? 0 : 1 + pick(seed % 3 == 0 ? 100 : 6);
    for (int l = 0; l < levels; l++)
    {
        f += std::string(">") + std::string(1 + pick(20), '-') + (pick(6) ? "\n" : "\r\n");
        f += "name=" + text(120) + "\n";
        if (pick(2))
        {
            f += "password=" + text(14) + "\n";
        }
        static const char *const DEADLINES[] = {"150", "-45", "abc123456", "", "99999x", "007"};
        if (pick(2))
        {
            f += std::string("deadline=") + DEADLINES[pick(6)] + "\n";
        }
        if (pick(3) == 0)
        {
            f += "background=" + (pick(2) ? std::string("img/bg/stones.bmp") : text(260)) + "\n";
        }
        int rows = pick(8) == 0 ? pick(22) : 20;
        for (int y = 0; y < rows; y++)
        {
            for (int x = 0; x < BOARD_W; x++)
            {
                f += ',';
                f += code();
                f += code();
                f += code();
                f += code();
                f += pick(8) == 0 ? anyByte() : (char)('0' + pick(10));
                f += pick(3) == 0 ? (char)('0' + pick(10)) : pick(10) == 0 ? anyByte() : ' ';
            }
            f += pick(10) == 0 ? "tail\n" : "\n";
        }
        for (int m = 0; m < MSG_COUNT; m++)
        {
            if (pick(3) == 0)
            {
                f += std::to_string(m) + "=" + text(70) + "\n";
            }
        }
    }
    return f;
}

TEST_F(Interchange, RandomSetsComeBackAsSaveWritesThem)
{
    for (unsigned seed = 1; seed <= 16; seed++)
    {
        std::string file = dir + "/random.lvl";
        FILE *f = fopen(file.c_str(), "wb");
        ASSERT_TRUE(f);
        std::string data = RandomLevelFile(seed);
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectRoundTrip(file);
    }
}

/*==== Edits made in the other tool ====*/

// A text Tiled cannot show travels with its bytes; once it is edited in
// Tiled, the edit counts. A tile painted in a map comes back as its codes.
TEST_F(Interchange, EditsInTheMapsComeBack)
{
    std::string src = dir + "/src.lvl";
    std::string doc =
        std::string("{\"levels\": [{\"slot\": 0, \"name\": [104, 233, 108], \"cells\": [");
    for (int y = 0; y < BOARD_H; y++)
    {
        doc += y ? ",[" : "[";
        for (int x = 0; x < BOARD_W; x++)
        {
            doc += x ? ",\"    0 \"" : "\"    0 \"";
        }
        doc += "]";
    }
    doc += "]}]}";
    std::string in = dir + "/in.json";
    FILE *f = fopen(in.c_str(), "wb");
    fwrite(doc.data(), 1, doc.size(), f);
    fclose(f);
    int status = 0;
    ASSERT_EQ((Run("--import-json " + in + " -o " + src, &status), status), 0);
    ASSERT_EQ((Run("--export-tmx " + dir + "/maps -l " + src, &status), status), 0);
    std::string map = ReadFile(dir + "/maps/level-00.tmx");
    ASSERT_NE(map.find("name=\"name-bytes\" value=\"68e96c\""), std::string::npos) << map;

    // Untouched, the bytes win; the first cell painted with the crate tile.
    std::string crate = "\n3,";
    size_t fg = map.find("\n0,", map.find("name=\"Foreground\""));
    std::string painted = map.substr(0, fg) + crate + map.substr(fg + 3);
    FILE *m = fopen((dir + "/maps/level-00.tmx").c_str(), "wb");
    fwrite(painted.data(), 1, painted.size(), m);
    fclose(m);
    ASSERT_EQ((Run("--import-tmx " + dir + "/maps -o " + dir + "/back.lvl", &status), status), 0);
    ASSERT_EQ(OpenSet((dir + "/back.lvl").c_str()), 1);
    EXPECT_STREQ(Lvl[0].Name, "h\xe9l");
    EXPECT_EQ(Lvl[0].Cells[0][0].FgType, 'c');
    EXPECT_EQ(Lvl[0].Cells[0][0].FgSprite, 'c');

    // Renamed in Tiled: the new name, whatever the bytes say.
    size_t at = painted.find("value=\"h\xef\xbf\xbdl\"");
    ASSERT_NE(at, std::string::npos);
    std::string renamed = painted.substr(0, at) + "value=\"Hall\"" + painted.substr(at + 13);
    m = fopen((dir + "/maps/level-00.tmx").c_str(), "wb");
    fwrite(renamed.data(), 1, renamed.size(), m);
    fclose(m);
    ASSERT_EQ((Run("--import-tmx " + dir + "/maps -o " + dir + "/back.lvl", &status), status), 0);
    ASSERT_EQ(OpenSet((dir + "/back.lvl").c_str()), 1);
    EXPECT_STREQ(Lvl[0].Name, "Hall");
}

/*==== Refused imports ====*/

// A document of levels in the given slots: cell (0, 0) a wall, the rest
// blank; extra goes into the first level object.
static std::string JsonSet(const std::vector<int> &slots, const std::string &extra = "")
{
    std::string rows;
    for (int y = 0; y < BOARD_H; y++)
    {
        rows += y ? ",[" : "[";
        for (int x = 0; x < BOARD_W; x++)
        {
            rows += x ? "," : "";
            rows += x == 0 && y == 0 ? "\"XX  0 \"" : "\"    0 \"";
        }
        rows += "]";
    }
    std::string doc = "{\"format\": \"ostrel-levels\", \"version\": 1, \"levels\": [";
    for (size_t k = 0; k < slots.size(); k++)
    {
        doc += k ? "," : "";
        doc += "{\"slot\": " + std::to_string(slots[k]) + ", \"name\": \"L\", \"time\": 150, ";
        doc += (k == 0 ? extra : "") + "\"cells\": [" + rows + "]}";
    }
    return doc + "]}";
}

static void WriteText(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// text with the first `from` after `after` replaced by `to`.
static std::string Replace(const std::string &text, const std::string &after,
                           const std::string &from, const std::string &to)
{
    size_t start = text.find(after);
    size_t at = start == std::string::npos ? start : text.find(from, start);
    EXPECT_NE(at, std::string::npos) << after << " / " << from;
    if (at == std::string::npos)
    {
        return text;
    }
    return text.substr(0, at) + to + text.substr(at + from.size());
}

TEST_F(Interchange, BrokenDocumentsAreRefusedAndTheFileKept)
{
    const std::string cells20 = JsonSet({0}).substr(JsonSet({0}).find("\"cells\""));
    struct
    {
        std::string doc;
        std::string said; // after "BIN: IN: "
    } cases[] = {
        {"{\"levels\": [", "not JSON: broken at line 1"},
        {"{\n\"levels\": {}\n}", "not an object with a \"levels\" array"},
        {"{\"version\": 2, \"levels\": []}", "version 2 is not 1"},
        {JsonSet({100}), "level 0: slot 100 outside 0-99"},
        {JsonSet({-1}), "level 0: slot -1 outside 0-99"},
        {JsonSet({3, 3}), "level 1: slot 3 is given twice"},
        {"{\"levels\": [{\"name\": \"x\"}]}", "level 0: no slot number"},
        {"{\"levels\": [{\"slot\": 0}]}", "slot 0: no cells"},
        {JsonSet({0}, "\"pasword\": \"x\", "), "slot 0: unknown key \"pasword\""},
        {JsonSet({0}, "\"messages\": [\"" + std::string(51, 'm') + "\"], "),
         "slot 0: message 0 longer than 50 characters, the most the level file holds"},
        {JsonSet({0}, "\"password\": \"12345678901\", "),
         "slot 0: password longer than 10 characters, the most the level file holds"},
        {JsonSet({0}, "\"name\": \"tab at the end\\t\", "),
         "slot 0: name ends in a control character or a byte the level file drops"},
        {JsonSet({0}, "\"name\": [104, 0], "), "slot 0: name: bytes are numbers from 1 to 255"},
        {JsonSet({0}, "\"time\": 100000, "), "slot 0: time 100000 outside -99999..99999"},
        {JsonSet({0}, "\"time\": \"soon\", "), "slot 0: time is not a whole number"},
        {Replace(JsonSet({0}), "cells", "\"XX  0 \"", "\"XX  0\""),
         "slot 0: cell (0, 0) is not a string of six characters"},
        {Replace(JsonSet({0}), "cells", "\"XX  0 \"", "\"X\\n  0 \""),
         "slot 0: cell (0, 0): code U+000A cannot stand in a level file"},
        {Replace(JsonSet({0}), "cells", "\"XX  0 \"", "\"XX  x \""),
         "slot 0: cell (0, 0): the effector is a digit or \"-\", the message id a digit or a "
         "space"},
        {Replace(JsonSet({0}), "cells", "[[", "[["), ""}, // the plain set: accepted
    };
    const std::string in = dir + "/in.json";
    const std::string out = dir + "/out.lvl";
    for (const auto &c : cases)
    {
        WriteText(out, "keep me\n");
        WriteText(in, c.doc);
        int status = 0;
        std::string said = Run("--import-json " + in + " -o " + out, &status);
        if (c.said.empty())
        {
            EXPECT_EQ(status, 0) << said;
            continue;
        }
        EXPECT_EQ(status, 2) << c.doc;
        EXPECT_EQ(said, BIN + ": " + in + ": " + c.said + "\n");
        EXPECT_EQ(ReadFile(out), "keep me\n") << c.said;
    }
}

// The maps of a two-level set, exported into dir/maps; each case breaks a
// copy of them one way.
TEST_F(Interchange, BrokenMapsAreRefusedAndTheFileKept)
{
    int status = 0;
    WriteText(dir + "/in.json", JsonSet({0, 1}));
    ASSERT_EQ((Run("--import-json " + dir + "/in.json -o " + dir + "/src.lvl", &status), status),
              0);
    ASSERT_EQ((Run("--export-tmx " + dir + "/maps -l " + dir + "/src.lvl", &status), status), 0);
    const std::string map = ReadFile(dir + "/maps/level-00.tmx");
    const std::string fg = "name=\"Foreground\"";
    const std::string half = map.substr(0, map.size() / 2); // cut off in the middle
    struct
    {
        std::string file; // the file broken, in the copy
        std::string text; // its new text; "" removes it
        std::string blamed;
        std::string said;
    } cases[] = {
        {"level-00.tmx", Replace(map, fg, "\n1,", "\n999,"), "level-00.tmx",
         "layer Foreground, cell (0, 0): tile 999 is no element tile of the tileset"},
        {"level-00.tmx", Replace(map, fg, "\n1,", "\n16,"), "level-00.tmx",
         "layer Foreground, cell (0, 0): tile 16 is no element tile of the tileset"},
        {"level-00.tmx", Replace(map, "name=\"Messages\"", "\n0,", "\n1,"), "level-00.tmx",
         "layer Messages, cell (0, 0): tile 1 is no digit tile of the tileset"},
        {"level-00.tmx", Replace(map, "<map", "width=\"20\"", "width=\"21\""), "level-00.tmx",
         "a map of 21x20 tiles of 20x20 pixels; a level is an orthogonal map of 20x20 tiles of "
         "20x20 pixels"},
        {"level-00.tmx", Replace(map, "<map", "orthogonal", "isometric"), "level-00.tmx",
         "a map of 20x20 tiles of 20x20 pixels; a level is an orthogonal map of 20x20 tiles of "
         "20x20 pixels"},
        {"level-00.tmx", Replace(map, "<layer", "name=\"Effectors\"", "name=\"Effects\""),
         "level-00.tmx", "no tile layer \"Effectors\""},
        {"level-00.tmx", Replace(map, fg, "\n1,", "\n"), "level-00.tmx",
         "layer Foreground holds 399 tiles, not 400"},
        {"level-00.tmx", Replace(map, fg, "csv", "xml"), "level-00.tmx",
         "layer Foreground: encoding \"xml\" is not csv or base64"},
        {"level-00.tmx",
         Replace(map, "message0", "value=\"\"", "value=\"" + std::string(51, 'm') + "\""),
         "level-00.tmx", "message 0 longer than 50 characters, the most the level file holds"},
        {"level-00.tmx", Replace(map, "\"time\"", "value=\"150\"", "value=\"soon\""),
         "level-00.tmx", "property time \"soon\" is not a whole number"},
        {"level-00.tmx", half, "level-00.tmx",
         "not a map: Start-end tags mismatch at line " +
             std::to_string(1 + std::count(half.begin(), half.end(), '\n'))},
        {"level-100.tmx", map, "level-100.tmx", "slot 100 outside 0-99"},
        {"level-x.tmx", map, "level-x.tmx", "the name holds no level number"},
        {"level-1.tmx", map, "level-1.tmx", "a second map for level 1"},
        {"ostrel.tsx", "", "ostrel.tsx", "cannot be read: No such file or directory"},
    };
    const std::string out = dir + "/out.lvl";
    for (const auto &c : cases)
    {
        RunShell("rm -rf '" + dir + "/copy' && cp -r '" + dir + "/maps' '" + dir + "/copy'",
                 &status);
        if (c.text.empty())
        {
            unlink((dir + "/copy/" + c.file).c_str());
        }
        else
        {
            WriteText(dir + "/copy/" + c.file, c.text);
        }
        WriteText(out, "keep me\n");
        std::string said = Run("--import-tmx " + dir + "/copy -o " + out, &status);
        EXPECT_EQ(status, 2) << c.said;
        EXPECT_EQ(said, BIN + ": " + dir + "/copy/" + c.blamed + ": " + c.said + "\n");
        EXPECT_EQ(ReadFile(out), "keep me\n") << c.said;
    }
    // A folder that holds no maps and is no export is the wrong folder.
    std::string said = Run("--import-tmx " + dir + "/maps/.. -o " + out, &status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(said, BIN + ": " + dir + "/maps/..: holds no level-NN.tmx maps\n");
}

/*==== The command line ====*/

// "-" is standard input and output: a script's pipe carries the set.
TEST_F(Interchange, StandardStreamsCarryTheSet)
{
    const std::string set = std::string(DATA_DIR) + "/tavrik.lvl";
    const std::string want = Saved(set);
    int status = 0;
    std::string said =
        Run("--export-json -l " + set + " | '" + BIN + "' --import-json - -o " + dir + "/piped.lvl",
            &status);
    ASSERT_EQ(status, 0) << said;
    EXPECT_EQ(ReadFile(dir + "/piped.lvl"), want);
    std::string text = Run("--export-json -l " + set + " -o -", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, Run("--export-json -l " + set, &status));
    EXPECT_EQ(text.compare(0, 2, "{\n"), 0) << text.substr(0, 80);
}

TEST_F(Interchange, OptionsThatDoNotFitAreRefused)
{
    struct
    {
        std::string args;
        std::string said;
    } cases[] = {
        {"--export-tmx", "--export-tmx needs a folder name"},
        {"--import-tmx", "--import-tmx needs a folder name"},
        {"--import-json", "--import-json needs a file name"},
        {"--import-tmx " + dir, "--import-tmx needs -o <file>"},
        {"--import-json - -o -", "--import-json writes a level file, not standard output"},
        {"--export-tmx " + dir + " -o x.lvl",
         "--export-tmx writes into its folder and takes no -o"},
        {"--export-json --level 3", "--level, --shades and --scale go with --render <file>"},
        {"--export-json --scale 2", "--level, --shades and --scale go with --render <file>"},
        {"--render x.lvl --export-json", "--render and --export-json do not go together"},
        {"--import-json - --check x.lvl", "--import-json and --check do not go together"},
    };
    for (const auto &c : cases)
    {
        int status = 0;
        std::string said = Run(c.args, &status);
        EXPECT_EQ(status, 2) << c.args;
        EXPECT_EQ(said, BIN + ": " + c.said + "\n") << c.args;
    }
}

/*==== Sets with gaps, tilesets in another order ====*/

// Slots a document leaves out below its last level are written as the
// blank levels the editor makes of them, and travel on as any level.
TEST_F(Interchange, GapsComeBackAsTheBlankLevelsSaveWrites)
{
    WriteText(dir + "/gaps.json", JsonSet({7, 0, 3}));
    int status = 0;
    std::string said = Run("--import-json " + dir + "/gaps.json -o " + dir + "/gaps.lvl", &status);
    ASSERT_EQ(status, 0) << said;
    ASSERT_TRUE(OpenSet((dir + "/gaps.lvl").c_str()));
    EXPECT_EQ(LastWrittenLevel(), 7);
    EXPECT_STREQ(Lvl[1].Name, "Level 1 entered.");
    EXPECT_STREQ(Lvl[3].Name, "L");
    ExpectRoundTrip(dir + "/gaps.lvl");
}

// Tiles are known by their properties: a tileset whose first tiles Tiled
// put in another order, the maps' tiles renumbered with them, reads the same.
TEST_F(Interchange, ATilesetInAnotherOrderStillReads)
{
    const std::string set = std::string(DATA_DIR) + "/tavrik.lvl";
    const std::string want = Saved(set);
    int status = 0;
    ASSERT_EQ((Run("--export-tmx " + dir + "/maps -l " + set, &status), status), 0);
    // Tile ids 0 and 1 change places in the tileset, gids 1 and 2 in the maps.
    std::string tsx = ReadFile(dir + "/maps/ostrel.tsx");
    size_t a = tsx.find("<tile id=\"0\"");
    size_t b = tsx.find("<tile id=\"1\"");
    size_t c = tsx.find("<tile id=\"2\"");
    ASSERT_TRUE(a < b && b < c && c != std::string::npos);
    std::string first = tsx.substr(a, b - a), second = tsx.substr(b, c - b);
    first.replace(10, 1, "1");
    second.replace(10, 1, "0");
    WriteText(dir + "/maps/ostrel.tsx", tsx.substr(0, a) + second + first + tsx.substr(c));
    for (const std::string &name : Entries(dir + "/maps"))
    {
        if (name.compare(0, 6, "level-") != 0)
        {
            continue;
        }
        std::string map = ReadFile(dir + "/maps/" + name), renumbered;
        for (size_t k = 0; k < map.size(); k++)
        {
            int gid = (map[k] == '1' || map[k] == '2') &&
                              (k == 0 || map[k - 1] == ',' || map[k - 1] == '\n') &&
                              k + 1 < map.size() && (map[k + 1] == ',' || map[k + 1] == '\n')
                          ? map[k] - '0'
                          : 0;
            renumbered += gid ? (char)('0' + 3 - gid) : map[k];
        }
        WriteText(dir + "/maps/" + name, renumbered);
    }
    std::string said = Run("--import-tmx " + dir + "/maps -o " + dir + "/back.lvl", &status);
    ASSERT_EQ(status, 0) << said;
    EXPECT_EQ(ReadFile(dir + "/back.lvl"), want);
}
