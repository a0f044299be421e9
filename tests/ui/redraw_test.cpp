// The board redraws only what changed, and what it shows is still the
// whole redraw: random sequences of edits on random dense levels, at every
// shade setting, with the effector view turned on and off, and at scales 1
// to 3, each followed by DrawGame and checked byte for byte against the
// board drawn from scratch with every layer in turn straight onto a picture
// of its own. At scales above 1 the window is
// checked too: every pixel of the board is its picture pixel enlarged, so a
// rectangle drawn but not pushed shows.
#include <SDL_gfxPrimitives.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "level/history.h"
#include "render/fixture.h"
#include "support/support.h"
#include "ui/ui.h"

namespace
{

constexpr int LEVELS = 3; // the sequences move between these

// The backgrounds: none, an opaque image, a see-through one, a missing file.
const char *const BACKGROUNDS[] = {"", "img/bg/stones.bmp", FIXTURES "/render/half-green.png",
                                   "img/bg/no-such-image.bmp"};

// What a cell may hold: blank, every element that has an image, and codes
// without one.
const Uint8 CODES[] = {' ', '*', '+', '%', '#', '&', '@', 'T', 'X', 'x', 'c', 'o',
                       'O', 1,   2,   3,   4,   5,   6,   7,   8,   'B', 'q', 200};

unsigned Seed = 1;

int Pick(int n)
{
    return (int)(rand_r(&Seed) % (unsigned)n);
}

Uint8 AnyCode()
{
    return CODES[Pick((int)(sizeof CODES))];
}

void RandomCell(LvlCell *c)
{
    BlankCell(c);
    c->FgSprite = AnyCode();
    c->FgType = (char)c->FgSprite;
    c->BgSprite = AnyCode();
    c->BgType = (char)c->BgSprite;
    if (Pick(6) == 0)
    {
        c->OffX = (int8_t)(Pick(31) - 15);
        c->OffY = (int8_t)(Pick(31) - 15);
    }
    c->MsgId = (int8_t)(Pick(5) == 0 ? Pick(MSG_COUNT) : -1);
    c->Effector = (int8_t)(Pick(5) == 0 ? Pick(11) - 1 : 0);
}

// A dense level: every cell filled, some moved, some labelled.
void RandomLevel(LvlRec *rec)
{
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            RandomCell(&rec->Cells[x][y]);
        }
    }
    CopyText(rec->Background, sizeof rec->Background, BACKGROUNDS[Pick(4)]);
    rec->Deadline = Pick(3) == 0 ? 0 : Pick(1000);
    rec->Defined = 1;
}

/*==== The whole redraw, from scratch, every layer straight onto a picture ====*/

// The library encodes a keyed picture as runs at its first blit and keeps
// only the runs from then on, which the board's own blits cannot read: they
// leave such a picture to the library. So that the board keeps drawing
// every picture by hand, as in the editor, the whole redraw blits a twin of
// each, made once for each load of the sprites.
SDL_Surface *Twin(SDL_Surface *image)
{
    // Kept past the end, so that the twins are still held when the leak
    // check looks.
    static auto *twins = new std::map<SDL_Surface *, SDL_Surface *>;
    static int loads = -1;
    if (loads != SpriteLoads)
    {
        for (auto &kept : *twins)
        {
            SDL_FreeSurface(kept.second);
        }
        twins->clear();
        loads = SpriteLoads;
    }
    SDL_Surface *&twin = (*twins)[image];
    if (!twin)
    {
        twin = SDL_ConvertSurface(image, image->format, image->flags);
    }
    return twin;
}

// The library's own blit of the whole image at (x, y), of its twin when the
// image is a sprite.
void Blit(SDL_Surface *image, SDL_Surface *to, int x, int y)
{
    if (image)
    {
        SDL_Rect at = {(Sint16)x, (Sint16)y, 0, 0};
        SDL_BlitSurface(image == Sh || image == Lvl[Level].BgSurf ? image : Twin(image), nullptr,
                        to, &at);
    }
}

void Digit(SDL_Surface *to, unsigned d, int x, int y)
{
    if (d < 10)
    {
        R_Blit(SNumbers, to, (int)(11 * d), 0, 11, 15, x, y);
    }
}

