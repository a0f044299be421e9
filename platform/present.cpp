// The picture and the window: every screen of the editor draws into one
// 440x410 picture, `screen`, and this file alone knows how that picture
// reaches the window.
//
// At scale 1, with a window the picture's size, the picture is the window
// surface itself and a push goes straight to the display, as it always did.
// At a larger scale (or on a full-screen surface larger than the picture)
// the picture is a surface of its own; each pushed rectangle is enlarged
// into the window, nearest neighbour, centred, and that part of the window
// is pushed. The pointer is mapped back the same way, so every widget keeps
// its hit ranges in picture pixels.
#include <cstdlib>

#include "platform/platform.h"

/*==== Globals: Scale set at start-up; the rest by every video mode (VIDEO_INIT) ====*/

int WIDTH = PICTURE_W;
int HEIGHT = PICTURE_H;
SDL_Surface *screen = nullptr;
int Scale = 1;
SDL_Surface *WindowSurface = nullptr;
int PictureX = 0;
int PictureY = 0;

// The picture when it is not the window surface; freed with the next mode.
static SDL_Surface *Picture = nullptr;

/*==== Globals: set by the board view before its first redraw ====*/

void (*PushWatch)(int x, int y, int w, int h) = nullptr;

// A rectangle far off the picture is cut near it first, so the watcher's
// sums cannot overflow.
static void TellPush(Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    constexpr Sint32 FAR = 1 << 16;
    if (PushWatch)
    {
        x = x < -FAR ? -FAR : (x > FAR ? FAR : x);
        y = y < -FAR ? -FAR : (y > FAR ? FAR : y);
        PushWatch(x, y, (int)(w > (Uint32)FAR ? FAR : w), (int)(h > (Uint32)FAR ? FAR : h));
    }
}

/*==== Scale ====*/

// How much of the desktop an automatic scale's window may take, in percent.
constexpr int AUTO_SHARE = 90;

int ParseScale(const char *text)
{
    if (!text)
    {
        return -1;
    }
    if (strcmp(text, "auto") == 0)
    {
        return SCALE_AUTO;
    }
    if (text[0] >= '1' && text[0] <= '0' + MAX_SCALE && text[1] == '\0')
    {
        return text[0] - '0';
    }
    return -1;
}

int AutoScale(int desktopW, int desktopH)
{
    if (desktopW <= 0 || desktopH <= 0)
    {
        return 1;
    }
    for (int n = MAX_SCALE; n > 1; n--)
    {
        // In whole numbers: 440n <= 0.9 W, 410n <= 0.9 H.
        if ((long)PICTURE_W * n * 100 <= (long)desktopW * AUTO_SHARE &&
            (long)PICTURE_H * n * 100 <= (long)desktopH * AUTO_SHARE)
        {
            return n;
        }
    }
    return 1;
}

// The largest scale from 1 up to asked whose window of w by h picture
// pixels fits in an area of areaW by areaH.
static int LargestFitting(int asked, int w, int h, int areaW, int areaH)
{
    int n = asked;
    while (n > 1 && ((long)w * n > areaW || (long)h * n > areaH))
    {
        n--;
    }
    return n;
}

int FitScale(int asked, int fullscreen, int desktopW, int desktopH, SDL_Rect **modes)
{
    if (!fullscreen)
    {
        return desktopW > 0 && desktopH > 0
                   ? LargestFitting(asked, WIDTH, HEIGHT, desktopW, desktopH)
                   : asked;
    }
    if (!modes || modes == (SDL_Rect **)-1)
    {
        return asked; // any size goes, or the library names none to choose from
    }
    int best = 1;
    for (int i = 0; modes[i]; i++)
    {
        int n = LargestFitting(asked, WIDTH, HEIGHT, modes[i]->w, modes[i]->h);
        best = n > best ? n : best;
    }
    return best;
}

void ResolveScale(int fullscreen)
{
    // Asked before the first mode is set, the library gives the desktop's
    // size; after it, the window's, so the scale is fitted once only.
    static int fitted = 0;
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    if (Scale == SCALE_AUTO)
    {
        Scale = info ? AutoScale(info->current_w, info->current_h) : 1;
    }
    if (fitted || !info)
    {
        return;
    }
    fitted = 1;
    SDL_Rect **modes = fullscreen ? SDL_ListModes(nullptr, SDL_FULLSCREEN) : nullptr;
    int fits = FitScale(Scale, fullscreen, info->current_w, info->current_h, modes);
    if (fits < Scale)
    {
        // A scale that does not fit would end the editor (full-screen) or
        // open a window larger than the screen: the largest that fits is
        // taken instead, with a word on why the window is smaller.
        if (fullscreen)
        {
            fprintf(stderr, "%s: scale %d fits no full-screen mode; using scale %d\n", EDITOR_NAME,
                    Scale, fits);
        }
        else
        {
            fprintf(stderr, "%s: scale %d does not fit the %dx%d desktop; using scale %d\n",
                    EDITOR_NAME, Scale, info->current_w, info->current_h, fits);
        }
        Scale = fits;
    }
}

