// Level activation: makes a record the current level, gives a record that
// was never entered its blank contents, keeps the window caption in step and
// composes the level's background surface.
#include "level/files.h"
#include "level/history.h"
#include "platform/platform.h"
#include "render/render.h"

// Room for the editor's name, the longest name and password, and the
// punctuation, so the caption is never cut.
constexpr int CAPTION_SIZE = 16 + NAME_SIZE + PASSWORD_SIZE + 8;

// Window and icon title: the editor's name, the level's name and, when it
// has one, its password in brackets.
// The caption's text without its unsaved mark, as SetCaption made it last.
static char CaptionText[CAPTION_SIZE];

void SetCaption()
{
    if (!ValidLevel(Level))
    {
        return;
    }
    const LvlRec *rec = &Lvl[Level];
    if (rec->Password[0] != '\0')
    {
        FormatText(CaptionText, sizeof CaptionText, "%s: %s [%s]", EDITOR_NAME, rec->Name,
                   rec->Password);
    }
    else
    {
        FormatText(CaptionText, sizeof CaptionText, "%s: %s", EDITOR_NAME, rec->Name);
    }
    ShowUnsavedMark();
}

void ShowUnsavedMark()
{
    char caption[CAPTION_SIZE + 1];
    FormatText(caption, sizeof caption, "%s%s", Unsaved ? "*" : "", CaptionText);
    // Called on every pass of the editing loop: the window manager hears
    // only of a caption that changed.
    char *title = nullptr;
    char *icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    if (!title || strcmp(title, caption) != 0)
    {
        SDL_WM_SetCaption(caption, caption);
    }
}

// Makes the record's 400x400 background surface in the display format,
// which is the screen's own: made in that format at once, it needs no
// converted copy. Leaves BgSurf null when it cannot be made.
static void MakeBackgroundSurface(LvlRec *rec)
{
    const SDL_PixelFormat *fmt = screen->format;
    rec->BgSurf = SDL_CreateRGBSurface(SDL_SWSURFACE, BOARD_PIXELS, BOARD_PIXELS, fmt->BitsPerPixel,
                                       fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
}

// Big-endian and little-endian numbers of a header.
static unsigned long Be(const unsigned char *p, int n)
{
    unsigned long v = 0;
    for (int i = 0; i < n; i++)
    {
        v = (v << 8) | p[i];
    }
    return v;
}

static unsigned long Le(const unsigned char *p, int n)
{
    unsigned long v = 0;
    for (int i = n - 1; i >= 0; i--)
    {
        v = (v << 8) | p[i];
    }
    return v;
}

// The size a JPEG declares in its first start-of-frame segment, read from
// the stream. Returns 1 when it was found.
static int JpegSize(FILE *f, unsigned long *w, unsigned long *h)
{
    unsigned char seg[8];
    if (fseek(f, 2, SEEK_SET) != 0)
    {
        return 0;
    }
    for (int segments = 0; segments < 1000; segments++)
    {
        if (fread(seg, 1, 4, f) != 4 || seg[0] != 0xff)
        {
            return 0;
        }
        unsigned marker = seg[1];
        unsigned long length = Be(seg + 2, 2);
        int frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame)
        {
            if (fread(seg, 1, 5, f) != 5)
            {
                return 0;
            }
            *h = Be(seg + 1, 2);
            *w = Be(seg + 3, 2);
            return 1;
        }
        if (length < 2 || fseek(f, (long)length - 2, SEEK_CUR) != 0)
        {
            return 0;
        }
    }
    return 0;
}

// The size the image's header declares, for the formats the loader takes
// most often. Returns 1 when the header was read, 0 for another format.
static int DeclaredSize(FILE *f, unsigned long *w, unsigned long *h)
{
    unsigned char b[32];
    size_t n = fread(b, 1, sizeof b, f);
    if (n >= 24 && memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0)
    {
        *w = Be(b + 16, 4);
        *h = Be(b + 20, 4);
        return 1;
    }
    if (n >= 26 && b[0] == 'B' && b[1] == 'M')
    {
        // Width and height are signed; a negative height means top-down rows.
        long bw = (long)(int32_t)Le(b + 18, 4);
        long bh = (long)(int32_t)Le(b + 22, 4);
        *w = (unsigned long)(bw < 0 ? -bw : bw);
        *h = (unsigned long)(bh < 0 ? -bh : bh);
        return 1;
    }
    if (n >= 10 && memcmp(b, "GIF8", 4) == 0)
    {
        *w = Le(b + 6, 2);
        *h = Le(b + 8, 2);
        return 1;
    }
    if (n >= 12 && b[0] == 0x0a && b[2] == 1)
    {
        *w = Le(b + 8, 2) - Le(b + 4, 2) + 1; // PCX: the window's corners
        *h = Le(b + 10, 2) - Le(b + 6, 2) + 1;
        return 1;
    }
    if (n >= 4 && b[0] == 0xff && b[1] == 0xd8)
    {
        return JpegSize(f, w, h);
    }
    return 0;
}

