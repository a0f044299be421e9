// The board view: draws the current level into the board area from its
// record, layer by layer, with the shade layer and the status row.
#include <SDL_gfxPrimitives.h>

#include "platform/platform.h"
#include "render/render.h"

constexpr int BAND = 15;    // depth of the shade bands along the top and left edge
constexpr int DIGIT_W = 11; // one glyph of the digit strip
constexpr int DIGIT_H = 15;
constexpr int STATUS_Y = 384; // the digits lie over the lowest row of cells

/*==== Globals: set by the editing loop's v key, off at start ====*/

void (*BoardOverlay)() = nullptr;
int ShowEffectors = 0;

// The effector digits in 3x5 pixels, row by row from the top, the
// leftmost pixel in the highest of three bits; the last glyph is "-".
constexpr int EFFECTOR_GLYPH_ROWS = 5;
static const Uint8 EFFECTOR_GLYPHS[11][EFFECTOR_GLYPH_ROWS] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 7, 0, 0},
};
constexpr int EFFECTOR_MINUS = 10;

// One glyph of the digit strip. A value of 10 or more would start past the
// ten glyphs and copy nothing; it is skipped here, because a large enough
// value would wrap around in the 16-bit source position and cut a glyph.
static void DrawDigit(unsigned digit, int x, int y)
{
    if (digit >= 10)
    {
        return;
    }
    R_Blit(SNumbers, screen, (int)(DIGIT_W * digit), 0, DIGIT_W, DIGIT_H, x, y);
}

// Clears the shade layer to its key colour, leaving the black bands along
// its top and left edge, and paints the shades of the foreground elements.
static void DrawShades(const LvlRec *rec)
{
    boxRGBA(Sh, 0, 0, BOARD_PIXELS - 1, BAND - 1, 0, 0, 0, 255);
    boxRGBA(Sh, 0, BAND, BAND - 1, BOARD_PIXELS - 1, 0, 0, 0, 255);
    boxRGBA(Sh, BAND, BAND, BOARD_PIXELS - 1, BOARD_PIXELS - 1, 255, 0, 255, 255);
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            const LvlCell &c = rec->Cells[x][y];
            DrawSpr(Spr[c.FgSprite].Shade, Sh, CELL * x + c.OffX, CELL * y + c.OffY);
        }
    }
    DrawSpr(Sh, screen, 0, 0);
}

// The small digit of one cell's effector at the top right corner of the
// cell (x, y): a black box with the glyph inside it. The mark ignores the
// cell's offsets, as its label does, and stays inside the cell.
static void DrawEffectorMark(int x, int y, int effector)
{
    int glyph = effector >= 0 && effector <= 9 ? effector : EFFECTOR_MINUS;
    int left = CELL * x + EFFECTOR_MARK_X;
    int top = CELL * y;
    boxRGBA(screen, (Sint16)left, (Sint16)top, (Sint16)(left + EFFECTOR_MARK_W - 1),
            (Sint16)(top + EFFECTOR_MARK_H - 1), 0, 0, 0, 255);
    for (int row = 0; row < EFFECTOR_GLYPH_ROWS; row++)
    {
        for (int col = 0; col < 3; col++)
        {
            if (EFFECTOR_GLYPHS[glyph][row] & (4 >> col))
            {
                pixelRGBA(screen, (Sint16)(left + 1 + col), (Sint16)(top + 1 + row),
                          EFFECTOR_RGB[0], EFFECTOR_RGB[1], EFFECTOR_RGB[2], 255);
            }
        }
    }
}

// The effector view's marks, over every cell and its neighbours' sprites.
static void DrawEffectorMarks(const LvlRec *rec)
{
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            if (rec->Cells[x][y].Effector != 0)
            {
                DrawEffectorMark(x, y, rec->Cells[x][y].Effector);
            }
        }
    }
}

// Redraws the whole board of the current level from its record and pushes
// the board area; a current level outside the set draws nothing.
void DrawGame()
{
    if (!ValidLevel(Level) || !screen)
    {
        return;
    }
    const LvlRec *rec = &Lvl[Level];

    DrawSpr(rec->BgSurf, screen, 0, 0);

    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            const LvlCell &c = rec->Cells[x][y];
            DrawSpr(Spr[c.BgSprite].Img, screen, CELL * x + c.OffX, CELL * y + c.OffY);
        }
    }

    // A layer that could not be made is never touched.
    if (Shades != 0 && Sh)
    {
        DrawShades(rec);
    }

    // Each label goes on right after its own cell, so a later cell's
    // foreground image may cover it.
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            const LvlCell &c = rec->Cells[x][y];
            DrawSpr(Spr[c.FgSprite].Img, screen, CELL * x + c.OffX, CELL * y + c.OffY);
            if (c.MsgId >= 0)
            {
                char label[8];
                FormatText(label, sizeof label, "T%c", (char)(c.MsgId + 48));
                stringRGBA(screen, (Sint16)(CELL * x + 2), (Sint16)(CELL * y + 6), label, 224, 224,
                           224, 150);
            }
        }
    }

    if (ShowEffectors)
    {
        DrawEffectorMarks(rec);
    }

    DrawSpr(SLevel, screen, 1, STATUS_Y);
    DrawDigit((unsigned)(Level / 10), 15, STATUS_Y);
    DrawDigit((unsigned)(Level % 10), 26, STATUS_Y);

    if (rec->Deadline != 0)
    {
        Uint32 t = (Uint32)rec->Deadline;
        DrawSpr(STime, screen, 177, STATUS_Y - 1);
        DrawDigit(t / 100, 191, STATUS_Y);
        DrawDigit((t % 100) / 10, 202, STATUS_Y);
        DrawDigit(t % 10, 213, STATUS_Y);
    }

    if (BoardOverlay)
    {
        BoardOverlay();
    }
    PushPicture(0, 0, BOARD_PIXELS, BOARD_PIXELS);
}
