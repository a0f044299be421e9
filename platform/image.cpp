// Loading images. Every image the editor ships is a BMP, which the media
// library reads itself; the image library, which can read the other formats
// a level's background may name, is opened only when such an image is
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

SDL_Surface *LoadImageRW(SDL_RWops *rw, const char *ext)
{
    // The media library's reader gives the same surface as the image
    // library's for every BMP it takes (the same masks, pitch and pixels);
    // it refuses other formats and compressed BMPs, which go on from the
    // stream's start to the image library.
    int start = SDL_RWtell(rw);
    SDL_Surface *image = SDL_LoadBMP_RW(rw, 0);
    ImageLoader load = image ? nullptr : ImageLibrary();
    if (image || !load || SDL_RWseek(rw, start, RW_SEEK_SET) < 0)
    {
        SDL_RWclose(rw);
        return image;
    }
    return load(rw, 1, (char *)ext);
}