// Loads a background image, only from a plain file: the name comes from the
// level file, and a named pipe would stall the editor on its first read,
// while a folder or a device only feeds the loader junk. A picture larger
// than BG_IMAGE_MAX is refused by its header, before it is decoded.
SDL_Surface *LoadBackgroundImage(const char *name)
{
    int why = 0;
    FILE *f = name[0] ? OpenPlainFile(name, &why) : nullptr;
    if (!f)
    {
        return nullptr;
    }
    unsigned long w = 0, h = 0;
    if ((DeclaredSize(f, &w, &h) &&
         (w > (unsigned long)BG_IMAGE_MAX || h > (unsigned long)BG_IMAGE_MAX)) ||
        fseek(f, 0, SEEK_SET) != 0)
    {
        fclose(f);
        return nullptr;
    }
    SDL_Surface *image = LoadImageStream(f, name);
    if (image && (image->w > BG_IMAGE_MAX || image->h > BG_IMAGE_MAX))
    {
        SDL_FreeSurface(image);
        image = nullptr;
    }
    return image;
}

// Only the current level's background is ever shown, and every activation
// composes it anew, so one surface serves every level: it passes from the
// level that holds it to the one being activated. A surface for each level
// would hold 64 MB at 32 bits once all hundred had been visited.
static void TakeBackgroundSurface(LvlRec *rec)
{
    for (LvlRec &other : Lvl)
    {
        if (&other != rec && other.BgSurf)
        {
            rec->BgSurf = other.BgSurf;
            other.BgSurf = nullptr;
            return;
        }
    }
}

// Tiles the record's background image over its surface, or fills it dark
// grey when the image does not load; also used by the background chooser
// and by undo and redo. The surface is cleared to black before the tiles go
// on, every time: tiles that are partly see-through would otherwise build up
// over the picture composed before (the same level, the chooser's last
// preview, the level that had the surface), so one image would not always
// look the same.
// The composition itself, into the board-sized area at the top-left of
// target (all of a background surface, the board area of the screen),
// confined there by the clip rectangle.
static void ComposeOnto(const LvlRec *rec, SDL_Surface *target)
{
    SDL_Rect board = {0, 0, BOARD_PIXELS, BOARD_PIXELS};
    SDL_Rect clip;
    SDL_GetClipRect(target, &clip);
    SDL_SetClipRect(target, &board);
    SDL_Surface *image = LoadBackgroundImage(rec->Background);
    // An empty image would never move the tiling on.
    if (image && (image->w <= 0 || image->h <= 0))
    {
        SDL_FreeSurface(image);
        image = nullptr;
    }
    if (!image)
    {
        // Opaque: it covers whatever the surface held.
        FillBox(target, 0, 0, BOARD_PIXELS - 1, BOARD_PIXELS - 1, 64, 64, 64);
        SDL_SetClipRect(target, &clip);
        return;
    }
    SDL_FillRect(target, &board, SDL_MapRGB(target->format, 0, 0, 0));
    // The tiles are laid from the top-left corner on, those at the right and
    // bottom edge cut by the board's edge; where a tile is see-through, the
    // black it was cleared to shows.
    for (int x = 0; x < BOARD_PIXELS; x += image->w)
    {
        for (int y = 0; y < BOARD_PIXELS; y += image->h)
        {
            DrawSpr(image, target, x, y);
        }
    }
    SDL_FreeSurface(image);
    SDL_SetClipRect(target, &clip);
}

void ComposeBackground(LvlRec *rec)
{
    if (!rec || !rec->BgSurf)
    {
        return;
    }
    ForgetBoard(); // the board's composed picture holds the old background
    ComposeOnto(rec, rec->BgSurf);
}

// The part of an activation that does not depend on the background: the
// level becomes current, with its caption and, when it was never entered,
// its blank contents. Returns 0 for a value outside the set.
static int ActivateRecord(int level)
{
    if (!ValidLevel(level))
    {
        return 0;
    }
    Level = level;
    LvlRec *rec = &Lvl[Level];
    // Before the reset: the caption shows the name the level had on entry.
    SetCaption();
    if (!rec->Defined)
    {
        // The surface may have been left with this slot by a level that
        // moved away; it is the editor's one surface, so it stays.
        SDL_Surface *surface = rec->BgSurf;
        ActivationReset(rec, Level);
        rec->BgSurf = surface;
        // Looking adds nothing: the level counts as a change only once it
        // is changed, or once a level above it is written.
        rec->Defined = DEFINED_BY_LOOKING;
        NoteMadeByLooking(Level);
    }
    return 1;
}

// Makes a level current; see render.h for what it does to the record.
void SetLevel(int level)
{
    if (!ActivateRecord(level))
    {
        return;
    }
    LvlRec *rec = &Lvl[Level];
    if (!rec->BgSurf)
    {
        TakeBackgroundSurface(rec);
    }
    if (!rec->BgSurf)
    {
        MakeBackgroundSurface(rec);
    }
    if (!rec->BgSurf)
    {
        fprintf(stderr, "ALvl.BG neni!!\n");
        return;
    }
    ComposeBackground(rec);
}

// A surface of its own would be made, composed and copied once, then never
// used again: 640 KB of fresh memory for a single picture.
void SetLevelOnScreen(int level)
{
    if (!ValidLevel(level) || !screen || Lvl[level].BgSurf)
    {
        SetLevel(level); // a surface the record holds is composed as ever
        return;
    }
    ActivateRecord(level);
    ForgetBoard(); // the screen's board area is drawn over
    ComposeOnto(&Lvl[Level], screen);
}
