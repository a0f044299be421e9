// The artwork generator: draws every image the editor loads (elements,
// shades, status images, icon) and the tileable backgrounds, and writes
// them as BMP files under a data directory.
//
// Run it by hand after changing a picture: `build/tools/artgen data`. The
// images it writes are committed, so nobody needs to run it to use the
// editor. Everything is drawn from code and fixed numbers, so a run gives
// the same files every time.
//
// Conventions of the pictures: magenta (255, 0, 255) is the transparent key
// and is never used as a colour; the light comes from the top left, so
// edges facing it are lighter and the shades fall to the bottom right; the
// translucent floor elements get bold shapes and strong contrast, because
// they are drawn at alpha 96 to 200.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <SDL.h>
#include <SDL_gfxPrimitives.h>

#include "level/levelfile.h"
#include "level/records.h"

/*==== Basic pixel work ====*/

constexpr int CELL = 20;
constexpr int SHADE_OFFSET = 4; // how far a shade falls right and down

struct Rgb
{
    int r, g, b;
};

static const Rgb KEY = {255, 0, 255};

static int Clamp(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

static Rgb Mix(Rgb a, Rgb b, double t)
{
    if (t < 0)
    {
        t = 0;
    }
    if (t > 1)
    {
        t = 1;
    }
    return {(int)lround(a.r + (b.r - a.r) * t), (int)lround(a.g + (b.g - a.g) * t),
            (int)lround(a.b + (b.b - a.b) * t)};
}

static Rgb Scale(Rgb a, double f)
{
    return {Clamp((int)lround(a.r * f)), Clamp((int)lround(a.g * f)), Clamp((int)lround(a.b * f))};
}

// A 32-bit image cleared to the key colour.
static SDL_Surface *NewImage(int w, int h)
{
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xff0000, 0x00ff00, 0x0000ff, 0);
    if (!s)
    {
        fprintf(stderr, "artgen: no surface: %s\n", SDL_GetError());
        exit(1);
    }
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, KEY.r, KEY.g, KEY.b));
    return s;
}

static Uint32 *PixelPtr(SDL_Surface *s, int x, int y)
{
    return (Uint32 *)((Uint8 *)s->pixels + y * s->pitch + x * 4);
}

// Writes one pixel; a colour that comes out as the key is nudged off it,
// so only untouched pixels are transparent.
static void Put(SDL_Surface *s, int x, int y, Rgb c)
{
    if (x < 0 || y < 0 || x >= s->w || y >= s->h)
    {
        return;
    }
    c = {Clamp(c.r), Clamp(c.g), Clamp(c.b)};
    if (c.r == 255 && c.g == 0 && c.b == 255)
    {
        c.g = 1;
    }
    *PixelPtr(s, x, y) = SDL_MapRGB(s->format, c.r, c.g, c.b);
}

static Rgb Get(SDL_Surface *s, int x, int y)
{
    Uint8 r, g, b;
    SDL_GetRGB(*PixelPtr(s, x, y), s->format, &r, &g, &b);
    return {r, g, b};
}

static int IsKey(SDL_Surface *s, int x, int y)
{
    if (x < 0 || y < 0 || x >= s->w || y >= s->h)
    {
        return 1;
    }
    Rgb c = Get(s, x, y);
    return c.r == 255 && c.g == 0 && c.b == 255;
}

// Blends c over the pixel by t, leaving transparent pixels alone.
static void Tint(SDL_Surface *s, int x, int y, Rgb c, double t)
{
    if (IsKey(s, x, y))
    {
        return;
    }
    Put(s, x, y, Mix(Get(s, x, y), c, t));
}

// Shapes through the graphics library, always opaque so that no edge pixel
// is blended with the key colour.
static void Box(SDL_Surface *s, int x0, int y0, int x1, int y1, Rgb c)
{
    boxRGBA(s, x0, y0, x1, y1, c.r, c.g, c.b, 255);
}

static void Disc(SDL_Surface *s, int x, int y, int r, Rgb c)
{
    filledCircleRGBA(s, x, y, r, c.r, c.g, c.b, 255);
}

static void Oval(SDL_Surface *s, int x, int y, int rx, int ry, Rgb c)
{
    filledEllipseRGBA(s, x, y, rx, ry, c.r, c.g, c.b, 255);
}

static void Line(SDL_Surface *s, int x0, int y0, int x1, int y1, Rgb c)
{
    lineRGBA(s, x0, y0, x1, y1, c.r, c.g, c.b, 255);
}

static void Poly(SDL_Surface *s, const Sint16 *xs, const Sint16 *ys, int n, Rgb c)
{
    filledPolygonRGBA(s, xs, ys, n, c.r, c.g, c.b, 255);
}

// A disc of radius r around a centre between pixels (cx, cy may be x.5).
static void SoftDisc(SDL_Surface *s, double cx, double cy, double r, Rgb c)
{
    for (int y = 0; y < s->h; y++)
    {
        for (int x = 0; x < s->w; x++)
        {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= r * r)
            {
                Put(s, x, y, c);
            }
        }
    }
}

// Small deterministic noise in -1..1 for texture.
static double Noise(int x, int y, int seed)
{
    unsigned h = (unsigned)x * 374761393u + (unsigned)y * 668265263u + (unsigned)seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffff) / 32767.5 - 1.0;
}

