// The maps as Tiled's own tools see them: its rasterizer draws each level
// as --render does, and maps Tiled itself wrote again (as TMX, as JSON,
// with the tileset embedded, with the layers compressed) read back into
// the very set. The tools come with the set-up script, so a machine without
// them fails here rather than skipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"
#include "support/files.h"
#include "support/support.h"

static const std::string BIN = OSTREL_BINARY;

class TiledTools : public ::testing::Test
{
  protected:
    std::string dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/ostrel-tiled-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        int status = 0;
        RunShell("command -v tiled && command -v tmxrasterizer", &status);
        ASSERT_EQ(status, 0) << "tiled and tmxrasterizer are missing: run tools/setup.sh";
    }

    void TearDown() override
    {
        int status;
        RunShell("rm -rf '" + dir + "'", &status);
    }

    // A command with the tools' display and settings kept in the scratch folder.
    std::string Run(const std::string &command, int *status)
    {
        return RunShell("cd '" DATA_DIR "' && HOME='" + dir + "' XDG_RUNTIME_DIR='" + dir +
                            "' QT_QPA_PLATFORM=offscreen " + command,
                        status);
    }

    std::string Ostrel(const std::string &args, int *status)
    {
        return Run("'" + BIN + "' " + args, status);
    }
};

/*==== Pixels ====*/

struct Rgba
{
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    const unsigned char *At(int x, int y) const
    {
        return &px[4 * ((size_t)y * w + x)];
    }
};

static int ReadRgba(const std::string &path, Rgba *pic)
{
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        return 0;
    }
    image.format = PNG_FORMAT_RGBA;
    pic->w = (int)image.width;
    pic->h = (int)image.height;
    pic->px.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pic->px.data(), 0, nullptr) != 0;
}

// Where the board draws the level number and the time: no layer of a map.
static int InStatus(int x, int y)
{
    return (y >= 383 && x < 40) || (y >= 382 && x >= 176 && x < 226);
}

// Three boards that use every element of both palettes, a pair no palette
// has, a picture that tiles evenly (stones) and one cut at the edges
// (tiles), and none at all; no message ids, whose labels Tiled cannot draw.
static void MakeBoards(const std::string &path)
{
    static const char CODES[] = " XxcoOB*+%#&@T";
    BeginImport();
    const char *backgrounds[] = {"img/bg/stones.bmp", "", "img/bg/tiles.bmp"};
    unsigned seed = 7;
    for (int l = 0; l < 3; l++)
    {
        LvlRec *rec = ImportLevel(l);
        CopyText(rec->Background, sizeof rec->Background, backgrounds[l]);
        rec->Deadline = l == 1 ? 0 : 150;
        for (int x = 0; x < BOARD_W; x++)
        {
            for (int y = 0; y < BOARD_H; y++)
            {
                LvlCell *c = &rec->Cells[x][y];
                seed = seed * 1103515245u + 12345u;
                // Foreground elements are CODES[1..6], background ones [7..13].
                char fg = seed % 3 == 0 ? CODES[1 + (seed >> 8) % 6] : ' ';
                char bg = (seed >> 16) % 8 == 0 ? ' ' : CODES[7 + (seed >> 16) % 7];
                c->FgType = c->FgSprite = fg;
                c->BgType = c->BgSprite = (x + y) % 3 == 0 ? ' ' : bg;
                c->Effector = (int8_t)((seed >> 4) % 10);
            }
        }
        rec->Cells[5][5].FgType = 'c'; // a crate's type drawn as an explosive
        rec->Cells[5][5].FgSprite = 'O';
    }
    ASSERT_EQ(Save(path.c_str()), 1);
}

