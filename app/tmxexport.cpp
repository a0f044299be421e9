// --export-tmx: the set as maps for Tiled, one a level, and their tileset.
//
// Each map is the board: 20 by 20 tiles of 20 pixels, the background image
// as a repeated image layer, the two element layers as tile layers drawn in
// the board's order, then the message ids and the effectors as two hidden
// layers of digit tiles. What is no picture (name, password, time, the
// background's name, the messages) travels as map properties. A text that
// is not plain UTF-8 travels twice: as Tiled shows it, and as its bytes in
// hexadecimal ("name-bytes"), so the import gets every byte back.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include <pugixml.hpp>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"
#include "render/render.h"

// The map's XML gathered in memory, for the safe route.
struct StringWriter : pugi::xml_writer
{
    std::string Text;
    void write(const void *data, size_t size) override
    {
        Text.append((const char *)data, size);
    }
};

// Writes a document as file name in dir. Returns 0 with ImportError set.
static int SaveDocument(const pugi::xml_document &doc, const char *dir, const char *name)
{
    char path[CLI_PATH_SIZE];
    if (!FormatText(path, sizeof path, "%s/%s", dir, name))
    {
        return ImportFail(dir, "folder name too long");
    }
    StringWriter out;
    doc.save(out, " ", pugi::format_default, pugi::encoding_utf8);
    return WriteOutFile(path, out.Text.data(), out.Text.size(), EXPORT_FOLDER_FILE);
}

static pugi::xml_node AddProperty(pugi::xml_node props, const char *name, const char *type)
{
    pugi::xml_node p = props.append_child("property");
    p.append_attribute("name") = name;
    if (type)
    {
        p.append_attribute("type") = type;
    }
    return p;
}

// A text property, with its bytes beside it when Tiled cannot show it.
static void AddTextProperty(pugi::xml_node props, const char *name, const char *text)
{
    if (IsPlainText(text))
    {
        AddProperty(props, name, nullptr).append_attribute("value") = text;
        return;
    }
    char shown[SHOWN_TEXT_SIZE];
    char hex[TEXT_HEX_SIZE];
    char bytesName[32];
    TextAsShown(text, shown, sizeof shown);
    TextToHex(text, hex, sizeof hex);
    FormatText(bytesName, sizeof bytesName, "%s-bytes", name);
    AddProperty(props, name, nullptr).append_attribute("value") = shown;
    AddProperty(props, bytesName, nullptr).append_attribute("value") = hex;
}

/*==== The tileset ====*/

// The XML declaration and the root element of a file Tiled 1.8 wrote
// itself, so that it opens the file without a word about its version.
static pugi::xml_node StartTiledDocument(pugi::xml_document *doc, const char *root)
{
    pugi::xml_node decl = doc->append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node node = doc->append_child(root);
    node.append_attribute("version") = "1.8";
    node.append_attribute("tiledversion") = "1.8.2";
    return node;
}

static int WriteTileset(const char *dir)
{
    pugi::xml_document doc;
    pugi::xml_node ts = StartTiledDocument(&doc, "tileset");
    ts.append_attribute("name") = "ostrel";
    ts.append_attribute("tilewidth") = TILE_PX;
    ts.append_attribute("tileheight") = TILE_PX;
    ts.append_attribute("tilecount") = TileCount;
    ts.append_attribute("columns") = TILESET_COLUMNS;
    pugi::xml_node image = ts.append_child("image");
    image.append_attribute("source") = SHEET_FILE;
    image.append_attribute("width") = TILESET_COLUMNS * TILE_PX;
    image.append_attribute("height") =
        (TileCount + TILESET_COLUMNS - 1) / TILESET_COLUMNS * TILE_PX;
    for (int id = 0; id < TileCount; id++)
    {
        const TileRec *t = &Tiles[id];
        pugi::xml_node tile = ts.append_child("tile");
        tile.append_attribute("id") = id;
        tile.append_attribute("type") = t->Class;
        pugi::xml_node props = tile.append_child("properties");
        if (t->IsDigit)
        {
            AddProperty(props, "digit", "int").append_attribute("value") = (int)t->Digit;
            continue;
        }
        AddProperty(props, "sprite", "int").append_attribute("value") = (int)t->Sprite;
        AddProperty(props, "type", "int").append_attribute("value") = (int)(uint8_t)t->Type;
    }
    return SaveDocument(doc, dir, TILESET_FILE);
}

/*==== The maps ====*/

// What the export knows of one background name: whether the board can
// show its picture, and where that picture lies.
struct BackgroundInfo
{
    char Name[BACKGROUND_SIZE];
    int Shown; // 1 when the image loads, as the board would load it
    int W, H;
    char Path[PATH_MAX];
};