// Smooth noise that repeats every period pixels (period a multiple of grid).
static double SmoothNoise(double x, double y, int grid, int period, int seed)
{
    int cells = period / grid;
    double gx = x / grid, gy = y / grid;
    int x0 = (int)floor(gx), y0 = (int)floor(gy);
    double fx = gx - x0, fy = gy - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j)
    { return Noise(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
    double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Darkens the opaque pixels that border on transparency at the bottom
// right and lightens those at the top left: a rim lit from the top left.
static void RimLight(SDL_Surface *s, double light, double dark)
{
    SDL_Surface *copy = SDL_ConvertSurface(s, s->format, SDL_SWSURFACE);
    for (int y = 0; y < s->h; y++)
    {
        for (int x = 0; x < s->w; x++)
        {
            if (IsKey(copy, x, y))
            {
                continue;
            }
            Rgb c = Get(copy, x, y);
            if (IsKey(copy, x + 1, y) || IsKey(copy, x, y + 1))
            {
                Put(s, x, y, Scale(c, dark));
            }
            else if (IsKey(copy, x - 1, y) || IsKey(copy, x, y - 1))
            {
                Put(s, x, y, Mix(c, {255, 255, 255}, light));
            }
        }
    }
    SDL_FreeSurface(copy);
}

// A dark line around the opaque part, drawn on the transparent pixels next
// to it, so a shape stands out on any floor.
static void OutlineAround(SDL_Surface *s, Rgb c)
{
    SDL_Surface *copy = SDL_ConvertSurface(s, s->format, SDL_SWSURFACE);
    for (int y = 0; y < s->h; y++)
    {
        for (int x = 0; x < s->w; x++)
        {
            if (IsKey(copy, x, y) && (!IsKey(copy, x + 1, y) || !IsKey(copy, x - 1, y) ||
                                      !IsKey(copy, x, y + 1) || !IsKey(copy, x, y - 1)))
            {
                Put(s, x, y, c);
            }
        }
    }
    SDL_FreeSurface(copy);
}

// The shade of an image: its silhouette in near-black, moved right and down
// by the offset, on a canvas big enough to hold it.
static SDL_Surface *ShadeOf(SDL_Surface *img)
{
    SDL_Surface *s = NewImage(img->w + SHADE_OFFSET, img->h + SHADE_OFFSET);
    for (int y = 0; y < img->h; y++)
    {
        for (int x = 0; x < img->w; x++)
        {
            if (!IsKey(img, x, y))
            {
                Put(s, x + SHADE_OFFSET, y + SHADE_OFFSET, {8, 8, 12});
            }
        }
    }
    return s;
}

static const char *OutDir = "data";

static void Save(SDL_Surface *s, const char *name)
{
    char path[512];
    FormatText(path, sizeof path, "%s/%s", OutDir, name);
    if (SDL_SaveBMP(s, path) != 0)
    {
        fprintf(stderr, "artgen: cannot write %s: %s\n", path, SDL_GetError());
        exit(1);
    }
    printf("wrote %s (%dx%d)\n", path, s->w, s->h);
}

static void SaveFree(SDL_Surface *s, const char *name)
{
    Save(s, name);
    SDL_FreeSurface(s);
}

/*==== Foreground elements: opaque, they cast shades ====*/

// Stone blocks: two courses of large slate blocks, each block bevelled.
static SDL_Surface *DrawWall()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    const Rgb face = {104, 112, 134}, mortar = {46, 50, 62};
    Box(s, 0, 0, 19, 19, mortar);
    struct
    {
        int x0, y0, x1, y1;
    } blocks[] = {{0, 0, 11, 9}, {12, 0, 19, 9}, {0, 10, 5, 19}, {6, 10, 19, 19}};
    int n = 0;
    for (auto b : blocks)
    {
        double shade = 1.0 + 0.06 * ((n++ % 3) - 1);
        for (int y = b.y0; y <= b.y1 - 1; y++)
        {
            for (int x = b.x0; x <= b.x1 - 1; x++)
            {
                Rgb c = Scale(face, shade + 0.06 * Noise(x, y, 3));
                if (x == b.x0 || y == b.y0)
                {
                    c = Mix(c, {220, 226, 240}, 0.45);
                }
                else if (x == b.x1 - 1 || y == b.y1 - 1)
                {
                    c = Scale(c, 0.7);
                }
                Put(s, x, y, c);
            }
        }
    }
    RimLight(s, 0.2, 0.55);
    return s;
}

// Small red bricks in five courses: a thin wall, clearly not stone.
static SDL_Surface *DrawTinyWall()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    const Rgb brick = {168, 74, 48}, mortar = {198, 188, 170};
    Box(s, 0, 0, 19, 19, mortar);
    for (int row = 0; row < 5; row++)
    {
        int y0 = row * 4;
        int shift = (row % 2) ? 5 : 0;
        for (int bx = -10; bx < 20; bx += 10)
        {
            int x0 = bx + shift, x1 = bx + shift + 8;
            for (int y = y0; y <= y0 + 2; y++)
            {
                for (int x = x0; x <= x1; x++)
                {
                    Rgb c =
                        Scale(brick, 1.0 + 0.08 * Noise(x, y, 5) + 0.05 * ((bx / 10 + row) % 2));
                    if (y == y0)
                    {
                        c = Mix(c, {255, 200, 170}, 0.3);
                    }
                    if (y == y0 + 2)
                    {
                        c = Scale(c, 0.75);
                    }
                    Put(s, x, y, c);
                }
            }
        }
    }
    RimLight(s, 0.15, 0.6);
    return s;
}