TEST_F(TiledTools, RasterizerDrawsWhatRenderDraws)
{
    const std::string set = dir + "/boards.lvl";
    MakeBoards(set);
    int status = 0;
    std::string said = Ostrel("--export-tmx " + dir + "/maps -l " + set, &status);
    ASSERT_EQ(status, 0) << said;
    for (int l = 0; l < 3; l++)
    {
        SCOPED_TRACE("level " + std::to_string(l));
        std::string n = std::to_string(l);
        said = Run("tmxrasterizer " + dir + "/maps/level-0" + n + ".tmx " + dir + "/tiled.png",
                   &status);
        ASSERT_EQ(status, 0) << said;
        said =
            Ostrel("--render " + set + " --level " + n + " --shades none -o " + dir + "/render.png",
                   &status);
        ASSERT_EQ(status, 0) << said;
        Rgba tiled, render;
        ASSERT_TRUE(ReadRgba(dir + "/tiled.png", &tiled));
        ASSERT_TRUE(ReadRgba(dir + "/render.png", &render));
        ASSERT_EQ(tiled.w, 400);
        ASSERT_EQ(tiled.h, 400);
        ASSERT_TRUE(OpenSet(set.c_str()));
        int off = 0, rounded = 0; // pixels beyond that; pixels a blend's rounding moved
        for (int y = 0; y < 400; y++)
        {
            for (int x = 0; x < 400; x++)
            {
                const unsigned char *a = tiled.At(x, y);
                const unsigned char *b = render.At(x, y);
                int most = 0;
                for (int k = 0; k < 3; k++)
                {
                    most = std::max(most, abs(a[k] - b[k]));
                }
                const LvlCell &c = Lvl[l].Cells[x / 20][y / 20];
                // The board's blit and Tiled's painter round a blend of a
                // translucent element each their own way, by up to two
                // steps; everywhere else the pixels are the same.
                int blended = c.BgType != ' ';
                if (InStatus(x, y))
                {
                    continue;
                }
                off += a[3] != 255 || most > (blended ? 2 : 0);
                rounded += most > 0;
            }
        }
        EXPECT_EQ(off, 0) << rounded << " pixels differ in all";
    }
}

/*==== Maps written again by Tiled ====*/

static std::string Base64(const unsigned char *data, size_t len)
{
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t k = 0; k < len; k += 3)
    {
        unsigned v =
            data[k] << 16 | (k + 1 < len ? data[k + 1] << 8 : 0) | (k + 2 < len ? data[k + 2] : 0);
        out += DIGITS[v >> 18];
        out += DIGITS[(v >> 12) & 63];
        out += k + 1 < len ? DIGITS[(v >> 6) & 63] : '=';
        out += k + 2 < len ? DIGITS[v & 63] : '=';
    }
    return out;
}