// Every layer in turn onto `to` (the screen's size and format), with the
// library's own blits, then the overlay.
void WholeRedraw(SDL_Surface *to)
{
    const LvlRec *rec = &Lvl[Level];
    SDL_Rect at = {0, 0, 0, 0};
    SDL_BlitSurface(rec->BgSurf, nullptr, to, &at);
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            const LvlCell &c = rec->Cells[x][y];
            Blit(Spr[c.BgSprite].Img, to, 20 * x + c.OffX, 20 * y + c.OffY);
        }
    }
    if (Shades != 0 && Sh)
    {
        boxRGBA(Sh, 0, 0, 399, 14, 0, 0, 0, 255);
        boxRGBA(Sh, 0, 15, 14, 399, 0, 0, 0, 255);
        boxRGBA(Sh, 15, 15, 399, 399, 255, 0, 255, 255);
        for (int x = 0; x < BOARD_W; x++)
        {
            for (int y = 0; y < BOARD_H; y++)
            {
                const LvlCell &c = rec->Cells[x][y];
                Blit(Spr[c.FgSprite].Shade, Sh, 20 * x + c.OffX, 20 * y + c.OffY);
            }
        }
        Blit(Sh, to, 0, 0);
    }
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            const LvlCell &c = rec->Cells[x][y];
            Blit(Spr[c.FgSprite].Img, to, 20 * x + c.OffX, 20 * y + c.OffY);
            if (c.MsgId >= 0)
            {
                char label[8];
                FormatText(label, sizeof label, "T%c", (char)(c.MsgId + 48));
                stringRGBA(to, (Sint16)(20 * x + 2), (Sint16)(20 * y + 6), label, 224, 224, 224,
                           150);
            }
        }
    }
    for (int x = 0; x < BOARD_W && ShowEffectors; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            if (rec->Cells[x][y].Effector != 0)
            {
                DrawEffectorMark(to, x, y, rec->Cells[x][y].Effector);
            }
        }
    }
    Blit(SLevel, to, 1, 384);
    Digit(to, (unsigned)(Level / 10), 15, 384);
    Digit(to, (unsigned)(Level % 10), 26, 384);
    if (rec->Deadline != 0)
    {
        Uint32 t = (Uint32)rec->Deadline;
        Blit(STime, to, 177, 383);
        Digit(to, t / 100, 191, 384);
        Digit(to, (t % 100) / 10, 202, 384);
        Digit(to, t % 10, 213, 384);
    }
    if (BoardOverlay)
    {
        // The overlay draws on `screen`: lend it the picture.
        SDL_Surface *shown = screen;
        screen = to;
        BoardOverlay();
        screen = shown;
    }
}

// The first board row where the screen differs from the whole redraw, in
// the picture or, enlarged, in the window; "" when there is none.
std::string FirstDifference(SDL_Surface *whole)
{
    int bytes = screen->format->BytesPerPixel;
    int row = BOARD_PIXELS * bytes;
    static Uint8 wide[BOARD_PIXELS * MAX_SCALE * 4];
    SDL_LockSurface(screen);
    SDL_LockSurface(WindowSurface);
    std::string where;
    for (int y = 0; y < BOARD_PIXELS && where.empty(); y++)
    {
        const Uint8 *a = (const Uint8 *)screen->pixels + y * screen->pitch;
        const Uint8 *b = (const Uint8 *)whole->pixels + y * whole->pitch;
        if (memcmp(a, b, (size_t)row) != 0)
        {
            where = "picture row " + std::to_string(y);
        }
        if (screen == WindowSurface || !where.empty())
        {
            continue;
        }
        for (int x = 0; x < BOARD_PIXELS * Scale; x++)
        {
            memcpy(wide + x * bytes, a + (x / Scale) * bytes, (size_t)bytes);
        }
        for (int k = 0; k < Scale; k++)
        {
            const Uint8 *w = (const Uint8 *)WindowSurface->pixels +
                             (PictureY + y * Scale + k) * WindowSurface->pitch + PictureX * bytes;
            if (memcmp(w, wide, (size_t)(row * Scale)) != 0)
            {
                where = "window at picture row " + std::to_string(y);
            }
        }
    }
    SDL_UnlockSurface(WindowSurface);
    SDL_UnlockSurface(screen);
    return where;
}

/*==== The edits ====*/

