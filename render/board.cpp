// The board view: draws the current level into the board area from its
// record, layer by layer, with the shade layer and the status row.
//
// The layers are drawn in one fixed order: the composed background, every
// background element, the shade layer blended over them, every foreground
// element with its label, the status row. The lower three depend on nothing
// the upper ones draw, so they are kept composed in a picture of their own
// (`Lower`), and a whole redraw is one opaque copy of it and the upper
// layers. Each redraw compares the record with the cells it last drew and
// redraws only the rectangles the changed cells reach, old and new, with the
// same steps confined by clip rectangles: every drawing call honours the
// clip, so each pixel inside it is what the whole redraw would have drawn,
// and nothing outside it would have changed. Scattered changes (a diagonal
// stroke, an undo of far-apart cells) keep a few rectangles of their own
// rather than one that spans the board. Rectangles may overlap: each one
// starts from the composed lower picture, so drawing a pixel twice leaves
// what drawing it once does.
//
// Whatever else drew over the board since (a dialog, the help screen, the
// rectangle being dragged) is drawn over as well. Every screen pushes what
// it drew, and every push goes through the platform's push functions, which
// tell this view (`PushWatch`): a push over the board that this view did
// not make marks its rectangle as drawn over. What draws over the board and
// redraws it before any push says so with MarkBoardForeign. With
// BoardChecks on (the tests), each redraw also compares the board with a
// copy of what this view left there (`Shown`) and stops the program on a
// changed pixel that nothing marked.
#include <SDL_gfxPrimitives.h>

#include "platform/platform.h"
#include "render/render.h"

constexpr int BAND = 15;    // depth of the shade bands along the top and left edge
constexpr int DIGIT_W = 11; // one glyph of the digit strip
constexpr int DIGIT_H = 15;
constexpr int STATUS_Y = 384; // the digits lie over the lowest row of cells
constexpr int LABEL_X = 2;    // a label's place in its cell, and its size: "T" and a digit
constexpr int LABEL_Y = 6;
constexpr int LABEL_W = 16;
constexpr int LABEL_H = 8;

/*==== Globals: set by the editing loop's v key, off at start ====*/

void (*BoardOverlay)() = nullptr;
int ShowEffectors = 0;

/*==== Globals: the check of the marks, on in debug and test builds ====*/

#ifdef NDEBUG
int BoardChecks = 0;
#else
int BoardChecks = 1;
#endif

// The effector digits in 3x5 pixels, row by row from the top, the
// leftmost pixel in the highest of three bits; the last glyph is "-".
constexpr int EFFECTOR_GLYPH_ROWS = 5;
static const Uint8 EFFECTOR_GLYPHS[11][EFFECTOR_GLYPH_ROWS] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 7, 0, 0},
};
constexpr int EFFECTOR_MINUS = 10;

/*==== What the board last showed: set by each redraw, wiped by ForgetBoard ====*/

// The drawing's inputs as they were when the pictures were last drawn.
struct DrawnBoard
{
    int Lower;  // Lower holds the lower layers of the state below
    int Screen; // Shown holds the board as the last redraw left it
    const LvlRec *Rec;
    SDL_Surface *BgSurf;
    SDL_Surface *ScreenSurface;
    SDL_Surface *ShadeLayer;
    Uint8 Shades;
    Uint8 ShadeAlpha;
    int Level;
    int32_t Deadline;
    int ShowEffectors;
    int SpriteLoads;
    SprEntry Sprites[SPRITE_COUNT];
    SDL_Surface *Status[3];
    LvlCell Cells[BOARD_W][BOARD_H];
    SDL_Rect Overlay; // what the overlay covered; w 0 for nothing
};

static DrawnBoard Drawn;
static SDL_Surface *Lower = nullptr; // background, background elements, shades
static SDL_Surface *Shown = nullptr; // with BoardChecks: the board as the last redraw left it
static SDL_Rect OverlayDrawn;        // what the running overlay has covered so far
static int OverlayRunning = 0;       // the overlay is being drawn by DrawGame
static int OwnPush = 0;              // the pushes seen are this view's own

void ForgetBoard()
{
    Drawn.Lower = 0;
    Drawn.Screen = 0;
}

/*==== Rectangles ====*/

// Grows acc to hold (x, y, w, h) cut to the board; w 0 is empty.
static void AddRect(SDL_Rect *acc, int x, int y, int w, int h)
{
    int x1 = x + w, y1 = y + h;
    x = x < 0 ? 0 : x;
    y = y < 0 ? 0 : y;
    x1 = x1 > BOARD_PIXELS ? BOARD_PIXELS : x1;
    y1 = y1 > BOARD_PIXELS ? BOARD_PIXELS : y1;
    if (x1 <= x || y1 <= y)
    {
        return;
    }
    if (acc->w > 0)
    {
        int ax1 = acc->x + acc->w, ay1 = acc->y + acc->h;
        x = x < acc->x ? x : acc->x;
        y = y < acc->y ? y : acc->y;
        x1 = x1 > ax1 ? x1 : ax1;
        y1 = y1 > ay1 ? y1 : ay1;
    }
    acc->x = (Sint16)x;
    acc->y = (Sint16)y;
    acc->w = (Uint16)(x1 - x);
    acc->h = (Uint16)(y1 - y);
}

static void AddSurfaceAt(SDL_Rect *acc, const SDL_Surface *s, int x, int y)
{
    if (s)
    {
        AddRect(acc, x, y, s->w, s->h);
    }
}