/*==== Enlarging ====*/

// Copies one row of w pixels of bytes bytes each, every pixel n times.
static void WidenRow(const Uint8 *from, Uint8 *to, int w, int bytes, int n)
{
    if (bytes == 4)
    {
        const Uint32 *src = (const Uint32 *)from;
        Uint32 *dst = (Uint32 *)to;
        for (int i = 0; i < w; i++)
        {
            Uint32 v = src[i];
            for (int k = 0; k < n; k++)
            {
                *dst++ = v;
            }
        }
        return;
    }
    for (int i = 0; i < w; i++)
    {
        for (int k = 0; k < n; k++)
        {
            memcpy(to, from, (size_t)bytes);
            to += bytes;
        }
        from += bytes;
    }
}

void EnlargeRect(SDL_Surface *from, int x, int y, int w, int h, int n, SDL_Surface *to, int dx,
                 int dy)
{
    if (!from || !to || n < 1 || from->format->BytesPerPixel != to->format->BytesPerPixel)
    {
        return;
    }
    // Clip to the source, then to what of the target the enlargement covers.
    if (x < 0)
    {
        w += x;
        dx -= x * n;
        x = 0;
    }
    if (y < 0)
    {
        h += y;
        dy -= y * n;
        y = 0;
    }
    w = x + w > from->w ? from->w - x : w;
    h = y + h > from->h ? from->h - y : h;
    if (dx < 0 || dy < 0 || dx + w * n > to->w || dy + h * n > to->h || w < 1 || h < 1)
    {
        return; // the callers place the picture inside the window
    }
    int bytes = from->format->BytesPerPixel;
    SDL_LockSurface(from);
    SDL_LockSurface(to);
    for (int j = 0; j < h; j++)
    {
        const Uint8 *src = (const Uint8 *)from->pixels + (y + j) * from->pitch + x * bytes;
        Uint8 *first = (Uint8 *)to->pixels + (dy + j * n) * to->pitch + dx * bytes;
        WidenRow(src, first, w, bytes, n);
        // The other n-1 rows of the block are the same bytes.
        for (int k = 1; k < n; k++)
        {
            memcpy(first + k * to->pitch, first, (size_t)(w * n * bytes));
        }
    }
    SDL_UnlockSurface(to);
    SDL_UnlockSurface(from);
}

/*==== Held pushes: set by HoldPushes, sent by ReleasePushes ====*/

static int Holding = 0;
static SDL_Surface *HeldTo = nullptr; // the surface the held rectangles are of
static SDL_Rect Held[2 * MAX_PUSH_RECTS];
static int HeldCount = 0;

/*==== The picture ====*/

void OpenPicture(SDL_Surface *window)
{
    // What was held is of the old window, which the library has freed; the
    // new one is drawn whole.
    HeldCount = 0;
    HeldTo = nullptr;
    WindowSurface = window;
    if (Picture)
    {
        SDL_FreeSurface(Picture);
        Picture = nullptr;
    }
    // Whatever the picture held is gone with the mode.
    TellPush(0, 0, (Uint32)WIDTH, (Uint32)HEIGHT);
    PictureX = (window->w - WIDTH * Scale) / 2;
    PictureY = (window->h - HEIGHT * Scale) / 2;
    if (PictureX < 0 || PictureY < 0)
    {
        PictureX = PictureY = 0;
    }
    if (Scale == 1 && window->w == WIDTH && window->h == HEIGHT)
    {
        screen = window;
        return;
    }
    const SDL_PixelFormat *f = window->format;
    Picture = SDL_CreateRGBSurface(SDL_SWSURFACE, WIDTH, HEIGHT, f->BitsPerPixel, f->Rmask,
                                   f->Gmask, f->Bmask, f->Amask);
    if (!Picture)
    {
        fprintf(stderr, "Couldn't make the %ix%i picture: %s\n", WIDTH, HEIGHT, SDL_GetError());
        exit(2);
    }
    screen = Picture;
    if (PictureX > 0 || PictureY > 0)
    {
        // The margin of a full-screen surface stays black.
        SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
        SDL_UpdateRect(window, 0, 0, 0, 0);
    }
}