MenuItem Item()
{
    MenuItem m;
    memset(&m, 0, sizeof m);
    m.Sprite = AnyCode();
    m.Type = (char)m.Sprite;
    return m;
}

void Bracketed(void (*edit)())
{
    BeginChange(Level);
    edit();
    EndChange();
}

// The pointer to a pixel of the picture, through the filter.
void PointerAt(int x, int y)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = (Uint16)(PictureX + x * Scale);
    e.motion.y = (Uint16)(PictureY + y * Scale);
    E_FILTER(&e);
}

const char *const EDIT_NAMES[] = {"paint",      "stroke",    "rectangle", "flood",
                                  "stamp",      "undo/redo", "message",   "background",
                                  "level",      "preview",   "dialog",    "offset",
                                  "time limit", "outline",   "effector",  "effector view"};
constexpr int EDIT_KINDS = (int)(sizeof EDIT_NAMES / sizeof EDIT_NAMES[0]);

// A stroke: a line of neighbouring cells, one redraw after each.
void Stroke(SDL_Surface *whole, std::string *fault)
{
    int x = Pick(BOARD_W), y = Pick(BOARD_H), n = 2 + Pick(7);
    MenuItem fg = Item(), bg = Item();
    BeginChange(Level);
    for (int i = 0; i < n && fault->empty(); i++)
    {
        PaintCell(&Lvl[Level].Cells[x][y], &fg, &bg);
        DrawGame();
        WholeRedraw(whole);
        *fault = FirstDifference(whole);
        x = ClampCell(x + Pick(3) - 1);
        y = ClampCell(y + Pick(3) - 1);
    }
    EndChange();
}

void OneEdit(int kind)
{
    static MenuItem fg, bg;
    static int x, y, x1, y1;
    fg = Item();
    bg = Item();
    x = Pick(BOARD_W);
    y = Pick(BOARD_H);
    x1 = Pick(BOARD_W);
    y1 = Pick(BOARD_H);
    switch (kind)
    {
    case 0:
        Bracketed([] { PaintCell(&Lvl[Level].Cells[x][y], &fg, &bg); });
        break;
    case 2:
        Bracketed([] { FillRect(x, y, x1, y1, &fg, &bg); });
        break;
    case 3:
        Bracketed([] { FloodFill(x, y, &fg, &bg); });
        break;
    case 4:
        CaptureStamp(x, y, x1, y1);
        Bracketed([] { PaintStamp(Pick(BOARD_W), Pick(BOARD_H)); });
        break;
    case 5:
        UndoOrRedo(Pick(3) != 0);
        break;
    case 6:
        Bracketed([] { Lvl[Level].Cells[x][y].MsgId = (int8_t)(Pick(MSG_COUNT + 1) - 1); });
        break;
    case 7:
        Bracketed(
            [] {
                CopyText(Lvl[Level].Background, sizeof Lvl[Level].Background, BACKGROUNDS[Pick(4)]);
            });
        ComposeBackground(&Lvl[Level]);
        break;
    case 8:
        SetLevel(Pick(LEVELS));
        break;
    case 9:
        // The preview follows the pointer while a stamp is held.
        if (!StampHeld())
        {
            CaptureStamp(x, y, x1, y1);
        }
        BoardOverlay = Pick(4) == 0 ? nullptr : DrawStampPreview;
        PointerAt(Pick(BOARD_PIXELS), Pick(BOARD_PIXELS));
        break;
    case 10:
        // A dialog drawn over the board, pushed (or only marked, as a screen
        // that redraws the board before any push does), gone at the redraw.
        boxRGBA(screen, (Sint16)(20 * x), (Sint16)(20 * y), (Sint16)(20 * x1), (Sint16)(20 * y1),
                10, 200, 30, 255);
        if (Pick(2) == 0)
        {
            PushPicture(20 * std::min(x, x1), 20 * std::min(y, y1), 20 * std::abs(x1 - x) + 1,
                        20 * std::abs(y1 - y) + 1);
        }
        else
        {
            MarkBoardForeign(20 * std::min(x, x1), 20 * std::min(y, y1), 20 * std::abs(x1 - x) + 1,
                             20 * std::abs(y1 - y) + 1);
        }
        break;
    case 11:
        Bracketed(
            []
            {
                Lvl[Level].Cells[x][y].OffX = (int8_t)(Pick(41) - 20);
                Lvl[Level].Cells[x][y].OffY = (int8_t)(Pick(41) - 20);
            });
        break;
    case 12:
        Bracketed([] { Lvl[Level].Deadline = Pick(1000); });
        break;
    case 13:
        // The rectangle being dragged: outlined and pushed after the board.
        DrawCellOutline(x, y, x1, y1);
        PushPicture(0, 0, BOARD_PIXELS, BOARD_PIXELS);
        break;
    case 14:
        Bracketed([] { Lvl[Level].Cells[x][y].Effector = (int8_t)(Pick(11) - 1); });
        break;
    case 15:
        ShowEffectors = !ShowEffectors;
        break;
    }
}

