// The PNG format, written into memory with zlib: the signature, the header
// chunk, a palette for an indexed picture, the rows deflated into IDAT
// chunks of 8 KB, the end chunk. Each row goes in unfiltered.
//
// A picture library would cost every run of the editor its loading and its
// symbol lookups at start-up, --version and --render alike; the format
// itself needs no more than this file and the deflate that zlib gives.
// The chunks are those libpng writes for the same settings, byte for byte.
#include <cstdlib>

#include <zlib.h>

#include "app/app.h"

// How much deflated data one IDAT chunk holds (libpng's own size).
constexpr size_t IDAT_SIZE = 8192;

/*==== Memory ====*/

// Appends n bytes; a failure marks the file and drops the rest.
static void Put(PngFile *png, const void *bytes, size_t n)
{
    if (png->Failed || n == 0)
    {
        return;
    }
    if (png->Size + n > png->Room)
    {
        size_t room = png->Room ? png->Room : 16384;
        while (room < png->Size + n)
        {
            room *= 2;
        }
        char *data = (char *)realloc(png->Data, room);
        if (!data)
        {
            png->Failed = 1;
            return;
        }
        png->Data = data;
        png->Room = room;
    }
    memcpy(png->Data + png->Size, bytes, n);
    png->Size += n;
}

static void PutNumber(PngFile *png, uint32_t v)
{
    const Uint8 b[4] = {(Uint8)(v >> 24), (Uint8)(v >> 16), (Uint8)(v >> 8), (Uint8)v};
    Put(png, b, sizeof b);
}

// One chunk: its length, its type, the data and the CRC of type and data.
static void PutChunk(PngFile *png, const char *type, const Uint8 *data, size_t n)
{
    PutNumber(png, (uint32_t)n);
    Put(png, type, 4);
    Put(png, data, n);
    uLong crc = crc32(0L, (const Bytef *)type, 4);
    if (n > 0)
    {
        crc = crc32(crc, data, (uInt)n); // a null buffer would start the CRC anew
    }
    PutNumber(png, (uint32_t)crc);
}

/*==== The picture ====*/

// Deflates the input given to the stream, writing each IDAT chunk as it
// fills; with finish, to the end of the stream and its last chunk.
static void Deflate(PngFile *png, int finish)
{
    z_stream *z = png->Zip;
    while (!png->Failed)
    {
        int status = deflate(z, finish ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR)
        {
            png->Failed = 1;
            return;
        }
        if (z->avail_out == 0)
        {
            PutChunk(png, "IDAT", png->Out, IDAT_SIZE);
            z->next_out = png->Out;
            z->avail_out = IDAT_SIZE;
            continue;
        }
        if (!finish || status == Z_STREAM_END)
        {
            break;
        }
    }
    if (finish && !png->Failed && z->avail_out < IDAT_SIZE)
    {
        PutChunk(png, "IDAT", png->Out, IDAT_SIZE - z->avail_out);
    }
}

int StartPng(PngFile *png, int w, int h, int kind, const Uint8 *palette, int colours, int level,
             int srgb)
{
    memset(png, 0, sizeof *png);
    int bytes = kind == PNG_KIND_PALETTE ? 1 : kind == PNG_KIND_RGB ? 3 : 4;
    png->RowBytes = (size_t)w * (size_t)bytes;
    png->Out = (Uint8 *)malloc(IDAT_SIZE);
    png->Row = (Uint8 *)malloc(png->RowBytes + 1);
    png->Zip = (z_stream *)calloc(1, sizeof(z_stream));
    if (!png->Out || !png->Row || !png->Zip || w < 1 || h < 1 ||
        (kind == PNG_KIND_PALETTE && (colours < 1 || colours > 256)))
    {
        png->Failed = 1;
        return 0;
    }
    png->Row[0] = 0; // every row unfiltered
    static const Uint8 SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Put(png, SIGNATURE, sizeof SIGNATURE);
    const Uint8 colourType = kind == PNG_KIND_PALETTE ? 3 : kind == PNG_KIND_RGB ? 2 : 6;
    const Uint8 header[13] = {(Uint8)(w >> 24),
                              (Uint8)(w >> 16),
                              (Uint8)(w >> 8),
                              (Uint8)w,
                              (Uint8)(h >> 24),
                              (Uint8)(h >> 16),
                              (Uint8)(h >> 8),
                              (Uint8)h,
                              8,
                              colourType,
                              0,
                              0,
                              0};
    PutChunk(png, "IHDR", header, sizeof header);
    if (srgb)
    {
        const Uint8 perceptual = 0; // the rendering intent
        PutChunk(png, "sRGB", &perceptual, 1);
    }
    if (kind == PNG_KIND_PALETTE)
    {
        PutChunk(png, "PLTE", palette, (size_t)colours * 3);
    }
    // The settings libpng takes for unfiltered rows: a 32 KB window,
    // zlib's usual memory level and strategy.
    if (deflateInit2(png->Zip, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        png->Failed = 1;
        return 0;
    }
    png->ZipOpen = 1;
    png->Zip->next_out = png->Out;
    png->Zip->avail_out = IDAT_SIZE;
    return !png->Failed;
}

Uint8 *PngRow(PngFile *png)
{
    return png->Row + 1;
}

int AddPngRow(PngFile *png)
{
    if (!png->ZipOpen)
    {
        return 0;
    }
    png->Zip->next_in = png->Row;
    png->Zip->avail_in = (uInt)(png->RowBytes + 1);
    Deflate(png, 0);
    return !png->Failed;
}

int EndPng(PngFile *png)
{
    if (png->ZipOpen)
    {
        Deflate(png, 1);
        deflateEnd(png->Zip);
        png->ZipOpen = 0;
        PutChunk(png, "IEND", nullptr, 0);
        return !png->Failed;
    }
    return 0;
}

void FreePng(PngFile *png)
{
    if (png->ZipOpen)
    {
        deflateEnd(png->Zip);
    }
    free(png->Zip);
    free(png->Row);
    free(png->Out);
    free(png->Data);
    memset(png, 0, sizeof *png);
}