// Cuts the rectangle (x, y, w, h) to the picture and enlarges it into its
// place in the window; the window's rectangle in out. 0 when nothing of it
// lies on the picture.
// Cuts (x, y, w, h) to the surface into out; 0 when nothing of it is left.
// The library refuses, without a word, an update that passes the edge of
// the surface, so a box drawn one row past the window's foot (its drawing
// clipped, as every drawing call clips) must not take its push with it.
static int CutToSurface(const SDL_Surface *s, Sint32 x, Sint32 y, Uint32 w, Uint32 h, SDL_Rect *out)
{
    Sint64 x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    Sint64 x1 = (Sint64)x + w > s->w ? s->w : (Sint64)x + w;
    Sint64 y1 = (Sint64)y + h > s->h ? s->h : (Sint64)y + h;
    if (x1 <= x0 || y1 <= y0)
    {
        return 0;
    }
    out->x = (Sint16)x0;
    out->y = (Sint16)y0;
    out->w = (Uint16)(x1 - x0);
    out->h = (Uint16)(y1 - y0);
    return 1;
}

static int EnlargeToWindow(Sint32 x, Sint32 y, Uint32 w, Uint32 h, SDL_Rect *out)
{
    SDL_Rect cut;
    if (!CutToSurface(Picture, x, y, w, h, &cut))
    {
        return 0;
    }
    int wx = PictureX + cut.x * Scale, wy = PictureY + cut.y * Scale;
    EnlargeRect(Picture, cut.x, cut.y, cut.w, cut.h, Scale, WindowSurface, wx, wy);
    out->x = (Sint16)wx;
    out->y = (Sint16)wy;
    out->w = (Uint16)(cut.w * Scale);
    out->h = (Uint16)(cut.h * Scale);
    return 1;
}

static void SendHeld()
{
    if (HeldCount > 0)
    {
        SDL_UpdateRects(HeldTo, HeldCount, Held);
    }
    HeldCount = 0;
    HeldTo = nullptr;
}

// The one way pushes reach the library: at once, or held for the step's
// one call. Rectangles are inside the surface already.
static void Update(SDL_Surface *surface, int n, SDL_Rect *rects)
{
    if (!Holding)
    {
        SDL_UpdateRects(surface, n, rects);
        return;
    }
    if (surface != HeldTo || HeldCount + n > (int)(sizeof Held / sizeof Held[0]))
    {
        SendHeld();
    }
    HeldTo = surface;
    for (int i = 0; i < n && HeldCount < (int)(sizeof Held / sizeof Held[0]); i++)
    {
        Held[HeldCount++] = rects[i];
    }
}

void HoldPushes()
{
    Holding = 1;
}

void ReleasePushes()
{
    SendHeld();
    Holding = 0;
}

void PushPictureRects(const SDL_Rect *rects, int count)
{
    SDL_Surface *surface = screen;
    if (!surface || count <= 0)
    {
        return;
    }
    SDL_Rect out[MAX_PUSH_RECTS];
    int n = 0;
    for (int i = 0; i < count && n < MAX_PUSH_RECTS; i++)
    {
        if (rects[i].w == 0 || rects[i].h == 0)
        {
            continue; // the library's "all of it" is not meant here
        }
        TellPush(rects[i].x, rects[i].y, rects[i].w, rects[i].h);
        if (surface != Picture || !WindowSurface)
        {
            n += CutToSurface(surface, rects[i].x, rects[i].y, rects[i].w, rects[i].h, &out[n]);
        }
        else
        {
            n += EnlargeToWindow(rects[i].x, rects[i].y, rects[i].w, rects[i].h, &out[n]);
        }
    }
    if (n > 0)
    {
        Update(surface == Picture && WindowSurface ? WindowSurface : surface, n, out);
    }
}

void PushPicture(Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    SDL_Surface *surface = screen;
    if (!surface)
    {
        return;
    }
    if (w == 0 && h == 0)
    {
        TellPush(0, 0, (Uint32)surface->w, (Uint32)surface->h); // the library's "all of it"
    }
    else
    {
        TellPush(x, y, w, h);
    }
    if (surface != Picture || !WindowSurface)
    {
        SDL_Rect cut;
        if (w == 0 && h == 0)
        {
            cut = {0, 0, (Uint16)surface->w, (Uint16)surface->h};
            Update(surface, 1, &cut);
        }
        else if (CutToSurface(surface, x, y, w, h, &cut))
        {
            Update(surface, 1, &cut);
        }
        return;
    }
    if (w == 0 && h == 0)
    {
        x = y = 0;
        w = (Uint32)Picture->w;
        h = (Uint32)Picture->h;
    }
    SDL_Rect out;
    if (EnlargeToWindow(x, y, w, h, &out))
    {
        Update(WindowSurface, 1, &out);
    }
}

// Rounds towards minus infinity, so the margin left of or above the
// picture maps to negative picture pixels.
static int FloorDiv(int a, int n)
{
    return a >= 0 ? a / n : -((-a + n - 1) / n);
}

void WindowToPicture(int wx, int wy, int *x, int *y)
{
    *x = FloorDiv(wx - PictureX, Scale);
    *y = FloorDiv(wy - PictureY, Scale);
}

int OnPicture(int x, int y)
{
    return x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT;
}