// A wooden crate: a frame of boards, a diagonal brace and nails.
static SDL_Surface *DrawCrate()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    const Rgb wood = {200, 142, 72}, dark = {98, 62, 28}, inner = {160, 108, 52};
    Box(s, 1, 1, 18, 18, dark);
    // inner boards
    for (int y = 4; y <= 15; y++)
    {
        for (int x = 4; x <= 15; x++)
        {
            Rgb c = Scale(inner, 1.0 + 0.07 * Noise(x / 3, y, 7));
            if (x == 8 || x == 12)
            {
                c = Scale(c, 0.72);
            }
            Put(s, x, y, c);
        }
    }
    // diagonal brace
    for (int i = 0; i < 14; i++)
    {
        for (int w = -1; w <= 1; w++)
        {
            Put(s, 3 + i + w, 3 + i, Mix(wood, {255, 230, 180}, w < 0 ? 0.25 : 0.0));
        }
        Put(s, 3 + i + 2, 3 + i, dark);
    }
    // frame boards
    for (int i = 2; i <= 17; i++)
    {
        for (int t = 0; t < 2; t++)
        {
            Put(s, i, 2 + t, Mix(wood, {255, 235, 190}, t ? 0.0 : 0.3));
            Put(s, 2 + t, i, Mix(wood, {255, 235, 190}, t ? 0.0 : 0.3));
            Put(s, i, 16 + t, Scale(wood, t ? 0.75 : 0.9));
            Put(s, 16 + t, i, Scale(wood, t ? 0.75 : 0.9));
        }
    }
    // nails in the corners
    const int nails[4][2] = {{3, 3}, {16, 3}, {3, 16}, {16, 16}};
    for (auto &n : nails)
    {
        Put(s, n[0], n[1], {70, 70, 78});
    }
    RimLight(s, 0.0, 0.7);
    return s;
}

// Lights a round body as a ball lit from the top left.
static void ShadeBall(SDL_Surface *s, double cx, double cy, double r, Rgb base, double shine)
{
    for (int y = 0; y < s->h; y++)
    {
        for (int x = 0; x < s->w; x++)
        {
            double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
            double d2 = dx * dx + dy * dy;
            if (d2 > 1 || IsKey(s, x, y))
            {
                continue;
            }
            double nz = sqrt(1 - d2);
            double lit = (-dx * 0.55 - dy * 0.55 + nz * 0.63);
            double diffuse = 0.35 + 0.75 * (lit < 0 ? 0 : lit);
            Rgb c = Scale(Get(s, x, y), diffuse);
            double hx = dx + 0.38, hy = dy + 0.38;
            double glint = exp(-(hx * hx + hy * hy) * 18) * shine;
            Put(s, x, y, Mix(c, {255, 255, 255}, glint));
            (void)base;
        }
    }
}

// A wooden barrel standing upright: bulging staves, two iron hoops, lit
// from the left as a cylinder.
static SDL_Surface *DrawBarrel()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    const Rgb wood = {176, 112, 54}, iron = {78, 78, 88};
    for (int y = 1; y <= 18; y++)
    {
        double half = 6.6 + 2.4 * sin(M_PI * (y - 0.5) / 18.5);
        for (int x = 0; x < 20; x++)
        {
            double u = (x + 0.5 - 10) / half;
            if (u < -1 || u > 1)
            {
                continue;
            }
            double lit = 1 - (u + 0.35) * (u + 0.35);
            double diffuse = 0.45 + 0.7 * (lit < 0 ? 0 : lit);
            int hoop = (y == 4 || y == 5 || y == 14 || y == 15);
            int stave = !hoop && (fabs(u) > 0.47 && fabs(u) < 0.6);
            Rgb c = hoop ? iron : wood;
            c = Scale(c, diffuse + 0.05 * Noise(x, y / 3, 9));
            if (stave || (!hoop && fabs(u) < 0.06))
            {
                c = Scale(c, 0.72);
            }
            if (y == 4 || y == 14)
            {
                c = Mix(c, {220, 220, 230}, 0.3);
            }
            if (y == 1)
            {
                c = Mix(c, {240, 200, 150}, 0.35); // the rim of the top
            }
            Put(s, x, y, c);
        }
    }
    RimLight(s, 0.0, 0.6);
    return s;
}

// The high explosive: a black bomb with a red warning band, a fuse and a
// bright spark, on the same round body as the barrel.
static SDL_Surface *DrawExplosive()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    SoftDisc(s, 10, 10, 9.6, {52, 48, 56});
    // red-and-yellow warning band across the body
    for (int y = 0; y < 20; y++)
    {
        for (int x = 0; x < 20; x++)
        {
            if (IsKey(s, x, y))
            {
                continue;
            }
            int band = x + y;
            if (band >= 17 && band <= 22)
            {
                Put(s, x, y, ((x - y + 40) / 3) % 2 ? Rgb{230, 30, 24} : Rgb{250, 210, 30});
            }
        }
    }
    ShadeBall(s, 10, 10, 10.0, {}, 0.8);
    // fuse cap and fuse
    Box(s, 13, 3, 16, 5, {120, 120, 128});
    Put(s, 13, 3, {190, 190, 200});
    Line(s, 16, 3, 17, 1, {150, 110, 60});
    // spark
    Put(s, 18, 0, {255, 255, 220});
    Put(s, 17, 0, {255, 200, 40});
    Put(s, 19, 0, {255, 200, 40});
    Put(s, 18, 1, {255, 160, 20});
    Put(s, 19, 1, {255, 240, 120});
    return s;
}

