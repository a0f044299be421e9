// Loading images. Every image the editor ships is a BMP, which the media
// library reads itself (with its 16- and 32-bit pixels put right here); the image library, which
// can read the other formats a level's background may name, is opened only when such an image is
// asked for. Linked at start-up, it and the codecs it brings (about a dozen
// shared libraries) would be loaded into every run, --check and --version
// too, for images that most runs never see.
#include <dlfcn.h>

#include "platform/platform.h"

// The image library's name as its package installs it (SDL_image 1.2).
static const char IMAGE_LIBRARY[] = "libSDL_image-1.2.so.0";

// IMG_LoadTyped_RW: the stream, whether to close it, the format's name.
typedef SDL_Surface *(*ImageLoader)(SDL_RWops *rw, int freesrc, char *type);

/*==== Globals: set at the first image that is not a BMP, kept for the run ====*/

static int ImageLibraryTried = 0;              // 1 once the library was looked for
static ImageLoader ImageLibraryLoad = nullptr; // its loader, or null when absent

// The image library's loader, opened the first time; null when the library
// is not installed.
static ImageLoader ImageLibrary()
{
    if (!ImageLibraryTried)
    {
        ImageLibraryTried = 1;
        void *library = dlopen(IMAGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library)
        {
            ImageLibraryLoad = (ImageLoader)dlsym(library, "IMG_LoadTyped_RW");
        }
    }
    return ImageLibraryLoad;
}

/*==== BMP pixels wider than their colour ====*/

constexpr Uint32 BI_BITFIELDS = 3; // the colour masks are given in the header
constexpr int BMP_FILE_HEADER = 14;
constexpr int BMP_ALPHA_MASK_END = 56; // a header this long holds an alpha mask

// Little-endian unsigned number of n bytes at b.
static Uint32 ReadLe(const Uint8 *b, int n)
{
    Uint32 value = 0;
    for (int i = n - 1; i >= 0; i--)
    {
        value = value << 8 | b[i];
    }
    return value;
}

// The alpha mask the BMP's header declares, read from the stream's start:
// only a header long enough to hold one (V4, V5) whose colours are given by
// masks can declare it. Returns 0 when there is none, or when the mask
// would share bits with a colour or reach past the pixel.
static Uint32 DeclaredAlphaMask(SDL_RWops *rw, int start, const SDL_PixelFormat *format)
{
    Uint8 b[BMP_FILE_HEADER + BMP_ALPHA_MASK_END];
    if (SDL_RWseek(rw, start, RW_SEEK_SET) < 0 || SDL_RWread(rw, b, sizeof b, 1) != 1)
    {
        return 0;
    }
    const Uint8 *info = b + BMP_FILE_HEADER;
    if (ReadLe(info, 4) < (Uint32)BMP_ALPHA_MASK_END || ReadLe(info + 16, 4) != BI_BITFIELDS)
    {
        return 0;
    }
    Uint32 alpha = ReadLe(info + 52, 4);
    Uint32 colour = format->Rmask | format->Gmask | format->Bmask;
    Uint32 pixel = format->BitsPerPixel == 32 ? 0xffffffffu : (1u << format->BitsPerPixel) - 1;
    return (alpha & colour) == 0 && (alpha & ~pixel) == 0 ? alpha : 0;
}

// The same picture with the declared alpha mask, which SDL_LoadBMP leaves
// out; frees the image. Null when there is no memory.
static SDL_Surface *WithAlphaMask(SDL_Surface *image, Uint32 alpha)
{
    const SDL_PixelFormat *f = image->format;
    SDL_Surface *out = SDL_CreateRGBSurface(SDL_SWSURFACE | SDL_SRCALPHA, image->w, image->h,
                                            f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, alpha);
    if (out)
    {
        int row = image->pitch < out->pitch ? image->pitch : out->pitch;
        for (int y = 0; y < image->h; y++)
        {
            memcpy((Uint8 *)out->pixels + y * out->pitch,
                   (const Uint8 *)image->pixels + y * image->pitch, row);
        }
    }
    SDL_FreeSurface(image);
    return out;
}

// Clears the bits of every pixel that belong to no colour: the pad byte of
// a 32-bit pixel, the top bit of a 555 one. Left in, they make a pixel
// differ from the colour it shows, and a colour key on it misses.
static void ClearUnusedBits(SDL_Surface *image)
{
    const SDL_PixelFormat *f = image->format;
    Uint32 colour = f->Rmask | f->Gmask | f->Bmask;
    for (int y = 0; y < image->h; y++)
    {
        Uint8 *row = (Uint8 *)image->pixels + y * image->pitch;
        for (int x = 0; x < image->w; x++)
        {
            if (f->BytesPerPixel == 4)
            {
                ((Uint32 *)row)[x] &= colour;
            }
            else
            {
                ((Uint16 *)row)[x] &= (Uint16)colour;
            }
        }
    }
}

// A 16- or 32-bit BMP as the editor shows it. SDL_LoadBMP gives every such
// file an alpha mask of 0 and keeps the bits beside the colours in each
// pixel. The alpha is taken only where a V4 or V5 header declares its mask:
// a BI_RGB file's fourth byte is padding (0 in most files, 255 in many, 0
// everywhere would make the picture vanish), and a 40-byte header followed
// by three masks has no alpha mask at all. Every other file stays opaque,
// with the unused bits cleared.
static SDL_Surface *SettleWidePixels(SDL_Surface *image, SDL_RWops *rw, int start)
{
    int bits = image->format->BitsPerPixel;
    if (bits != 16 && bits != 32)
    {
        return image;
    }
    Uint32 alpha = bits == 32 ? DeclaredAlphaMask(rw, start, image->format) : 0;
    if (alpha)
    {
        return WithAlphaMask(image, alpha);
    }
    ClearUnusedBits(image);
    return image;
}

SDL_Surface *LoadImageRW(SDL_RWops *rw, const char *ext)
{
    // The media library's reader gives the same surface as the image
    // library's for every BMP of up to 24 bits it takes (the same masks,
    // pitch and pixels); wider pixels are settled above. It refuses other
    // formats and compressed BMPs, which go on from the stream's start to
    // the image library.
    int start = SDL_RWtell(rw);
    SDL_Surface *image = SDL_LoadBMP_RW(rw, 0);
    if (image)
    {
        image = SettleWidePixels(image, rw, start);
    }
    ImageLoader load = image ? nullptr : ImageLibrary();
    if (image || !load || SDL_RWseek(rw, start, RW_SEEK_SET) < 0)
    {
        SDL_RWclose(rw);
        return image;
    }
    return load(rw, 1, (char *)ext);
}