// Looks the background up, once for each run of levels sharing one name.
static const BackgroundInfo *Background(const char *name)
{
    static BackgroundInfo last;
    static int known = 0;
    if (known && strcmp(last.Name, name) == 0)
    {
        return &last;
    }
    known = 1;
    CopyText(last.Name, sizeof last.Name, name);
    last.Shown = 0;
    SDL_Surface *image = LoadBackgroundImage(name);
    if (image && image->w > 0 && image->h > 0 && realpath(name, last.Path))
    {
        last.Shown = 1;
        last.W = image->w;
        last.H = image->h;
    }
    if (image)
    {
        SDL_FreeSurface(image);
    }
    return &last;
}

// One tile layer of the map, its cells as Tiled's CSV: gid of tile id + 1,
// 0 for no tile.
static void AddLayer(pugi::xml_node map, int id, const char *name, int visible,
                     const int gids[BOARD_H][BOARD_W])
{
    pugi::xml_node layer = map.append_child("layer");
    layer.append_attribute("id") = id;
    layer.append_attribute("name") = name;
    layer.append_attribute("width") = BOARD_W;
    layer.append_attribute("height") = BOARD_H;
    if (!visible)
    {
        layer.append_attribute("visible") = 0;
    }
    pugi::xml_node data = layer.append_child("data");
    data.append_attribute("encoding") = "csv";
    char csv[BOARD_W * BOARD_H * 7 + BOARD_H + 2];
    size_t o = 0;
    csv[o++] = '\n';
    for (int y = 0; y < BOARD_H; y++)
    {
        for (int x = 0; x < BOARD_W; x++)
        {
            // A gid is at most TILE_MAX, six digits; written by hand, as a
            // formatted print for each of 160,000 numbers costs a tenth of
            // an export.
            char digits[8];
            int n = 0;
            for (unsigned v = (unsigned)gids[y][x]; n == 0 || v > 0; v /= 10)
            {
                digits[n++] = (char)('0' + v % 10);
            }
            while (n > 0)
            {
                csv[o++] = digits[--n];
            }
            if (x < BOARD_W - 1 || y < BOARD_H - 1)
            {
                csv[o++] = ',';
            }
        }
        csv[o++] = '\n';
    }
    csv[o] = '\0';
    data.append_child(pugi::node_pcdata).set_value(csv);
}

// The gids of the four cell layers of a level.
struct LevelGids
{
    int Bg[BOARD_H][BOARD_W];
    int Fg[BOARD_H][BOARD_W];
    int Msg[BOARD_H][BOARD_W];
    int Eff[BOARD_H][BOARD_W];
};

// Gives every cell its tiles; the blank pair, no message and effector 0
// are no tile.
static void LevelTiles(const LvlRec *rec, LevelGids *g)
{
    for (int y = 0; y < BOARD_H; y++)
    {
        for (int x = 0; x < BOARD_W; x++)
        {
            const LvlCell *c = &rec->Cells[x][y];
            g->Bg[y][x] = TileOfPair(c->BgType, c->BgSprite) + 1;
            g->Fg[y][x] = TileOfPair(c->FgType, c->FgSprite) + 1;
            g->Msg[y][x] = c->MsgId >= 0 ? DigitTile(c->MsgId) + 1 : 0;
            g->Eff[y][x] = c->Effector != 0 ? DigitTile(c->Effector) + 1 : 0;
        }
    }
}

static void AddMapProperties(pugi::xml_node map, const LvlRec *rec)
{
    pugi::xml_node props = map.append_child("properties");
    AddTextProperty(props, "name", rec->Name);
    AddTextProperty(props, "password", rec->Password);
    AddProperty(props, "time", "int").append_attribute("value") = (int)rec->Deadline;
    AddTextProperty(props, "background", rec->Background);
    for (int m = 0; m < MSG_COUNT; m++)
    {
        char key[16];
        FormatText(key, sizeof key, "message%d", m);
        AddTextProperty(props, key, rec->Msg[m]);
    }
}

// An image layer repeated over the whole map, as the board tiles its
// background.
static void AddImageLayer(pugi::xml_node map, int id, const char *name, const char *source, int w,
                          int h)
{
    pugi::xml_node layer = map.append_child("imagelayer");
    layer.append_attribute("id") = id;
    layer.append_attribute("name") = name;
    layer.append_attribute("repeatx") = 1;
    layer.append_attribute("repeaty") = 1;
    pugi::xml_node image = layer.append_child("image");
    image.append_attribute("source") = source;
    image.append_attribute("width") = w;
    image.append_attribute("height") = h;
}