// The BEM, a small green creature: round body, two big eyes, antennae, feet.
static SDL_Surface *DrawBem()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    const Rgb green = {92, 200, 64}, dark = {30, 90, 24};
    // antennae
    Line(s, 7, 5, 5, 1, dark);
    Line(s, 12, 5, 14, 1, dark);
    Disc(s, 5, 1, 1, {250, 220, 60});
    Disc(s, 14, 1, 1, {250, 220, 60});
    // feet
    Oval(s, 5, 18, 3, 1, dark);
    Oval(s, 14, 18, 3, 1, dark);
    // body
    SoftDisc(s, 9.5, 11, 7.6, green);
    ShadeBall(s, 9.5, 11, 8.2, {}, 0.45);
    // eyes
    SoftDisc(s, 6.5, 9, 2.7, {250, 250, 250});
    SoftDisc(s, 12.5, 9, 2.7, {250, 250, 250});
    Put(s, 7, 9, {10, 10, 20});
    Put(s, 7, 10, {10, 10, 20});
    Put(s, 13, 9, {10, 10, 20});
    Put(s, 13, 10, {10, 10, 20});
    Put(s, 6, 8, {255, 255, 255});
    // grin
    Line(s, 7, 14, 12, 14, {40, 60, 30});
    Put(s, 6, 13, {40, 60, 30});
    Put(s, 13, 13, {40, 60, 30});
    Put(s, 8, 15, {240, 240, 240});
    Put(s, 11, 15, {240, 240, 240});
    OutlineAround(s, {20, 50, 16});
    return s;
}

/*==== Floor elements: drawn translucent over the background ====*/

// Start: a green pad with a white "go" triangle.
static SDL_Surface *DrawStart()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    SoftDisc(s, 10, 10, 9.8, {20, 120, 30});
    SoftDisc(s, 10, 10, 8.2, {60, 230, 80});
    const Sint16 xs[] = {7, 15, 7}, ys[] = {4, 10, 16};
    Poly(s, xs, ys, 3, {245, 255, 245});
    return s;
}

// Exit: a chequered finish square in a gold frame.
static SDL_Surface *DrawExit()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    Box(s, 0, 0, 19, 19, {230, 180, 40});
    for (int y = 2; y <= 17; y++)
    {
        for (int x = 2; x <= 17; x++)
        {
            int check = ((x - 2) / 4 + (y - 2) / 4) % 2;
            Put(s, x, y, check ? Rgb{16, 16, 16} : Rgb{250, 250, 250});
        }
    }
    return s;
}

// Retarder: a puddle of sticky lime goo with dark bubbles.
static SDL_Surface *DrawRetarder()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    const Rgb tar = {190, 235, 40};
    SoftDisc(s, 8, 8, 6.5, tar);
    SoftDisc(s, 13, 11, 6.5, tar);
    SoftDisc(s, 7, 13, 5.0, tar);
    SoftDisc(s, 14, 5, 3.5, tar);
    const double bubbles[][3] = {{7, 7, 2.2}, {13, 12, 2.6}, {6, 14, 1.6}, {14, 5, 1.4}};
    for (auto &b : bubbles)
    {
        for (int y = 0; y < 20; y++)
        {
            for (int x = 0; x < 20; x++)
            {
                double dx = x + 0.5 - b[0], dy = y + 0.5 - b[1];
                double d = sqrt(dx * dx + dy * dy);
                if (d <= b[2] && d > b[2] - 1.0)
                {
                    Put(s, x, y, {40, 70, 10});
                }
            }
        }
    }
    OutlineAround(s, {40, 70, 10});
    return s;
}

// Ice: a pale blue sheet with white glints and a crack.
static SDL_Surface *DrawIce()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    for (int y = 0; y < 20; y++)
    {
        for (int x = 0; x < 20; x++)
        {
            double t = (x + y) / 38.0;
            Put(s, x, y, Mix({200, 240, 255}, {110, 180, 240}, t + 0.05 * Noise(x, y, 11)));
        }
    }
    for (int i = 0; i < 7; i++)
    {
        Put(s, 3 + i, 9 - i, {255, 255, 255});
        Put(s, 4 + i, 9 - i, {235, 250, 255});
    }
    for (int i = 0; i < 4; i++)
    {
        Put(s, 11 + i, 17 - i, {255, 255, 255});
    }
    Line(s, 13, 4, 10, 10, {70, 130, 200});
    Line(s, 10, 10, 12, 15, {70, 130, 200});
    Line(s, 10, 10, 6, 12, {70, 130, 200});
    for (int i = 0; i < 20; i++)
    {
        Put(s, i, 0, {235, 250, 255});
        Put(s, 0, i, {235, 250, 255});
        Put(s, i, 19, {60, 120, 190});
        Put(s, 19, i, {60, 120, 190});
    }
    return s;
}

