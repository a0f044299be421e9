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

typedef SDL_Surface *(*ImageLoader)(const char *path);

/*==== Globals: set at the first image that is not a BMP, kept for the run ====*/

static int ImageLibraryTried = 0;            // 1 once the library was looked for
static ImageLoader ImageLibraryLoad = nullptr; // its IMG_Load, or null when absent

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
            ImageLibraryLoad = (ImageLoader)dlsym(library, "IMG_Load");
        }
    }
    return ImageLibraryLoad;
}

SDL_Surface *LoadImage(const char *path)
{
    // The media library's reader gives the same surface as the image
    // library's for every BMP it takes (the same masks, pitch and pixels);
    // it refuses compressed ones, which the image library then reads.
    SDL_Surface *image = SDL_LoadBMP(path);
    if (image)
    {
        return image;
    }
    ImageLoader load = ImageLibrary();
    return load ? load(path) : nullptr;
}