/*==== Damage: a few rectangles of the board to draw again ====*/

// Two rectangles become one when their bounding rectangle costs no more
// than about one cell's pixels beyond drawing both: a row of cells or a
// block becomes one rectangle, the cells of a diagonal stay apart.
constexpr int MERGE_SLACK = CELL * CELL;

struct Damage
{
    int Count;
    SDL_Rect Rects[MAX_PUSH_RECTS];
};

static int Area(const SDL_Rect &r)
{
    return r.w * r.h;
}

static SDL_Rect Union(const SDL_Rect &a, const SDL_Rect &b)
{
    SDL_Rect u = a;
    AddRect(&u, b.x, b.y, b.w, b.h);
    return u;
}

// The rectangle whose union with r grows it least.
static int Cheapest(const Damage *d, const SDL_Rect &r)
{
    int best = 0, bestCost = 0;
    for (int i = 0; i < d->Count; i++)
    {
        int cost = Area(Union(r, d->Rects[i])) - Area(d->Rects[i]);
        if (i == 0 || cost < bestCost)
        {
            best = i;
            bestCost = cost;
        }
    }
    return best;
}

// Adds (x, y, w, h), cut to the board, to d: merged with each rectangle it
// is cheaper drawn with, and with the cheapest one when d is full.
static void AddDamage(Damage *d, int x, int y, int w, int h)
{
    SDL_Rect r = {0, 0, 0, 0};
    AddRect(&r, x, y, w, h);
    if (r.w == 0)
    {
        return;
    }
    for (;;)
    {
        int merge = -1;
        for (int i = 0; i < d->Count && merge < 0; i++)
        {
            if (Area(Union(r, d->Rects[i])) <= Area(r) + Area(d->Rects[i]) + MERGE_SLACK)
            {
                merge = i;
            }
        }
        if (merge < 0 && d->Count == MAX_PUSH_RECTS)
        {
            merge = Cheapest(d, r);
        }
        if (merge < 0)
        {
            break;
        }
        // The grown rectangle may now merge with others: look again.
        r = Union(r, d->Rects[merge]);
        d->Rects[merge] = d->Rects[--d->Count];
    }
    d->Rects[d->Count++] = r;
}

static void AddDamageRect(Damage *d, const SDL_Rect &r)
{
    AddDamage(d, r.x, r.y, r.w, r.h);
}

/*==== Drawn over by others: marked by pushes and by hand, taken by the next redraw ====*/

static Damage Foreign;

// Every push but this view's own: what was pushed over the board is no
// longer what this view left there.
static void WatchPush(int x, int y, int w, int h)
{
    if (!OwnPush)
    {
        AddDamage(&Foreign, x, y, w, h);
    }
}

void MarkBoardForeign(int x, int y, int w, int h)
{
    AddDamage(&Foreign, x, y, w, h);
}

static int Overlaps(const SDL_Rect *a, const SDL_Rect *b)
{
    return a->w > 0 && b->w > 0 && a->x < b->x + b->w && b->x < a->x + a->w && a->y < b->y + b->h &&
           b->y < a->y + a->h;
}

// What a cell's lower layers draw: its background element and its shade.
static void AddLowerReach(SDL_Rect *acc, const LvlCell &c, int x, int y)
{
    AddSurfaceAt(acc, Spr[c.BgSprite].Img, CELL * x + c.OffX, CELL * y + c.OffY);
    AddSurfaceAt(acc, Spr[c.FgSprite].Shade, CELL * x + c.OffX, CELL * y + c.OffY);
}

// What a cell's upper layers draw: the cell itself (whatever is shown of
// it), its foreground element and its label.
static void AddUpperReach(SDL_Rect *acc, const LvlCell &c, int x, int y)
{
    AddRect(acc, CELL * x, CELL * y, CELL, CELL);
    AddSurfaceAt(acc, Spr[c.FgSprite].Img, CELL * x + c.OffX, CELL * y + c.OffY);
    if (c.MsgId >= 0)
    {
        AddRect(acc, CELL * x + LABEL_X, CELL * y + LABEL_Y, LABEL_W, LABEL_H);
    }
}

/*==== Which cells can reach a rectangle: kept beside the pictures ====*/

// How far the drawing of any cell of the level drawn reaches, from its
// cell's top-left corner: the cell itself, and its images at its offsets.
// Measured when the lower picture is drawn whole and grown by each changed
// cell, so it may be larger than the level needs, never smaller.
struct CellReach
{
    int MinX, MinY; // at most 0
    int MaxX, MaxY; // at least CELL; one past the last pixel
};

static CellReach Reach = {0, 0, CELL, CELL};

static void GrowByImage(const SDL_Surface *s, int dx, int dy)
{
    if (!s)
    {
        return;
    }
    Reach.MinX = dx < Reach.MinX ? dx : Reach.MinX;
    Reach.MinY = dy < Reach.MinY ? dy : Reach.MinY;
    Reach.MaxX = dx + s->w > Reach.MaxX ? dx + s->w : Reach.MaxX;
    Reach.MaxY = dy + s->h > Reach.MaxY ? dy + s->h : Reach.MaxY;
}

static void GrowReach(const LvlCell &c)
{
    GrowByImage(Spr[c.BgSprite].Img, c.OffX, c.OffY);
    GrowByImage(Spr[c.FgSprite].Img, c.OffX, c.OffY);
    GrowByImage(Spr[c.FgSprite].Shade, c.OffX, c.OffY);
}