class Redraw : public ::testing::TestWithParam<int>
{
  protected:
    void TearDown() override
    {
        BoardOverlay = nullptr;
        ShowEffectors = 0;
        ResetStamps();
        ResetEditorState();
        Scale = 1;
        OpenTestScreen();
    }
};

TEST_P(Redraw, EveryStepShowsTheWholeRedraw)
{
    Scale = GetParam();
    OpenTestScreen();
    ResetEditorState();
    LoadArtOnce();
    ResetStamps();
    ResetEditTools();
    const SDL_PixelFormat *f = screen->format;
    SDL_Surface *whole = SDL_CreateRGBSurface(SDL_SWSURFACE, WIDTH, HEIGHT, f->BitsPerPixel,
                                              f->Rmask, f->Gmask, f->Bmask, f->Amask);
    ASSERT_TRUE(whole);
    Seed = (unsigned)(1000 * GetParam());
    for (Uint8 shades : {128, 255, 0})
    {
        UseShades(shades);
        for (int s = 0; s < 100; s++)
        {
            ClearHistory();
            for (int i = 0; i < LEVELS; i++)
            {
                RandomLevel(&Lvl[i]);
                RecordLevel(i);
            }
            SetLevel(Pick(LEVELS));
            DrawGame();
            int steps = 3 + Pick(8);
            for (int step = 0; step < steps; step++)
            {
                int kind = Pick(EDIT_KINDS);
                std::string fault;
                if (kind == 1)
                {
                    Stroke(whole, &fault);
                }
                else
                {
                    OneEdit(kind);
                    DrawGame();
                    WholeRedraw(whole);
                    fault = FirstDifference(whole);
                }
                ASSERT_EQ(fault, "") << "shades " << (int)shades << ", sequence " << s << ", step "
                                     << step << ": " << EDIT_NAMES[kind];
            }
            BoardOverlay = nullptr;
            ResetStamps();
        }
    }
    ShowEffectors = 0;
    SDL_FreeSurface(whole);
}

INSTANTIATE_TEST_SUITE_P(Scales, Redraw, ::testing::Values(1, 2, 3));

} // namespace

// What draws over the board says so, by a push or a mark, and the next
// redraw draws over it; a drawing that says nothing would stay on the
// screen, and the check of the tests stops the redraw that would leave it.
TEST_F(Redraw, ADrawingOverTheBoardThatNothingMarkedStopsTheCheckedRedraw)
{
    OpenTestScreen();
    ResetEditorState();
    LoadArtOnce();
    RandomLevel(&Lvl[0]);
    RecordLevel(0);
    SetLevel(0);
    DrawGame();
    const SDL_PixelFormat *f = screen->format;
    SDL_Surface *whole = SDL_CreateRGBSurface(SDL_SWSURFACE, WIDTH, HEIGHT, f->BitsPerPixel,
                                              f->Rmask, f->Gmask, f->Bmask, f->Amask);
    ASSERT_TRUE(whole);
    boxRGBA(screen, 45, 50, 64, 69, 10, 200, 30, 255);
    EXPECT_DEATH(DrawGame(), "board pixel \\(45, 50\\) drawn over with neither a push nor a mark");
    PushPicture(40, 40, 40, 40);
    DrawGame();
    WholeRedraw(whole);
    EXPECT_EQ(FirstDifference(whole), "");
    boxRGBA(screen, 380, 0, 399, 399, 10, 200, 30, 255);
    MarkBoardForeign(380, 0, 20, 400);
    DrawGame();
    WholeRedraw(whole);
    EXPECT_EQ(FirstDifference(whole), "");
    SDL_FreeSurface(whole);
}
