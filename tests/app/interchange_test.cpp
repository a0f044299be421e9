// The set handed to Tiled and to scripts and taken back, run as users run
// the binary: every level file the reader takes comes back byte for byte
// as Save writes it, through the maps and through the JSON form, and
// every broken map or document is refused with one line and no write.
#include <gtest/gtest.h>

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