static void MeasureReach(const LvlRec *rec)
{
    Reach = {0, 0, CELL, CELL};
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            GrowReach(rec->Cells[x][y]);
        }
    }
}

// The columns (or rows) first..last whose cells may draw into the span
// [from, to) of pixels, given that a cell at n draws within
// [CELL * n + min, CELL * n + max); cut to the board.
struct CellSpan
{
    int First, Last;
};

static int FloorDiv(int a, int n)
{
    return a >= 0 ? a / n : -((-a + n - 1) / n);
}

static CellSpan CellsReaching(int from, int to, int min, int max, int count)
{
    // CELL * n + max > from and CELL * n + min < to.
    CellSpan s = {FloorDiv(from - max, CELL) + 1, FloorDiv(to - min - 1, CELL)};
    s.First = s.First < 0 ? 0 : s.First;
    s.Last = s.Last >= count ? count - 1 : s.Last;
    return s;
}

static CellSpan ColumnsReaching(const SDL_Rect &area)
{
    return CellsReaching(area.x, area.x + area.w, Reach.MinX, Reach.MaxX, BOARD_W);
}

static CellSpan RowsReaching(const SDL_Rect &area)
{
    return CellsReaching(area.y, area.y + area.h, Reach.MinY, Reach.MaxY, BOARD_H);
}

void MarkBoardOverlay(int x, int y, int w, int h)
{
    if (OverlayRunning)
    {
        AddRect(&OverlayDrawn, x, y, w, h);
    }
    else
    {
        MarkBoardForeign(x, y, w, h);
    }
}

/*==== The drawing steps, each confined to a rectangle ====*/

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

// The lower layers' two drawing calls: within the target's clip rectangle
// (clip null), or by hand within clip, for a strip drawn beside others.
static void PutSpr(SDL_Surface *image, SDL_Surface *target, int x, int y, const SDL_Rect *clip)
{
    if (!clip)
    {
        DrawSpr(image, target, x, y);
    }
    else if (image)
    {
        DrawByHandIn(image, target, x, y, clip);
    }
}

static void PutBox(int x1, int y1, int x2, int y2, Uint8 r, Uint8 g, Uint8 b, const SDL_Rect *clip)
{
    if (!clip)
    {
        FillBox(Sh, x1, y1, x2, y2, r, g, b);
    }
    else
    {
        FillBoxByHandIn(Sh, x1, y1, x2, y2, r, g, b, clip);
    }
}

static SDL_Surface *ShadeOf(const LvlCell &c)
{
    return Spr[c.FgSprite].Shade;
}

static SDL_Surface *BackgroundElementOf(const LvlCell &c)
{
    return Spr[c.BgSprite].Img;
}

// Puts imageOf(cell) of every cell whose image reaches area onto target at
// the cell's position, in the cells' order.
static void PutCellImages(const LvlRec *rec, SDL_Surface *(*imageOf)(const LvlCell &),
                          SDL_Surface *target, const SDL_Rect &area, const SDL_Rect *clip)
{
    CellSpan columns = ColumnsReaching(area), rows = RowsReaching(area);
    for (int x = columns.First; x <= columns.Last; x++)
    {
        for (int y = rows.First; y <= rows.Last; y++)
        {
            const LvlCell &c = rec->Cells[x][y];
            SDL_Surface *image = imageOf(c);
            SDL_Rect at = {0, 0, 0, 0};
            AddSurfaceAt(&at, image, CELL * x + c.OffX, CELL * y + c.OffY);
            if (Overlaps(&at, &area))
            {
                PutSpr(image, target, CELL * x + c.OffX, CELL * y + c.OffY, clip);
            }
        }
    }
}

// Clears the shade layer within area (its clip rectangle, or clip) to its
// key colour, leaving the black bands along its top and left edge, and
// paints the shades of the foreground elements that reach into the area.
static void DrawShades(const LvlRec *rec, const SDL_Rect *area, const SDL_Rect *clip)
{
    PutBox(0, 0, BOARD_PIXELS - 1, BAND - 1, 0, 0, 0, clip);
    PutBox(0, BAND, BAND - 1, BOARD_PIXELS - 1, 0, 0, 0, clip);
    PutBox(BAND, BAND, BOARD_PIXELS - 1, BOARD_PIXELS - 1, 255, 0, 255, clip);
    PutCellImages(rec, ShadeOf, Sh, *area, clip);
}

// A black box with the glyph inside it. The mark ignores the cell's
// offsets, as its label does, and stays inside the cell.
void DrawEffectorMark(SDL_Surface *target, int x, int y, int effector)
{
    int glyph = effector >= 0 && effector <= 9 ? effector : EFFECTOR_MINUS;
    int left = CELL * x + EFFECTOR_MARK_X;
    int top = CELL * y;
    boxRGBA(target, (Sint16)left, (Sint16)top, (Sint16)(left + EFFECTOR_MARK_W - 1),
            (Sint16)(top + EFFECTOR_MARK_H - 1), 0, 0, 0, 255);
    for (int row = 0; row < EFFECTOR_GLYPH_ROWS; row++)
    {
        for (int col = 0; col < 3; col++)
        {
            if (EFFECTOR_GLYPHS[glyph][row] & (4 >> col))
            {
                pixelRGBA(target, (Sint16)(left + 1 + col), (Sint16)(top + 1 + row),
                          EFFECTOR_RGB[0], EFFECTOR_RGB[1], EFFECTOR_RGB[2], 255);
            }
        }
    }
}

