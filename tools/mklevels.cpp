// Builds the sample levels shipped in data/tavrik.lvl and writes them with
// the editor's own writer, so the file is exactly what the editor saves.
//
// Usage: mklevels <file>
// Each level is drawn as a 20 by 20 map, one character a cell: the element
// codes themselves (foreground X x c o O B, background * + % & @ # T), a
// blank for an empty cell, or a digit for an empty cell that shows the
// message of that number. A few cells hold a foreground element on a
// background element; they are listed beside the map.
#include "level/levelfile.h"
#include "level/records.h"

namespace
{

// One cell where the map's single character is not enough, because the map gives a cell either a
// foreground or a background element. The map keeps the foreground code and this entry supplies
// what lies beneath it. In "Ice rink", {9, 15, '#'} puts '#' below the 'c' at column 9 of row 15.
struct Under
{
    // Column and row, both counted from 0 at the top-left character of the map. They index the
    // record's cells directly, so x must stay below BOARD_W and y below BOARD_H.
    int x, y;
    // Zero marks an unused entry: the slots a sample leaves out of its list are zero-filled, and
    // BuildLevel skips them.
    char code; // background element under the foreground one of the map
};

// A message text with the number it is stored under. The number is explicit, so a sample may leave
// gaps: "Grand tour" lists 0 to 3 and then 9.
struct Message
{
    // Indexes the record's messages, and is the digit that map cells use to refer to this text.
    // The position in the sample's list plays no part.
    int id;
    // Null in the entries a sample leaves out, which is how BuildLevel tells them from real
    // messages.
    const char *text;
};

// The source form of one level, which BuildLevel turns into a level record. The samples are
// initialized by position, so a field added or moved here needs the same change in each entry of
// SAMPLES.
struct Sample
{
    const char *name;
    const char *password;
    int deadline;
    const char *background; // a name from data/bgimages.txt, or empty for none
    // One string per row, top to bottom. A sample with too few rows still compiles and leaves null
    // pointers at the end, which BuildLevel rejects.
    const char *map[BOARD_H];
    Under under[4];
    Message messages[MSG_COUNT];
};

// One row of a map per line, so the maps read as they look.
// clang-format off
const Sample SAMPLES[] = {
    {
        "First steps",
        "",
        0,
        "",
        {
            "XXXXXXXXXXXXXXXXXXXX",
            "X*0     X          X",
            "X       X    c     X",
            "X   c   X          X",
            "X       X     XXXXXX",
            "XXXX  XXX     X    X",
            "X        1    X  + X",
            "X    c        X    X",
            "X       XXXXXXX    X",
            "X  XXX  X          X",
            "X    X  X    c  2  X",
            "X c  X       XXXXXXX",
            "X    X             X",
            "XXX  XXXXXXX  c    X",
            "X          X       X",
            "X    c     X   XX  X",
            "X  XXXXXX  XXXXX   X",
            "X       X          X",
            "X   c   X     c    X",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        {},
        {
            {0, "Welcome! Walk to the exit in the far room."},
            {1, "Crates can be pushed, one at a time."},
            {2, "Almost there: the exit is just to the north."},
        },
    },
    {
        "Ice rink",
        "FROST",
        150,
        "img/bg/tiles.bmp",
        {
            "XXXXXXXXXXXXXXXXXXXX",
            "X* 0      x        X",
            "X  ###########     X",
            "X  ###x#######c#   X",
            "X  ###########     X",
            "X  #######x###  1  X",
            "X  ###########     X",
            "X  ##x######## xxx X",
            "X                  X",
            "XXXXXXXXX  XXXXXXXXX",
            "X      ##  ##     +X",
            "X  ############ XXXX",
            "X  #x##########    X",
            "X  ###########x#   X",
            "X  ########x####   X",
            "X  ######c######   X",
            "X  ###########   x X",
            "X  x  2            X",
            "X         ####     X",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        {{9, 15, '#'}, {14, 3, '#'}},
        {
            {0, "Ice! Once you slide, you only stop at something."},
            {1, "Tiny walls are good for stopping on ice."},
            {2, "A crate on ice slides just as far as you do."},
        },
    },
    {
        "Powder keg",
        "BOOM",
        240,
        "img/bg/plate.bmp",
        {
            "XXXXXXXXXXXXXXXXXXXX",
            "X* 0 X       @@@   X",
            "X    X  o    @@@   X",
            "X    X     &&&&&   X",
            "X  o x  &&&&&&&&   X",
            "X    X  &&&O&&&&   X",
            "XXx XX  &&&&&&&&   X",
            "X       &&&&&&&& 1 X",
            "X             o    X",
            "X  XXXXXXXXXXXXXX  X",
            "X  X@@@@@@@@@@@@X  X",
            "X  X@  o    o  @X  X",
            "X  X@    2     @X  X",
            "X  X@@@@@  @@@@@X  X",
            "X  XXXXXx  XXXXXX  X",
            "X                  X",
            "X   O    3  XXxXXXXX",
            "X           X     +X",
            "X    o      X      X",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        {{11, 5, '&'}, {7, 11, '@'}},
        {
            {0, "Barrels burn, HiExplosives blow walls apart."},
            {1, "Keep fire away from the flamable floor."},
            {2, "Hot plates: do not stand still on them."},
            {3, "The tiny wall gives way to a good blast."},
        },
    },
    {
        "Sticky floor",
        "TAR",
        300,
        "img/bg/earth.bmp",
        {
            "XXXXXXXXXXXXXXXXXXXX",
            "X*0  %%%%      B   X",
            "X    %%%%          X",
            "XXXX %%%% XXXXXXX  X",
            "X    %%%% X     X  X",
            "X  c %%%% X  B  X  X",
            "X    %%%% X     X  X",
            "X    %%%% XXX XXX  X",
            "X     1            X",
            "XXXXXXXXXX  XXXXXXXX",
            "X   %%%%%%B %%%%%  X",
            "X   %%%%%%  %%%%%  X",
            "X c %%%%%%  %%%%%  X",
            "X   %%2%%%  %%%%%  X",
            "X   %%%%%%  %%%%%  X",
            "X   XXXXXXXXXXXX   X",
            "X   X    B     X   X",
            "X   X  c    c  X   X",
            "X        %%%%  X  +X",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        {{10, 10, '%'}},
        {
            {0, "Tar slows you down. Mind the BEMs!"},
            {1, "A BEM walks where it likes. Block it with crates."},
            {2, "Through the tar is the short way."},
        },
    },
    {
        "Jump gates",
        "WARP",
        360,
        "",
        {
            "XXXXXXXXXXXXXXXXXXXX",
            "X*  0   X     x    X",
            "X       X  c       X",
            "X   c   X     XXXX X",
            "X       X     X    X",
            "X     T X     X c  X",
            "XXXXXXXXX  1  X    X",
            "X       XXXXXXXXXXXX",
            "X  T    X          X",
            "X       X  x   x   X",
            "X   x   X     T    X",
            "X       X  x   x   X",
            "XXXXXXXXX          X",
            "X    2  XXXXXXX XXXX",
            "X T     X          X",
            "X   c   X  XXXXXX  X",
            "X       X  X  + X  X",
            "X       X  X    X  X",
            "X       X          X",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        {{16, 5, 'T'}},
        {
            {0, "Step on a teleport to come out at another one."},
            {1, "Each room has a way out. Look for it."},
            {2, "Push the crate off the gate before you jump."},
        },
    },
    {
        "Grand tour",
        "FINALE",
        900,
        "img/bg/stones.bmp",
        {
            "XXXXXXXXXXXXXXXXXXXX",
            "X*0  X   ######### X",
            "X    X   ####c####cX",
            "X  c X 1 ####x#### X",
            "X    X   ######### X",
            "XX XXX   XXXXXXXXxXX",
            "X     o  X  &&&&   X",
            "X  O     X  &&O&   X",
            "X        x  &&&&   X",
            "X  B     X     o   X",
            "XXXXXX XXX XXXXXX XX",
            "X%%%%%%  X  @@@@   X",
            "X%%c%%%  X  @  @ 2 X",
            "X%%%%%%  X  @@@@   X",
            "X%%%B%%  XXXXXXX xxX",
            "X        T   X     X",
            "XXXXXXXxXX   X  T  X",
            "X      9 X   X     X",
            "X    3   X   x   + X",
            "XXXXXXXXXXXXXXXXXXXX",
        },
        {{18, 2, '@'}, {3, 12, '%'}},
        {
            {0, "Everything you have met so far, all in one."},
            {1, "Ice to the east, tar to the south-west."},
            {2, "Blast the tiny walls, or take the gate."},
            {3, "Well done! Nearly home."},
            {9, "Secret: the crate on the hot plate hides nothing."},
        },
    },
};
// clang-format on

constexpr int SAMPLE_COUNT = sizeof SAMPLES / sizeof SAMPLES[0];

// Tests for a foreground code; case matters, since 'x' and 'X' are separate elements. strchr also
// finds the terminating zero, so a zero character would count as foreground. BuildLevel passes
// only characters from rows whose length it has checked, where none can occur.
int IsForeground(char c)
{
    return strchr("XxcoOB", c) != nullptr;
}

// The counterpart for background codes. The two sets share no character and hold no digit or
// blank, so the order of the tests in BuildLevel does not affect the result.
int IsBackground(char c)
{
    return strchr("*+%&@#T", c) != nullptr;
}

// Fills record index from its sample. Returns 0 when the map is malformed.
int BuildLevel(int index, const Sample *s)
{
    // The sample's position in SAMPLES is also its level index, so reordering the samples reorders
    // the levels.
    LvlRec *rec = &Lvl[index];
    // The reset comes before any field is filled. Blank cells and the unused layer of the other
    // cells are never written below, so they keep what it leaves there.
    ReaderReset(rec);
    rec->Defined = 1;
    if (!CopyText(rec->Name, sizeof rec->Name, s->name) ||
        !CopyText(rec->Password, sizeof rec->Password, s->password))
    {
        return 0;
    }
    rec->Deadline = s->deadline;
    if (!CopyText(rec->Background, sizeof rec->Background, s->background))
    {
        return 0;
    }
    for (int y = 0; y < BOARD_H; y++)
    {
        // Checked before any character of the row is read, so the loop below stays inside the
        // string. The null test must come first, as strlen needs a real string.
        if (!s->map[y] || strlen(s->map[y]) != (size_t)BOARD_W)
        {
            fprintf(stderr, "%s: row %d is not %d cells wide\n", s->name, y, BOARD_W);
            return 0;
        }
        for (int x = 0; x < BOARD_W; x++)
        {
            char c = s->map[y][x];
            // The record is indexed column first, the map row first.
            LvlCell *cell = &rec->Cells[x][y];
            if (IsForeground(c))
            {
                cell->FgType = c;
                // The sprite number is the element code itself, so 'c' gives 99. The cast keeps it
                // an unsigned byte.
                cell->FgSprite = (uint8_t)c;
            }
            else if (IsBackground(c))
            {
                cell->BgType = c;
                cell->BgSprite = (uint8_t)c;
            }
            else if (c >= '0' && c <= '9')
            {
                // The digit's value is the message number: '2' is 50 and '0' is 48, giving 2.
                // Nothing here checks that the sample has a text for that number.
                cell->MsgId = (int8_t)(c - '0');
            }
            else if (c != ' ')
            {
                fprintf(stderr, "%s: unknown cell '%c'\n", s->name, c);
                return 0;
            }
        }
    }
    // Runs after the map pass and touches only the background layer, so the foreground element set
    // from the map stays. The crate at column 9, row 15 of "Ice rink" ends up with FgType 'c' and
    // BgType '#'.
    for (const Under &u : s->under)
    {
        if (u.code)
        {
            rec->Cells[u.x][u.y].BgType = u.code;
            rec->Cells[u.x][u.y].BgSprite = (uint8_t)u.code;
        }
    }
    for (const Message &m : s->messages)
    {
        // The null test comes first, because unused entries also carry id 0 and would otherwise be
        // aimed at message 0. The size passed is that of a single message's buffer.
        if (m.text && !CopyText(rec->Msg[m.id], sizeof rec->Msg[m.id], m.text))
        {
            fprintf(stderr, "%s: message %d is too long\n", s->name, m.id);
            return 0;
        }
    }
    return 1;
}

} // namespace

// Builds all the samples in memory, then writes them in one go. The exit code is 2 for wrong
// usage, 1 when a sample or the write fails, and 0 on success.
int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    for (int i = 0; i < SAMPLE_COUNT; i++)
    {
        // The first bad sample ends the run before Save is reached, so an existing output file is
        // left as it was.
        if (!BuildLevel(i, &SAMPLES[i]))
        {
            return 1;
        }
    }
    // Save gets only the path; the levels reach it through the shared Lvl records that BuildLevel
    // has filled.
    if (!Save(argv[1]))
    {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