// Dry floor boards with their grain; the flammable one carries a warning
// flame, the burnt-out one is charred.
static void DrawBoards(SDL_Surface *s, Rgb wood, Rgb gap, int seed)
{
    for (int y = 0; y < 20; y++)
    {
        for (int x = 0; x < 20; x++)
        {
            int board = y / 5;
            Rgb c = Scale(wood, 1.0 + 0.1 * Noise(x / 4 + board * 7, board, seed) +
                                    0.06 * sin((x + board * 5) * 1.3));
            if (y % 5 == 4)
            {
                c = gap;
            }
            else if (y % 5 == 0)
            {
                c = Mix(c, {255, 255, 255}, 0.15);
            }
            Put(s, x, y, c);
        }
        int seam = (y / 5) % 2 ? 6 : 14;
        if (y % 5 != 4)
        {
            Put(s, seam, y, gap);
        }
    }
}

static SDL_Surface *DrawFlamable()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    DrawBoards(s, {214, 168, 86}, {110, 70, 30}, 13);
    // warning flame
    const Sint16 ox[] = {10, 14, 14, 12, 10, 6, 6}, oy[] = {3, 9, 13, 16, 16, 13, 9};
    Poly(s, ox, oy, 7, {200, 30, 16});
    const Sint16 ix[] = {10, 12, 12, 10, 8, 8}, iy[] = {8, 11, 14, 15, 14, 11};
    Poly(s, ix, iy, 6, {255, 170, 20});
    Box(s, 9, 12, 10, 13, {255, 240, 140});
    return s;
}

static SDL_Surface *DrawBurntFlamable()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    DrawBoards(s, {64, 54, 46}, {20, 16, 14}, 17);
    for (int y = 0; y < 20; y++)
    {
        for (int x = 0; x < 20; x++)
        {
            double n = SmoothNoise(x, y, 4, 20, 23) + 0.3 * Noise(x, y, 29);
            if (n > 0.35)
            {
                Tint(s, x, y, {150, 146, 140}, 0.6); // ash
            }
            else if (n < -0.6)
            {
                Tint(s, x, y, {10, 8, 8}, 0.7); // char
            }
        }
    }
    Put(s, 5, 7, {230, 80, 20});
    Put(s, 13, 12, {255, 120, 30});
    Put(s, 9, 16, {200, 60, 20});
    return s;
}

// Hot: a glowing grate, white-hot in the middle, dark red at its rim.
static SDL_Surface *DrawHot()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    for (int y = 0; y < 20; y++)
    {
        for (int x = 0; x < 20; x++)
        {
            double dx = x - 9.5, dy = y - 9.5;
            double d = sqrt(dx * dx + dy * dy) / 13.5;
            Rgb c = d < 0.5 ? Mix({255, 240, 150}, {255, 130, 20}, d / 0.5)
                            : Mix({255, 130, 20}, {150, 20, 10}, (d - 0.5) / 0.5);
            if (x % 5 == 0 || y % 5 == 0)
            {
                c = Mix(c, {60, 10, 6}, 0.75); // the bars of the grate
            }
            Put(s, x, y, c);
        }
    }
    return s;
}

// Teleport: violet and cyan rings around a white core, with sparks.
static SDL_Surface *DrawTeleport()
{
    SDL_Surface *s = NewImage(CELL, CELL);
    SoftDisc(s, 10, 10, 9.8, {110, 40, 200});
    SoftDisc(s, 10, 10, 7.6, {30, 20, 70});
    SoftDisc(s, 10, 10, 6.2, {80, 220, 255});
    SoftDisc(s, 10, 10, 4.4, {40, 30, 110});
    SoftDisc(s, 10, 10, 2.4, {255, 255, 255});
    const int sparks[4][2] = {{2, 2}, {17, 2}, {2, 17}, {17, 17}};
    for (auto &p : sparks)
    {
        Put(s, p[0], p[1], {230, 200, 255});
    }
    return s;
}

/*==== Explosion and fire frames ====*/

// A ragged ball of fire: radius r with spikes, colours from the core out.
static void FireBall(SDL_Surface *s, double r, double ragged, int seed, Rgb core, Rgb mid, Rgb rim)
{
    for (int y = 0; y < 20; y++)
    {
        for (int x = 0; x < 20; x++)
        {
            double dx = x + 0.5 - 10, dy = y + 0.5 - 10;
            double a = atan2(dy, dx);
            double d = sqrt(dx * dx + dy * dy);
            double edge = r * (1 + ragged * (0.6 * sin(a * 7 + seed) + 0.4 * sin(a * 11 - seed)));
            if (d > edge)
            {
                continue;
            }
            double t = d / edge;
            Rgb c = t < 0.5 ? Mix(core, mid, t / 0.5) : Mix(mid, rim, (t - 0.5) / 0.5);
            Put(s, x, y, c);
        }
    }
}