// The effector view's marks, over every cell and its neighbours' sprites;
// only those of cells that reach into area.
static void DrawEffectorMarks(const LvlRec *rec, const SDL_Rect *area)
{
    CellSpan columns = ColumnsReaching(*area), rows = RowsReaching(*area);
    for (int x = columns.First; x <= columns.Last; x++)
    {
        for (int y = rows.First; y <= rows.Last; y++)
        {
            SDL_Rect cell = {(Sint16)(CELL * x), (Sint16)(CELL * y), CELL, CELL};
            if (rec->Cells[x][y].Effector != 0 && Overlaps(&cell, area))
            {
                DrawEffectorMark(screen, x, y, rec->Cells[x][y].Effector);
            }
        }
    }
}

// Draws the lower layers of rec into target within area: the composed
// background, the background elements, the shade layer blended. With clip
// null the surfaces' clip rectangles confine every step; otherwise clip
// does (equal to area), every step by hand.
static void DrawLowerPart(const LvlRec *rec, SDL_Surface *target, SDL_Rect area,
                          const SDL_Rect *clip)
{
    SDL_Rect kept;
    SDL_GetClipRect(target, &kept);
    if (!clip)
    {
        SDL_SetClipRect(target, &area);
    }
    PutSpr(rec->BgSurf, target, 0, 0, clip);
    PutCellImages(rec, BackgroundElementOf, target, area, clip);
    // A layer that could not be made is never touched.
    if (Shades != 0 && Sh)
    {
        if (!clip)
        {
            SDL_SetClipRect(Sh, &area);
        }
        DrawShades(rec, &area, clip);
        PutSpr(Sh, target, 0, 0, clip);
        if (!clip)
        {
            SDL_SetClipRect(Sh, nullptr);
        }
    }
    if (!clip)
    {
        SDL_SetClipRect(target, &kept);
    }
}

/*==== The lower layers in strips, drawn at once ====*/

// The rows of a strip, and the least area worth the helpers' waking.
constexpr int LOWER_STRIP = 2 * CELL;
constexpr int LOWER_SPLIT_AREA = BOARD_PIXELS * BOARD_PIXELS / 4;

// Which sprites the cells of a level use, as background and foreground
// elements, and which message ids: what can go by hand is asked once of
// each, not of each of the four hundred cells.
struct SpritesUsed
{
    Uint8 Bg[SPRITE_COUNT];
    Uint8 Fg[SPRITE_COUNT];
    Uint8 MsgIds[256]; // by the id's byte
};

static void FindSpritesUsed(const LvlRec *rec, SpritesUsed *used)
{
    memset(used, 0, sizeof *used);
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            const LvlCell &c = rec->Cells[x][y];
            used->Bg[c.BgSprite] = 1;
            used->Fg[c.FgSprite] = 1;
            used->MsgIds[(Uint8)c.MsgId] = 1;
        }
    }
}

// 1 when every drawing step of the lower layers of rec onto target goes by
// hand, so that apart strips of them may be drawn at once: the library's
// own blits keep state in the pictures they draw from.
static int LowerByHand(const LvlRec *rec, const SDL_Surface *target, const SpritesUsed &used)
{
    int shades = Shades != 0 && Sh;
    if ((rec->BgSurf && !DrawsByHand(rec->BgSurf, target)) ||
        (shades && (!FillsByHand(Sh) || SDL_MUSTLOCK(Sh) || !DrawsByHand(Sh, target))))
    {
        return 0;
    }
    for (int i = 0; i < SPRITE_COUNT; i++)
    {
        SDL_Surface *image = Spr[i].Img;
        SDL_Surface *shade = Spr[i].Shade;
        if ((used.Bg[i] && image && !DrawsByHand(image, target)) ||
            (used.Fg[i] && shades && shade && !DrawsByHand(shade, Sh)))
        {
            return 0;
        }
    }
    return 1;
}

// What a redraw in strips hands each thread: the level, the picture the
// lower layers go into (Lower or the screen) and the area cut into strips.
struct StripJob
{
    const LvlRec *Rec;
    SDL_Surface *Target;
    SDL_Rect Area;
};

// The strip'th strip of LOWER_STRIP rows of the job's area.
static SDL_Rect StripOf(const StripJob *job, int strip)
{
    int y = job->Area.y + strip * LOWER_STRIP;
    int h = job->Area.y + job->Area.h - y;
    SDL_Rect part = {job->Area.x, (Sint16)y, job->Area.w,
                     (Uint16)(h < LOWER_STRIP ? h : LOWER_STRIP)};
    return part;
}

// Draws every strip of the job's area, on the helpers and the caller.
static void RunStrips(StripFn draw, StripJob *job)
{
    RunInStrips(draw, job, (job->Area.h + LOWER_STRIP - 1) / LOWER_STRIP);
}

// 1 when area is large enough to wake the helpers for; then *used holds
// what the level's cells use, for the question whether each step goes by
// hand.
static int WorthStrips(const SDL_Rect &area, const LvlRec *rec, SpritesUsed *used)
{
    if (area.w * area.h < LOWER_SPLIT_AREA)
    {
        return 0;
    }
    FindSpritesUsed(rec, used);
    return 1;
}

static void DrawLowerStrip(void *context, int strip)
{
    const StripJob *job = (const StripJob *)context;
    SDL_Rect part = StripOf(job, strip);
    DrawLowerPart(job->Rec, job->Target, part, &part);
}

