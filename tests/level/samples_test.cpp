// The sample levels shipped in data/tavrik.lvl: enough of them, each one a
// room with a start and a reachable exit, every element used somewhere, and
// the file exactly as the editor itself would save it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "level/history.h"
#include "level/levelfile.h"
#include "level/records.h"
#include "support/files.h"

namespace
{

const char *const DATA = FIXTURES "/../../data";
const char *const SAMPLES = FIXTURES "/../../data/tavrik.lvl";

// 1 when the exit can be reached from the start, walking around walls;
// anything else might be pushed, blown up or crossed, and teleports lead
// to one another.
int ExitReachable(const LvlRec &rec)
{
    bool seen[BOARD_W][BOARD_H] = {};
    std::vector<std::pair<int, int>> todo, gates;
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            if (rec.Cells[x][y].BgSprite == '*')
            {
                todo.push_back({x, y});
                seen[x][y] = true;
            }
            if (rec.Cells[x][y].BgSprite == 'T')
            {
                gates.push_back({x, y});
            }
        }
    }
    while (!todo.empty())
    {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (rec.Cells[x][y].BgSprite == '+')
        {
            return 1;
        }
        std::vector<std::pair<int, int>> next = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        if (rec.Cells[x][y].BgSprite == 'T')
        {
            next.insert(next.end(), gates.begin(), gates.end());
        }
        for (auto [nx, ny] : next)
        {
            if (nx >= 0 && ny >= 0 && nx < BOARD_W && ny < BOARD_H && !seen[nx][ny] &&
                rec.Cells[nx][ny].FgSprite != 'X')
            {
                seen[nx][ny] = true;
                todo.push_back({nx, ny});
            }
        }
    }
    return 0;
}

} // namespace

TEST(Samples, EveryLevelIsARealPuzzle)
{
    memset(Lvl, 0, sizeof Lvl);
    ASSERT_EQ(OpenSet(SAMPLES), 1);
    int count = 0;
    while (count < LEVEL_COUNT && Lvl[count].Defined)
    {
        count++;
    }
    EXPECT_GE(count, 6);
    std::set<char> used;
    for (int i = 0; i < count; i++)
    {
        const LvlRec &rec = Lvl[i];
        SCOPED_TRACE(rec.Name);
        EXPECT_NE(rec.Name[0], '\0');
        int starts = 0, exits = 0;
        for (int x = 0; x < BOARD_W; x++)
        {
            for (int y = 0; y < BOARD_H; y++)
            {
                const LvlCell &c = rec.Cells[x][y];
                starts += c.BgSprite == '*';
                exits += c.BgSprite == '+';
                used.insert((char)c.FgSprite);
                used.insert((char)c.BgSprite);
                // Cells show only messages the level has.
                if (c.MsgId >= 0)
                {
                    EXPECT_NE(rec.Msg[c.MsgId][0], '\0') << "cell " << x << "," << y;
                }
                // A room closed by walls.
                if (x == 0 || y == 0 || x == BOARD_W - 1 || y == BOARD_H - 1)
                {
                    EXPECT_EQ(c.FgSprite, 'X') << "cell " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(starts, 1);
        EXPECT_GE(exits, 1);
        EXPECT_TRUE(ExitReachable(rec));
        // A background is named as the data folder holds it.
        if (rec.Background[0])
        {
            std::string image = std::string(DATA) + "/" + rec.Background;
            EXPECT_EQ(access(image.c_str(), R_OK), 0) << image;
        }
    }
    for (char code : std::string("XxcoOB*+%&@#T"))
    {
        EXPECT_TRUE(used.count(code)) << "element " << code << " is in no sample level";
    }
    // Names, passwords, time limits and messages appear among them.
    int passwords = 0, deadlines = 0, messages = 0;
    for (int i = 0; i < count; i++)
    {
        passwords += Lvl[i].Password[0] != '\0';
        deadlines += Lvl[i].Deadline != 0;
        messages += Lvl[i].Msg[0][0] != '\0';
    }
    EXPECT_GT(passwords, 0);
    EXPECT_GT(deadlines, 0);
    EXPECT_GT(messages, 0);
}

TEST(Samples, TheFileIsWhatTheEditorSaves)
{
    memset(Lvl, 0, sizeof Lvl);
    ASSERT_EQ(OpenSet(SAMPLES), 1);
    char path[] = "/tmp/ostrel-samples-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(Save(path), 1);
    std::string saved = ReadFile(path);
    unlink(path);
    EXPECT_EQ(saved, ReadFile(SAMPLES));
}