static int WriteMap(const char *dir, int slot, const LvlRec *rec, const LevelGids *g)
{
    const BackgroundInfo *bg = Background(rec->Background);
    pugi::xml_document doc;
    pugi::xml_node map = StartTiledDocument(&doc, "map");
    map.append_attribute("orientation") = "orthogonal";
    map.append_attribute("renderorder") = "right-down";
    map.append_attribute("width") = BOARD_W;
    map.append_attribute("height") = BOARD_H;
    map.append_attribute("tilewidth") = TILE_PX;
    map.append_attribute("tileheight") = TILE_PX;
    map.append_attribute("infinite") = 0;
    // Under a picture the board is cleared to black; without one it is
    // dark grey. Tiled shows the colour; its rasterizer only draws layers,
    // so the ground is a layer too.
    map.append_attribute("backgroundcolor") = bg->Shown ? "#000000" : "#404040";
    map.append_attribute("nextlayerid") = 7;
    map.append_attribute("nextobjectid") = 1;
    AddMapProperties(map, rec);
    pugi::xml_node ts = map.append_child("tileset");
    ts.append_attribute("firstgid") = 1;
    ts.append_attribute("source") = TILESET_FILE;
    AddImageLayer(map, 6, "Ground", bg->Shown ? GROUND_BLACK_FILE : GROUND_GREY_FILE, TILE_PX,
                  TILE_PX);
    if (bg->Shown)
    {
        AddImageLayer(map, 5, "Background image", bg->Path, bg->W, bg->H);
    }
    AddLayer(map, 1, "Background", 1, g->Bg);
    AddLayer(map, 2, "Foreground", 1, g->Fg);
    AddLayer(map, 3, "Messages", 0, g->Msg);
    AddLayer(map, 4, "Effectors", 0, g->Eff);
    char name[32];
    FormatText(name, sizeof name, "level-%02d.tmx", slot);
    return SaveDocument(doc, dir, name);
}

/*==== The run ====*/

// The slot a file name "level-NN.tmx" stands for, or -1.
static int MapSlot(const char *name)
{
    int a = 0, b = 0;
    if (strncmp(name, "level-", 6) != 0 || strcmp(name + 8, ".tmx") != 0 ||
        (a = chartoint(name[6])) < 0 || (b = chartoint(name[7])) < 0)
    {
        return -1;
    }
    return a * 10 + b;
}

// Maps of an earlier export that this set no longer has would come back
// as levels with the next import: they go.
static void RemoveStaleMaps(const char *dir, int last)
{
    DIR *d = opendir(dir);
    if (!d)
    {
        return;
    }
    while (struct dirent *e = readdir(d))
    {
        int slot = MapSlot(e->d_name);
        char path[CLI_PATH_SIZE];
        if (slot > last && FormatText(path, sizeof path, "%s/%s", dir, e->d_name) &&
            unlink(path) == 0)
        {
            fprintf(stderr, "%s: removed, the set has no level %d\n", path, slot);
        }
    }
    closedir(d);
}

// Makes dir when it is missing. Returns 0 with ImportError set.
static int MakeFolder(const char *dir)
{
    struct stat st;
    if (mkdir(dir, 0777) != 0 && errno != EEXIST)
    {
        return ImportFail(dir, "cannot make the folder: %s", strerror(errno));
    }
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
    {
        return ImportFail(dir, "not a folder");
    }
    return 1;
}

int RunExportTmx(const char *program, const char *dir, const char *levelFile)
{
    if (!MakeFolder(dir))
    {
        return RefuseImport(program);
    }
    if (!StartHeadless(program, nullptr))
    {
        return 2;
    }
    if (!OpenSet(levelFile))
    {
        ImportFail(levelFile, "cannot be read%s: %s", LoadCut ? " to its end" : "",
                   OpenFailureText(LoadError));
        return RefuseImport(program);
    }
    StartTiles();
    int last = LastWrittenLevel();
    static LevelGids gids[LEVEL_COUNT];
    for (int i = 0; i <= last; i++)
    {
        LevelTiles(WrittenLevel(i), &gids[i]);
    }
    char sheet[CLI_PATH_SIZE], black[CLI_PATH_SIZE], grey[CLI_PATH_SIZE];
    if (!FormatText(sheet, sizeof sheet, "%s/%s", dir, SHEET_FILE) ||
        !FormatText(black, sizeof black, "%s/%s", dir, GROUND_BLACK_FILE) ||
        !FormatText(grey, sizeof grey, "%s/%s", dir, GROUND_GREY_FILE))
    {
        ImportFail(dir, "folder name too long");
        return RefuseImport(program);
    }
    if (!WriteTileSheet(sheet) || !WriteFillImage(black, 0) || !WriteFillImage(grey, GROUND_GREY) ||
        !WriteTileset(dir))
    {
        return RefuseImport(program);
    }
    for (int i = 0; i <= last; i++)
    {
        if (!WriteMap(dir, i, WrittenLevel(i), &gids[i]))
        {
            return RefuseImport(program);
        }
    }
    RemoveStaleMaps(dir, last);
    return 0;
}