// Draws the lower layers of rec into target within area; a large area in
// strips at once where every step goes by hand. Each pixel goes through
// the same steps in the same order either way.
static void DrawLower(const LvlRec *rec, SDL_Surface *target, SDL_Rect area)
{
    SpritesUsed used;
    if (!WorthStrips(area, rec, &used) || !LowerByHand(rec, target, used))
    {
        DrawLowerPart(rec, target, area, nullptr);
        return;
    }
    StripJob job = {rec, target, area};
    RunStrips(DrawLowerStrip, &job);
}

// Copies area of one board-sized picture to the same place in another of
// the same format, byte for byte (no blit: the unused byte of each pixel
// goes along as it is).
// The rows alone, the surfaces at hand.
static void CopyRows(SDL_Surface *from, SDL_Surface *to, SDL_Rect area)
{
    int bytes = from->format->BytesPerPixel;
    for (int y = area.y; y < area.y + area.h; y++)
    {
        memcpy((Uint8 *)to->pixels + y * to->pitch + area.x * bytes,
               (const Uint8 *)from->pixels + y * from->pitch + area.x * bytes,
               (size_t)(area.w * bytes));
    }
}

static void CopyArea(SDL_Surface *from, SDL_Surface *to, SDL_Rect area)
{
    if (area.w == 0)
    {
        return;
    }
    SDL_LockSurface(from);
    SDL_LockSurface(to);
    CopyRows(from, to, area);
    SDL_UnlockSurface(to);
    SDL_UnlockSurface(from);
}

// A cell's label: the drawing library's translucent text, drawn by hand
// where that gives the same bytes; with clip, by hand within it, for a
// strip drawn beside others.
static void DrawLabel(int x, int y, const char *label, const SDL_Rect *clip)
{
    if (clip)
    {
        DrawTextByHandIn(screen, x, y, label, 224, 224, 224, 150, clip);
    }
    else
    {
        PutText(screen, x, y, label, 224, 224, 224, 150);
    }
}

// The label of cell c: "T" and the message id's digit. Put together by
// hand: a redraw of the whole board makes four hundred of them.
static void CellLabel(const LvlCell &c, char *label, size_t size)
{
    if (size < 3)
    {
        return;
    }
    label[0] = 'T';
    label[1] = (char)(c.MsgId + 48);
    label[2] = '\0';
}

// Draws the upper layers onto the screen within area: the foreground
// elements, the labels and the status row.
static void DrawUpperCells(const LvlRec *rec, SDL_Rect area, const SDL_Rect *clip)
{
    // Each label goes on right after its own cell, so a later cell's
    // foreground image may cover it.
    CellSpan columns = ColumnsReaching(area), rows = RowsReaching(area);
    for (int x = columns.First; x <= columns.Last; x++)
    {
        for (int y = rows.First; y <= rows.Last; y++)
        {
            const LvlCell &c = rec->Cells[x][y];
            SDL_Rect at = {0, 0, 0, 0};
            AddUpperReach(&at, c, x, y);
            if (!Overlaps(&at, &area))
            {
                continue;
            }
            PutSpr(Spr[c.FgSprite].Img, screen, CELL * x + c.OffX, CELL * y + c.OffY, clip);
            if (c.MsgId >= 0)
            {
                char label[8];
                CellLabel(c, label, sizeof label);
                DrawLabel(CELL * x + LABEL_X, CELL * y + LABEL_Y, label, clip);
            }
        }
    }
}