static SDL_Surface *DrawExplosion(int frame)
{
    SDL_Surface *s = NewImage(CELL, CELL);
    if (frame == 1)
    {
        // the blast: a white-hot spiked ball
        FireBall(s, 8.5, 0.22, 1, {255, 255, 230}, {255, 200, 40}, {220, 50, 20});
    }
    else if (frame == 2)
    {
        // the fireball at its widest, smoke at its edge
        FireBall(s, 9.6, 0.12, 4, {255, 210, 80}, {240, 100, 20}, {90, 40, 30});
    }
    else
    {
        // what is left: puffs of smoke with a few embers
        const double puffs[][3] = {{7, 8, 4.5}, {13, 7, 4.0}, {10, 13, 5.0}, {5, 14, 3.0}};
        for (auto &p : puffs)
        {
            SoftDisc(s, p[0], p[1], p[2], {120, 116, 112});
        }
        for (auto &p : puffs)
        {
            SoftDisc(s, p[0] - 1, p[1] - 1, p[2] - 2.0, {196, 192, 186});
        }
        Put(s, 9, 11, {255, 140, 30});
        Put(s, 12, 9, {255, 90, 20});
        Put(s, 7, 14, {255, 180, 60});
    }
    return s;
}

// A flame of three tongues; the frames move the tongues.
static SDL_Surface *DrawFire(int frame)
{
    SDL_Surface *s = NewImage(CELL, CELL);
    const int tips[3][3][2] = {
        {{4, 4}, {10, 0}, {16, 5}}, {{3, 6}, {9, 1}, {15, 3}}, {{5, 3}, {11, 2}, {17, 6}}};
    const Rgb layers[3] = {{210, 30, 10}, {255, 130, 10}, {255, 230, 90}};
    for (int layer = 0; layer < 3; layer++)
    {
        double shrink = layer * 0.22;
        Sint16 xs[9], ys[9];
        int n = 0;
        auto add = [&](double x, double y)
        {
            xs[n] = (Sint16)lround(10 + (x - 10) * (1 - shrink));
            ys[n] = (Sint16)lround(19 - (19 - y) * (1 - shrink * 1.2));
            n++;
        };
        const int(*t)[2] = tips[frame];
        add(2, 19);
        add(2, 13);
        add(t[0][0], t[0][1]);
        add(7, 10);
        add(t[1][0], t[1][1]);
        add(13, 9);
        add(t[2][0], t[2][1]);
        add(18, 13);
        add(18, 19);
        Poly(s, xs, ys, n, layers[layer]);
    }
    return s;
}

/*==== Status images ====*/