// The layers of a map in another of the encodings Tiled writes:
// "base64", "zlib" or "gzip".
static std::string Reencode(const std::string &map, const std::string &how)
{
    std::string out = map;
    const std::string csv = "<data encoding=\"csv\">";
    for (size_t at = out.find(csv); at != std::string::npos; at = out.find(csv, at))
    {
        size_t end = out.find("</data>", at);
        std::string numbers = out.substr(at + csv.size(), end - at - csv.size());
        std::vector<unsigned char> bytes;
        for (char *p = &numbers[0]; *p;)
        {
            char *next = nullptr;
            unsigned long gid = strtoul(p, &next, 10);
            if (next == p)
            {
                p++;
                continue;
            }
            for (int b = 0; b < 4; b++)
            {
                bytes.push_back((unsigned char)(gid >> (8 * b)));
            }
            p = next;
        }
        std::vector<unsigned char> packed(compressBound(bytes.size()) + 32);
        size_t packedLen = packed.size();
        z_stream z;
        memset(&z, 0, sizeof z);
        if (how != "base64")
        {
            deflateInit2(&z, 9, Z_DEFLATED, how == "gzip" ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
            z.next_in = bytes.data();
            z.avail_in = (uInt)bytes.size();
            z.next_out = packed.data();
            z.avail_out = (uInt)packed.size();
            deflate(&z, Z_FINISH);
            packedLen = packed.size() - z.avail_out;
            deflateEnd(&z);
        }
        std::string data =
            how == "base64" ? Base64(bytes.data(), bytes.size()) : Base64(packed.data(), packedLen);
        std::string head = how == "base64"
                               ? "<data encoding=\"base64\">"
                               : "<data encoding=\"base64\" compression=\"" + how + "\">";
        out = out.substr(0, at) + head + "\n" + data + "\n" + out.substr(end);
        at += head.size();
    }
    return out;
}

TEST_F(TiledTools, MapsTiledWroteAgainComeBackAsTheSameSet)
{
    // The sample set, and one with texts Tiled cannot show, codes no
    // palette has, effectors of "-" and gaps in the tile ids.
    const std::string odd = dir + "/odd.lvl";
    FILE *f = fopen(odd.c_str(), "wb");
    ASSERT_TRUE(f);
    std::string row;
    for (int x = 0; x < BOARD_W; x++)
    {
        row += x % 4 == 0   ? ",c\x01+\xfe-7"
               : x % 4 == 1 ? ",XX%%3 "
                            : ",  #\x92\x3f"
                              "9";
    }
    fprintf(f, ">-----\nname=tab\there \xe9t\xe9 \xc3\xa9\npassword=pw\ndeadline=-5\n");
    for (int y = 0; y < BOARD_H; y++)
    {
        fprintf(f, "%s\n", row.c_str());
    }
    fprintf(f, "3=\x01 one \xff two\n>-\nname=second\n");
    fclose(f);
    const std::vector<std::string> sets = {std::string(DATA_DIR) + "/tavrik.lvl", odd};
    for (const std::string &set : sets)
    {
        SCOPED_TRACE(set);
        ASSERT_TRUE(OpenSet(set.c_str()));
        ASSERT_EQ(Save((dir + "/want.lvl").c_str()), 1);
        const std::string want = ReadFile(dir + "/want.lvl");
        int status = 0;
        RunShell("rm -rf '" + dir + "/maps'", &status);
        std::string said = Ostrel("--export-tmx " + dir + "/maps -l " + set, &status);
        ASSERT_EQ(status, 0) << said;
        // Each map written again by Tiled: as it is, in each encoding, as
        // JSON, and as JSON with the tileset inside.
        struct
        {
            const char *Folder;
            const char *Encoding; // "" for CSV as exported
            const char *Options;
            const char *Extension;
        } ways[] = {
            {"tmx", "", "", ".tmx"},      {"base64", "base64", "", ".tmx"},
            {"zlib", "zlib", "", ".tmx"}, {"gzip", "gzip", "", ".tmx"},
            {"json", "", "", ".json"},    {"embedded", "zlib", "--embed-tilesets", ".json"}};
        for (const auto &way : ways)
        {
            SCOPED_TRACE(way.Folder);
            std::string folder = dir + "/" + way.Folder;
            RunShell("rm -rf '" + folder + "' && mkdir '" + folder + "'", &status);
            for (const std::string &name : Entries(dir + "/maps"))
            {
                if (name.compare(0, 6, "level-") != 0)
                {
                    continue;
                }
                std::string source = dir + "/maps/" + name;
                if (way.Encoding[0])
                {
                    source = dir + "/maps/re-" + name;
                    std::string text = Reencode(ReadFile(dir + "/maps/" + name), way.Encoding);
                    FILE *m = fopen(source.c_str(), "wb");
                    fwrite(text.data(), 1, text.size(), m);
                    fclose(m);
                }
                std::string target = folder + "/" + name.substr(0, name.size() - 4) + way.Extension;
                said = Run(std::string("tiled --new-instance ") + way.Options + " --export-map " +
                               source + " " + target,
                           &status);
                ASSERT_EQ(status, 0) << said;
                // Tiled opens the map without a word of complaint.
                EXPECT_EQ(said, "") << name;
                unlink((dir + "/maps/re-" + name).c_str());
            }
            if (way.Encoding[0] && way.Extension[1] == 't')
            {
                std::string first = ReadFile(folder + "/level-00.tmx");
                EXPECT_NE(first.find(std::string("encoding=\"base64\"")), std::string::npos);
            }
            said = Ostrel("--import-tmx " + folder + " -o " + dir + "/back.lvl", &status);
            ASSERT_EQ(status, 0) << said;
            EXPECT_EQ(ReadFile(dir + "/back.lvl"), want);
        }
    }
}