// What goes over all the cells within area: the effector view's marks and
// the status row.
static void DrawUpperRest(const LvlRec *rec, SDL_Rect area)
{
    if (ShowEffectors)
    {
        DrawEffectorMarks(rec, &area);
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
}

// DrawUpperRest, the screen clipped to area for it.
static void DrawUpperRestWithin(const LvlRec *rec, SDL_Rect area)
{
    SDL_Rect clip;
    SDL_GetClipRect(screen, &clip);
    SDL_SetClipRect(screen, &area);
    DrawUpperRest(rec, area);
    SDL_SetClipRect(screen, &clip);
}

static void DrawUpper(const LvlRec *rec, SDL_Rect area)
{
    SDL_Rect clip;
    SDL_GetClipRect(screen, &clip);
    SDL_SetClipRect(screen, &area);
    DrawUpperCells(rec, area, nullptr);
    DrawUpperRest(rec, area);
    SDL_SetClipRect(screen, &clip);
}

/*==== A large area of the screen in strips, drawn at once ====*/

// 1 when the copy of the lower picture and every cell's foreground element
// and label go onto the screen by hand, so that apart strips of them may
// be drawn at once.
static int UpperByHand(const SpritesUsed &used)
{
    if (SDL_MUSTLOCK(screen) || SDL_MUSTLOCK(Lower))
    {
        return 0;
    }
    for (int i = 0; i < SPRITE_COUNT; i++)
    {
        SDL_Surface *image = Spr[i].Img;
        if (used.Fg[i] && image && !DrawsByHand(image, screen))
        {
            return 0;
        }
    }
    for (int id = 0; id < 128; id++)
    {
        LvlCell c = {};
        c.MsgId = (int8_t)id;
        char label[8];
        CellLabel(c, label, sizeof label);
        if (used.MsgIds[id] && !TextByHand(screen, label, 150))
        {
            return 0;
        }
    }
    return 1;
}

static void DrawUpperStrip(void *context, int strip)
{
    const StripJob *job = (const StripJob *)context;
    SDL_Rect part = StripOf(job, strip);
    CopyRows(Lower, screen, part); // neither needs a lock: UpperByHand saw to it
    DrawUpperCells(job->Rec, part, &part);
}

// Copies area of the lower picture to the screen and draws the upper
// layers over it; a large area with its cells in strips at once where
// every step of them goes by hand. What goes over all the cells follows
// them either way, so each pixel goes through the same steps in the same
// order.
static void DrawBoardArea(const LvlRec *rec, SDL_Rect area)
{
    SpritesUsed used;
    if (!WorthStrips(area, rec, &used) || !UpperByHand(used))
    {
        CopyArea(Lower, screen, area);
        DrawUpper(rec, area);
        return;
    }
    StripJob job = {rec, Lower, area};
    RunStrips(DrawUpperStrip, &job);
    DrawUpperRestWithin(rec, area);
}

// One strip of a redraw of both pictures, from the lower layers to the
// screen.
static void DrawBoardStrip(void *context, int strip)
{
    const StripJob *job = (const StripJob *)context;
    SDL_Rect part = StripOf(job, strip);
    DrawLowerPart(job->Rec, Lower, part, &part);
    CopyRows(Lower, screen, part); // neither needs a lock: UpperByHand saw to it
    DrawUpperCells(job->Rec, part, &part);
}

// Both at once, for one large area that is both the lower picture's and the
// screen's to draw again (a level's first redraw, a flood, a large undo):
// each strip's copy to the screen needs only that strip of the lower
// picture, so a strip goes from the lower layers to the screen in one job,
// and the helpers wake once. Returns 0, drawing nothing, when the redraw is
// of another kind or a step would not go by hand.
static int DrawAllAtOnce(const LvlRec *rec, const Damage *lower, const Damage *area)
{
    const SDL_Rect &r = area->Rects[0];
    SpritesUsed used;
    if (lower->Count != 1 || area->Count != 1 || memcmp(&lower->Rects[0], &r, sizeof r) != 0 ||
        !WorthStrips(r, rec, &used) || !LowerByHand(rec, Lower, used) || !UpperByHand(used))
    {
        return 0;
    }
    StripJob job = {rec, Lower, r};
    RunStrips(DrawBoardStrip, &job);
    DrawUpperRestWithin(rec, r);
    return 1;
}

/*==== What changed since the last redraw ====*/

// A surface of the board's size in the screen's format, or null.
static SDL_Surface *BoardSurface()
{
    const SDL_PixelFormat *f = screen->format;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, BOARD_PIXELS, BOARD_PIXELS, f->BitsPerPixel,
                                f->Rmask, f->Gmask, f->Bmask, f->Amask);
}

static int SameFormat(const SDL_Surface *a, const SDL_Surface *b)
{
    const SDL_PixelFormat *f = a->format, *g = b->format;
    return f->BitsPerPixel == g->BitsPerPixel && f->Rmask == g->Rmask && f->Gmask == g->Gmask &&
           f->Bmask == g->Bmask && f->Amask == g->Amask;
}

// Makes Lower in the screen's format when it is missing or in another, and
// Shown as well while BoardChecks is on (freed when it is off). Returns 0
// when they cannot be made.
static int KeepPictures()
{
    if (Lower && SameFormat(Lower, screen) && (Shown != nullptr) == (BoardChecks != 0))
    {
        return 1;
    }
    ForgetBoard();
    SDL_FreeSurface(Lower); // the library takes null
    SDL_FreeSurface(Shown);
    Lower = BoardSurface();
    Shown = BoardChecks ? BoardSurface() : nullptr;
    if (Lower)
    {
        SDL_SetAlpha(Lower, 0, SDL_ALPHA_OPAQUE); // copied as it is, never blended
    }
    return Lower && (Shown || !BoardChecks);
}

// 1 when the lower picture was drawn from the same background, sprites
// and shade layer as rec now has.
static int LowerStillHolds(const LvlRec *rec)
{
    Uint8 alpha = Sh ? Sh->format->alpha : 0;
    return Drawn.Lower && Drawn.Rec == rec && Drawn.BgSurf == rec->BgSurf &&
           Drawn.ShadeLayer == Sh && Drawn.Shades == Shades && Drawn.ShadeAlpha == alpha &&
           Drawn.SpriteLoads == SpriteLoads && memcmp(Drawn.Sprites, Spr, sizeof Spr) == 0;
}

// What changed in cell (x, y), from was to now: what their old and new
// contents reach, in the lower layers and in all of them.
static void DiffCell(const LvlCell &was, const LvlCell &now, int x, int y, Damage *lower,
                     Damage *all)
{
    GrowReach(now);
    SDL_Rect low = {0, 0, 0, 0}, reach = {0, 0, 0, 0};
    if (was.BgSprite != now.BgSprite || was.FgSprite != now.FgSprite || was.OffX != now.OffX ||
        was.OffY != now.OffY)
    {
        AddLowerReach(&low, was, x, y);
        AddLowerReach(&low, now, x, y);
        AddDamageRect(lower, low);
    }
    AddUpperReach(&reach, was, x, y);
    AddUpperReach(&reach, now, x, y);
    AddDamageRect(all, Union(reach, low));
}