// The segments of the digits: a (top), b, c (right), d (bottom), e, f
// (left), g (middle).
static const char *const SEGMENTS[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                         "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};

// Draws the segments of a glyph into an 11x15 cell at (ox, oy).
static void DrawSegments(SDL_Surface *s, int ox, int oy, const char *segs, Rgb c)
{
    for (const char *p = segs; *p; p++)
    {
        switch (*p)
        {
        case 'a':
            Box(s, ox + 3, oy + 1, ox + 7, oy + 2, c);
            break;
        case 'b':
            Box(s, ox + 8, oy + 2, ox + 9, oy + 6, c);
            break;
        case 'c':
            Box(s, ox + 8, oy + 8, ox + 9, oy + 12, c);
            break;
        case 'd':
            Box(s, ox + 3, oy + 12, ox + 7, oy + 13, c);
            break;
        case 'e':
            Box(s, ox + 1, oy + 8, ox + 2, oy + 12, c);
            break;
        case 'f':
            Box(s, ox + 1, oy + 2, ox + 2, oy + 6, c);
            break;
        case 'g':
            Box(s, ox + 3, oy + 7, ox + 7, oy + 7, c);
            Box(s, ox + 2, oy + 7, ox + 8, oy + 7, c);
            break;
        }
    }
}

// Lights the lit segments from top to bottom, amber to orange.
static void GradeGlyphs(SDL_Surface *s, Rgb top, Rgb bottom)
{
    for (int y = 0; y < s->h; y++)
    {
        for (int x = 0; x < s->w; x++)
        {
            if (!IsKey(s, x, y))
            {
                Put(s, x, y, Mix(top, bottom, y / (double)(s->h - 1)));
            }
        }
    }
}

static SDL_Surface *DrawNumbers()
{
    SDL_Surface *s = NewImage(110, 15);
    for (int d = 0; d < 10; d++)
    {
        DrawSegments(s, 11 * d, 0, SEGMENTS[d], {255, 255, 255});
    }
    GradeGlyphs(s, {255, 236, 120}, {255, 150, 30});
    OutlineAround(s, {20, 12, 4});
    return s;
}

// The level label: an "L" in the digits' own style, in cyan.
static SDL_Surface *DrawLevelLabel()
{
    SDL_Surface *s = NewImage(13, 15);
    DrawSegments(s, 0, 0, "def", {255, 255, 255});
    Box(s, 8, 12, 9, 13, {255, 255, 255}); // a longer foot, so it reads as a letter
    Box(s, 10, 12, 10, 13, {255, 255, 255});
    GradeGlyphs(s, {170, 240, 255}, {60, 170, 240});
    OutlineAround(s, {4, 14, 24});
    return s;
}

// The time label: a small clock.
static SDL_Surface *DrawTimeLabel()
{
    SDL_Surface *s = NewImage(14, 16);
    SoftDisc(s, 7, 8.5, 6.5, {20, 16, 10});
    SoftDisc(s, 7, 8.5, 5.3, {255, 240, 200});
    Line(s, 6, 8, 6, 4, {20, 16, 10});
    Line(s, 6, 8, 9, 8, {200, 40, 20});
    Box(s, 5, 0, 8, 1, {20, 16, 10}); // the knob on top
    return s;
}

// The lives label: a red heart.
static SDL_Surface *DrawLivesLabel()
{
    SDL_Surface *s = NewImage(14, 14);
    SoftDisc(s, 4.5, 5, 3.7, {220, 30, 40});
    SoftDisc(s, 9.5, 5, 3.7, {220, 30, 40});
    const Sint16 xs[] = {1, 13, 7}, ys[] = {6, 6, 12};
    Poly(s, xs, ys, 3, {220, 30, 40});
    Put(s, 3, 4, {255, 200, 200});
    OutlineAround(s, {40, 0, 0});
    return s;
}

// The window icon, 32x32 and opaque (the window shows it without a mask):
// a crate and a bomb on stone.
static SDL_Surface *DrawIcon()
{
    SDL_Surface *s = NewImage(32, 32);
    Box(s, 0, 0, 31, 31, {46, 50, 62});
    for (int y = 1; y < 31; y++)
    {
        for (int x = 1; x < 31; x++)
        {
            Put(s, x, y, Mix({96, 104, 126}, {60, 66, 82}, (x + y) / 60.0));
        }
    }
    SDL_Surface *crate = DrawCrate();
    SDL_Surface *bomb = DrawExplosive();
    SDL_Rect at = {3, 9, 0, 0};
    SDL_SetColorKey(crate, SDL_SRCCOLORKEY, SDL_MapRGB(crate->format, 255, 0, 255));
    SDL_SetColorKey(bomb, SDL_SRCCOLORKEY, SDL_MapRGB(bomb->format, 255, 0, 255));
    SDL_BlitSurface(crate, nullptr, s, &at);
    at = {11, 2, 0, 0};
    SDL_BlitSurface(bomb, nullptr, s, &at);
    SDL_FreeSurface(crate);
    SDL_FreeSurface(bomb);
    return s;
}

/*==== Tileable backgrounds ====*/

// Rough stone bricks, 32x12, in courses shifted by half a brick.
static SDL_Surface *DrawStoneBg()
{
    SDL_Surface *s = NewImage(64, 48);
    for (int y = 0; y < 48; y++)
    {
        for (int x = 0; x < 64; x++)
        {
            int row = y / 12;
            int shifted = (x + (row % 2) * 16) % 64;
            int brick = shifted / 32;
            int bx = shifted % 32, by = y % 12;
            double tone = 0.9 + 0.1 * Noise(brick, row, 23) + 0.05 * Noise(x, y, 29);
            Rgb c = Scale({92, 84, 76}, tone);
            if (bx == 31 || by == 11)
            {
                c = {42, 38, 36};
            }
            else if (bx == 0 || by == 0)
            {
                c = Mix(c, {160, 150, 140}, 0.35);
            }
            else if (bx == 30 || by == 10)
            {
                c = Scale(c, 0.8);
            }
            Put(s, x, y, c);
        }
    }
    return s;
}

// Blue-grey floor tiles, 16x16 in a chequer.
static SDL_Surface *DrawTileBg()
{
    SDL_Surface *s = NewImage(32, 32);
    for (int y = 0; y < 32; y++)
    {
        for (int x = 0; x < 32; x++)
        {
            int check = (x / 16 + y / 16) % 2;
            Rgb c = check ? Rgb{74, 82, 98} : Rgb{64, 72, 88};
            c = Scale(c, 1.0 + 0.03 * Noise(x, y, 31));
            int tx = x % 16, ty = y % 16;
            if (tx == 15 || ty == 15)
            {
                c = {40, 44, 54};
            }
            else if (tx == 0 || ty == 0)
            {
                c = Mix(c, {140, 150, 170}, 0.3);
            }
            Put(s, x, y, c);
        }
    }
    return s;
}

// Dark tread plate with rivets, 48x48.
static SDL_Surface *DrawMetalBg()
{
    SDL_Surface *s = NewImage(48, 48);
    for (int y = 0; y < 48; y++)
    {
        for (int x = 0; x < 48; x++)
        {
            Rgb c = Scale({70, 74, 76}, 1.0 + 0.04 * Noise(x, y, 37));
            // raised diamonds on a 12-pixel grid, alternating direction
            int gx = x % 12, gy = y % 12;
            int cell = (x / 12 + y / 12) % 2;
            int u = cell ? gx - gy : gx + gy - 11;
            int v = cell ? gx + gy - 11 : gx - gy;
            if (u >= -1 && u <= 1 && v > -7 && v < 7)
            {
                c = u < 0 ? Rgb{98, 102, 106} : (u > 0 ? Rgb{52, 54, 56} : Rgb{84, 88, 92});
            }
            if (x % 48 == 0 || y % 48 == 0)
            {
                c = {110, 116, 118};
            }
            if (x == 47 || y == 47)
            {
                c = {34, 36, 38};
            }
            Put(s, x, y, c);
        }
    }
    const int rivets[4][2] = {{4, 4}, {43, 4}, {4, 43}, {43, 43}};
    for (auto &r : rivets)
    {
        SoftDisc(s, r[0] + 0.5, r[1] + 0.5, 2.2, {54, 56, 58});
        SoftDisc(s, r[0], r[1], 1.4, {150, 156, 160});
    }
    return s;
}

// Packed earth with pebbles, 400x400: one picture for the whole board, and
// still seamless when tiled.
static SDL_Surface *DrawEarthBg()
{
    SDL_Surface *s = NewImage(400, 400);
    for (int y = 0; y < 400; y++)
    {
        for (int x = 0; x < 400; x++)
        {
            double n = 0.55 * SmoothNoise(x, y, 50, 400, 41) +
                       0.3 * SmoothNoise(x, y, 16, 400, 43) + 0.15 * SmoothNoise(x, y, 4, 400, 47);
            Rgb c = Mix({70, 58, 42}, {122, 104, 76}, 0.5 + 0.6 * n);
            c = Scale(c, 1.0 + 0.05 * Noise(x, y, 53));
            Put(s, x, y, c);
        }
    }
    for (int i = 0; i < 160; i++)
    {
        int px = (int)((Noise(i, 1, 59) + 1) * 200) % 400;
        int py = (int)((Noise(i, 2, 61) + 1) * 200) % 400;
        double r = 1.2 + (Noise(i, 3, 67) + 1) * 1.2;
        Rgb c = Mix({100, 96, 90}, {160, 150, 132}, (Noise(i, 4, 71) + 1) / 2);
        for (int y = -4; y <= 4; y++)
        {
            for (int x = -4; x <= 4; x++)
            {
                double d = sqrt(x * x + y * y);
                if (d <= r)
                {
                    Rgb p = (x + y < -1) ? Mix(c, {230, 220, 200}, 0.3) : c;
                    Put(s, (px + x + 400) % 400, (py + y + 400) % 400, p);
                }
                else if (d <= r + 1 && x + y > 0)
                {
                    int qx = (px + x + 400) % 400, qy = (py + y + 400) % 400;
                    Put(s, qx, qy, Scale(Get(s, qx, qy), 0.7));
                }
            }
        }
    }
    return s;
}

/*==== The run ====*/

static void MakeDir(const char *sub)
{
    char path[512];
    FormatText(path, sizeof path, "%s/%s", OutDir, sub);
    mkdir(path, 0755);
}

int main(int argc, char **argv)
{
    if (argc > 1)
    {
        OutDir = argv[1];
    }
    MakeDir("img");
    MakeDir("img/bg");

    SDL_Surface *wall = DrawWall();
    SDL_Surface *tiny = DrawTinyWall();
    SDL_Surface *crate = DrawCrate();
    SDL_Surface *barrel = DrawBarrel();
    SDL_Surface *bomb = DrawExplosive();
    SDL_Surface *bem = DrawBem();
    SDL_Surface *expl1 = DrawExplosion(1);
    SDL_Surface *square = NewImage(CELL, CELL);
    Box(square, 0, 0, CELL - 1, CELL - 1, {0, 0, 0});

    SaveFree(ShadeOf(square), "img/shade-square.bmp");
    SaveFree(ShadeOf(crate), "img/shade-crate.bmp");
    SaveFree(ShadeOf(barrel), "img/shade-round.bmp");
    SaveFree(ShadeOf(bem), "img/shade-bem1.bmp");
    SaveFree(ShadeOf(expl1), "img/shade-expl1.bmp");
    SDL_FreeSurface(square);

    SaveFree(wall, "img/wall.bmp");
    SaveFree(tiny, "img/tinywall.bmp");
    SaveFree(crate, "img/crate.bmp");
    SaveFree(barrel, "img/barel.bmp");
    SaveFree(bomb, "img/explosive.bmp");
    SaveFree(bem, "img/bem1.bmp");
    SaveFree(expl1, "img/expl1.bmp");
    SaveFree(DrawExplosion(2), "img/expl2.bmp");
    SaveFree(DrawExplosion(3), "img/expl3.bmp");

    SaveFree(DrawStart(), "img/start.bmp");
    SaveFree(DrawExit(), "img/exit.bmp");
    SaveFree(DrawRetarder(), "img/retard.bmp");
    SaveFree(DrawIce(), "img/ice.bmp");
    SaveFree(DrawFlamable(), "img/flamable.bmp");
    SaveFree(DrawBurntFlamable(), "img/bo-flamable.bmp");
    SaveFree(DrawHot(), "img/hot.bmp");
    SaveFree(DrawTeleport(), "img/teleport.bmp");
    for (int f = 0; f < 3; f++)
    {
        char name[32];
        FormatText(name, sizeof name, "img/fire%d.bmp", f + 1);
        SaveFree(DrawFire(f), name);
    }

    SaveFree(DrawNumbers(), "img/numbers.bmp");
    SaveFree(DrawLevelLabel(), "img/level.bmp");
    SaveFree(DrawTimeLabel(), "img/time.bmp");
    SaveFree(DrawLivesLabel(), "img/lives.bmp");
    SaveFree(DrawIcon(), "img/icon.bmp");

    SaveFree(DrawStoneBg(), "img/bg/stones.bmp");
    SaveFree(DrawTileBg(), "img/bg/tiles.bmp");
    SaveFree(DrawMetalBg(), "img/bg/plate.bmp");
    SaveFree(DrawEarthBg(), "img/bg/earth.bmp");
    return 0;
}
