/* A simple reference tile-map rasteriser, the peer --render is measured
 * against: it reads a map of two layers of tile numbers, draws the tiles of
 * a tile sheet onto a picture, the upper layer over the lower with its
 * alpha, and writes the picture as PNG with libpng's defaults.
 *
 *   peer_raster MAP TILES.png OUT.png
 *
 * MAP holds the lower layer's rows, an empty line, the upper layer's rows;
 * each row is comma-separated tile numbers, 0 for none, n for the n-th
 * tile of the sheet (one row of square tiles, as high as the sheet). */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAP_MAX 64

static int Map[2][MAP_MAX][MAP_MAX];
static int MapW, MapH;

static int ReadMap(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f)
    {
        return 0;
    }
    char line[4096];
    int layer = 0, row = 0;
    while (fgets(line, sizeof line, f) && layer < 2)
    {
        if (line[0] == '\n')
        {
            MapH = row;
            layer++;
            row = 0;
            continue;
        }
        if (row >= MAP_MAX)
        {
            continue;
        }
        int col = 0;
        for (char *p = strtok(line, ",\n"); p && col < MAP_MAX; p = strtok(NULL, ",\n"))
        {
            Map[layer][row][col++] = atoi(p);
        }
        MapW = col;
        row++;
    }
    fclose(f);
    return MapW > 0 && MapH > 0;
}

int main(int argc, char **argv)
{
    if (argc != 4 || !ReadMap(argv[1]))
    {
        fprintf(stderr, "usage: peer_raster MAP TILES.png OUT.png\n");
        return 2;
    }
    png_image sheet;
    memset(&sheet, 0, sizeof sheet);
    sheet.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&sheet, argv[2]))
    {
        fprintf(stderr, "%s: %s\n", argv[2], sheet.message);
        return 1;
    }
    sheet.format = PNG_FORMAT_RGBA;
    png_bytep tiles = malloc(PNG_IMAGE_SIZE(sheet));
    if (!tiles || !png_image_finish_read(&sheet, NULL, tiles, 0, NULL))
    {
        fprintf(stderr, "%s: %s\n", argv[2], sheet.message);
        return 1;
    }
    int t = (int)sheet.height, count = (int)sheet.width / t;
    int w = MapW * t, h = MapH * t;
    png_bytep out = calloc((size_t)w * h, 3);
    for (int layer = 0; layer < 2; layer++)
    {
        for (int y = 0; y < MapH; y++)
        {
            for (int x = 0; x < MapW; x++)
            {
                int n = Map[layer][y][x];
                if (n < 1 || n > count)
                {
                    continue;
                }
                for (int j = 0; j < t; j++)
                {
                    const png_byte *src =
                        tiles + ((size_t)j * sheet.width + (size_t)(n - 1) * t) * 4;
                    png_bytep dst = out + ((size_t)(y * t + j) * w + (size_t)x * t) * 3;
                    for (int i = 0; i < t; i++, src += 4, dst += 3)
                    {
                        for (int c = 0; c < 3; c++)
                        {
                            dst[c] =
                                (png_byte)((src[c] * src[3] + dst[c] * (255 - src[3]) + 127) / 255);
                        }
                    }
                }
            }
        }
    }
    png_image picture;
    memset(&picture, 0, sizeof picture);
    picture.version = PNG_IMAGE_VERSION;
    picture.width = (png_uint_32)w;
    picture.height = (png_uint_32)h;
    picture.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&picture, argv[3], 0, out, 0, NULL))
    {
        fprintf(stderr, "%s: %s\n", argv[3], picture.message);
        return 1;
    }
    return 0;
}