// The cells of [from, to) of the cell bytes that differ from those last
// drawn, from cell *next on; *next becomes the cell after the last one seen.
static void DiffCellsIn(const LvlRec *rec, int from, int to, int *next, Damage *lower, Damage *all)
{
    constexpr int CELL_BYTES = (int)sizeof(LvlCell);
    int k = from / CELL_BYTES > *next ? from / CELL_BYTES : *next;
    for (; k * CELL_BYTES < to; k++)
    {
        const LvlCell &was = Drawn.Cells[k / BOARD_H][k % BOARD_H];
        const LvlCell &now = rec->Cells[k / BOARD_H][k % BOARD_H];
        if (memcmp(&was, &now, sizeof now) != 0)
        {
            DiffCell(was, now, k / BOARD_H, k % BOARD_H, lower, all);
            Drawn.Cells[k / BOARD_H][k % BOARD_H] = now; // the cell as it is drawn now
        }
    }
    *next = k;
}

// A change of this many cells or more is drawn as a change of the whole
// board: what its cells reach covers most of it, and four hundred
// rectangles merged one by one would cost more than they save.
constexpr int MANY_CELLS = BOARD_W * BOARD_H / 2;

// With MANY_CELLS or more cells changed: notes them all as drawn now, and
// the whole board as damage (of the lower picture too when a change
// reaches it). Returns 0, doing nothing, for fewer.
static int DiffManyCells(const LvlRec *rec, Damage *lower, Damage *all)
{
    // First the 64-byte blocks, as cheap as the compare of a click: a block
    // holds parts of at most eight cells.
    constexpr int BLOCK = 64;
    const Uint8 *a = (const Uint8 *)Drawn.Cells, *b = (const Uint8 *)rec->Cells;
    int blocks = 0;
    for (int i = 0; i + BLOCK <= (int)sizeof Drawn.Cells; i += BLOCK)
    {
        blocks += !SameBlock64(a + i, b + i);
    }
    if ((blocks + 1) * 8 < MANY_CELLS)
    {
        return 0;
    }
    int changed = 0;
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            changed += memcmp(&Drawn.Cells[x][y], &rec->Cells[x][y], sizeof(LvlCell)) != 0;
        }
    }
    if (changed < MANY_CELLS)
    {
        return 0;
    }
    int lowerToo = 0;
    for (int x = 0; x < BOARD_W; x++)
    {
        for (int y = 0; y < BOARD_H; y++)
        {
            const LvlCell &was = Drawn.Cells[x][y], &now = rec->Cells[x][y];
            GrowReach(now);
            lowerToo |= was.BgSprite != now.BgSprite || was.FgSprite != now.FgSprite ||
                        was.OffX != now.OffX || was.OffY != now.OffY;
            Drawn.Cells[x][y] = now;
        }
    }
    if (lowerToo)
    {
        AddDamage(lower, 0, 0, BOARD_PIXELS, BOARD_PIXELS);
    }
    AddDamage(all, 0, 0, BOARD_PIXELS, BOARD_PIXELS);
    return 1;
}

// The cells that differ from those last drawn, in the order the board
// lists them (column by column). The cells are compared 64 bytes at a
// time, and only the cells of a block that differs one by one.
static void DiffCells(const LvlRec *rec, Damage *lower, Damage *all)
{
    if (DiffManyCells(rec, lower, all))
    {
        return;
    }
    constexpr int BLOCK = 64;
    constexpr int SIZE = (int)sizeof Drawn.Cells;
    const Uint8 *a = (const Uint8 *)Drawn.Cells;
    const Uint8 *b = (const Uint8 *)rec->Cells;
    int next = 0; // the first cell not compared yet
    int i = 0;
    for (; i + BLOCK <= SIZE; i += BLOCK)
    {
        if (!SameBlock64(a + i, b + i))
        {
            DiffCellsIn(rec, i, i + BLOCK, &next, lower, all);
        }
    }
    if (i < SIZE && memcmp(a + i, b + i, (size_t)(SIZE - i)) != 0)
    {
        DiffCellsIn(rec, i, SIZE, &next, lower, all);
    }
}

static int Inside(const Damage *d, int x, int y)
{
    for (int i = 0; i < d->Count; i++)
    {
        const SDL_Rect &r = d->Rects[i];
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
        {
            return 1;
        }
    }
    return 0;
}

// On a display without a pointer of its own (the dummy one, a frame
// buffer) the library draws the pointer into the window surface and puts
// back what it saved under it when it moves: both places count as drawn
// over, the one it is at and the one it was at when the board was last
// drawn, as they did when the board was compared whole.
static SDL_Rect PointerWas;

static void MarkSoftPointer()
{
    SDL_Cursor *c = SDL_GetCursor();
    SDL_Rect now = {0, 0, 0, 0};
    if (c && !c->wm_cursor && screen == SDL_GetVideoSurface() &&
        SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE)
    {
        now = c->area;
    }
    AddDamageRect(&Foreign, PointerWas);
    AddDamageRect(&Foreign, now);
    PointerWas = now;
}

// The check of the marks: every pixel of the board that is no longer what
// the last redraw left must lie in a rectangle marked as drawn over, or in
// the overlay's last place. A pixel outside them was drawn with neither a
// push nor a mark, and the redraw would leave it on the screen: the
// program stops, naming it, so the test that drew it fails at once.
static void CheckMarks(const Damage *marked)
{
    int bytes = screen->format->BytesPerPixel;
    SDL_LockSurface(screen);
    for (int y = 0; y < BOARD_PIXELS; y++)
    {
        const Uint8 *a = (const Uint8 *)screen->pixels + y * screen->pitch;
        const Uint8 *b = (const Uint8 *)Shown->pixels + y * Shown->pitch;
        if (memcmp(a, b, (size_t)(BOARD_PIXELS * bytes)) == 0)
        {
            continue;
        }
        for (int x = 0; x < BOARD_PIXELS; x++)
        {
            if (memcmp(a + x * bytes, b + x * bytes, (size_t)bytes) != 0 && !Inside(marked, x, y) &&
                !Inside(&Foreign, x, y))
            {
                fprintf(stderr, "board pixel (%d, %d) drawn over with neither a push nor a mark\n",
                        x, y);
                abort();
            }
        }
    }
    SDL_UnlockSurface(screen);
}

// Notes the state just drawn as the one the pictures now hold. After a
// redraw of changed cells alone, DiffCells has noted those cells, and the
// sprites are those noted already.
static void NoteDrawn(const LvlRec *rec, int whole)
{
    Drawn.Lower = 1;
    Drawn.Screen = 1;
    Drawn.Rec = rec;
    Drawn.BgSurf = rec->BgSurf;
    Drawn.ScreenSurface = screen;
    Drawn.ShadeLayer = Sh;
    Drawn.Shades = Shades;
    Drawn.ShadeAlpha = Sh ? Sh->format->alpha : 0;
    Drawn.Level = Level;
    Drawn.Deadline = rec->Deadline;
    Drawn.SpriteLoads = SpriteLoads;
    Drawn.ShowEffectors = ShowEffectors;
    Drawn.Status[0] = SLevel;
    Drawn.Status[1] = STime;
    Drawn.Status[2] = SNumbers;
    if (whole)
    {
        memcpy(Drawn.Sprites, Spr, sizeof Spr);
        memcpy(Drawn.Cells, rec->Cells, sizeof Drawn.Cells);
    }
}

// Adds to area the rectangles of the screen's board to draw again beyond
// the changed cells: the lower picture's changes, whatever else drew
// there, the overlay's last place, and all of it when the status row's
// text changed.
static void ScreenDamage(const LvlRec *rec, const Damage *lower, Damage *area)
{
    for (int i = 0; i < lower->Count; i++)
    {
        AddDamageRect(area, lower->Rects[i]);
    }
    MarkSoftPointer();
    int statusSame = Drawn.Level == Level && Drawn.Deadline == rec->Deadline &&
                     Drawn.Status[0] == SLevel && Drawn.Status[1] == STime &&
                     Drawn.Status[2] == SNumbers && Drawn.ShowEffectors == ShowEffectors;
    if (!Drawn.Screen || Drawn.ScreenSurface != screen || !statusSame)
    {
        AddDamage(area, 0, 0, BOARD_PIXELS, BOARD_PIXELS);
        return;
    }
    if (BoardChecks)
    {
        Damage overlay = {};
        AddDamageRect(&overlay, Drawn.Overlay);
        CheckMarks(&overlay);
    }
    AddDamageRect(area, Drawn.Overlay);
    for (int i = 0; i < Foreign.Count; i++)
    {
        AddDamageRect(area, Foreign.Rects[i]);
    }
}

/*==== The redraw ====*/

// Every layer straight onto the screen, all of the board, with the
// overlay, and pushed; nothing kept. Without a composed background this is
// DrawGame's only way: what the screen held shows between the elements.
void DrawWholeBoard()
{
    if (!ValidLevel(Level) || !screen)
    {
        return;
    }
    const LvlRec *rec = &Lvl[Level];
    ForgetBoard();
    MeasureReach(rec);
    SDL_Rect board = {0, 0, BOARD_PIXELS, BOARD_PIXELS};
    DrawLower(rec, screen, board);
    DrawUpper(rec, board);
    if (BoardOverlay)
    {
        BoardOverlay();
    }
    Foreign.Count = 0;
    OwnPush = 1;
    PushPicture(0, 0, BOARD_PIXELS, BOARD_PIXELS);
    OwnPush = 0;
}

// Redraws what changed of the current level's board and pushes those
// rectangles; a current level outside the set draws nothing.
void DrawGame()
{
    PushWatch = WatchPush;
    if (!ValidLevel(Level) || !screen || !KeepPictures())
    {
        return;
    }
    const LvlRec *rec = &Lvl[Level];
    if (!rec->BgSurf)
    {
        DrawWholeBoard();
        return;
    }

    Damage lower = {}, area = {};
    int whole = !LowerStillHolds(rec);
    if (!whole)
    {
        DiffCells(rec, &lower, &area);
    }
    else
    {
        MeasureReach(rec);
        AddDamage(&lower, 0, 0, BOARD_PIXELS, BOARD_PIXELS);
    }
    ScreenDamage(rec, &lower, &area);
    Foreign.Count = 0;
    if (!DrawAllAtOnce(rec, &lower, &area))
    {
        // All of the lower picture is up to date before any of it is copied.
        for (int i = 0; i < lower.Count; i++)
        {
            DrawLower(rec, Lower, lower.Rects[i]);
        }
        for (int i = 0; i < area.Count; i++)
        {
            DrawBoardArea(rec, area.Rects[i]);
        }
    }
    NoteDrawn(rec, whole);

    OverlayDrawn.w = OverlayDrawn.h = 0;
    if (BoardOverlay)
    {
        OverlayRunning = 1;
        BoardOverlay();
        OverlayRunning = 0;
    }
    Drawn.Overlay = OverlayDrawn;
    AddDamageRect(&area, OverlayDrawn);
    for (int i = 0; Shown && i < area.Count; i++)
    {
        CopyArea(screen, Shown, area.Rects[i]);
    }
    OwnPush = 1;
    PushPictureRects(area.Rects, area.Count);
    OwnPush = 0;
}
