// A map for Tiled on its way back into a level, whichever of Tiled's two
// formats it came in: its properties, its layers' data, the tilesets that
// give its tiles their meaning, and the level made of it.
//
// A tile means what its properties say ("type" and "sprite", or "digit"),
// never where it stands in a tileset, so a tileset that Tiled re-saved,
// re-ordered or embedded in the map still reads.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>
#include <zlib.h>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"

// Gathers one map in a MapRec, checks it and fills a level from it. StartMap clears the record,
// SetMapProperty and DecodeLayer supply its texts and gids, and MapToLevel turns the result into
// cells and fields. Gids are looked up in the file-wide list MapTilesets, so the map's tilesets
// must be added before MapToLevel runs, and the list cleared before the next map. ReadTsx turns a
// tileset file into the tile meanings that such an entry can point to, and keeps them for later
// maps. Reasons for refusal go through ImportFail.
static const char *const MAP_LAYER_NAMES[MAP_LAYERS] = {"Background", "Foreground", "Messages",
                                                        "Effectors"};
// The order matters: KEY_TIME and the table in TakeProperty index into it, and key k from 4 on is
// message k - 4.
static const char *const MAP_KEY_NAMES[MAP_KEYS] = {
    "name",     "password", "time",     "background", "message0", "message1", "message2",
    "message3", "message4", "message5", "message6",   "message7", "message8", "message9"};

constexpr int KEY_TIME = 2;
// Indexes into MAP_LAYER_NAMES and the map's gid arrays, so both must keep the same order.
constexpr int LAYER_BG = 0, LAYER_FG = 1, LAYER_MSG = 2, LAYER_EFF = 3;
constexpr uint32_t GID_FLAGS = 0xf0000000u; // flips and rotation; a cell has none

/*==== Properties ====*/

void StartMap(MapRec *map)
{
    // Zero stands for "not given": empty texts, no flag set, no layer found. The later checks rely
    // on that.
    memset(map, 0, sizeof *map);
}

// Files one property under its key. A name outside the table is ignored, and a repeated one
// overwrites the earlier value.
void SetMapProperty(MapRec *map, const char *name, const char *value)
{
    for (int k = 0; k < MAP_KEYS; k++)
    {
        size_t len = strlen(MAP_KEY_NAMES[k]);
        int plain = strcmp(name, MAP_KEY_NAMES[k]) == 0;
        // The prefix test comes first so that name + len stays inside the string. "message1-bytes"
        // matches the key "message1" with "-bytes" left over.
        int bytes = !plain && strncmp(name, MAP_KEY_NAMES[k], len) == 0 &&
                    strcmp(name + len, "-bytes") == 0;
        if (!plain && !bytes)
        {
            continue;
        }
        char *dst = plain ? map->Value[k] : map->Bytes[k];
        // Nothing can be returned from here, so the overflow is only noted; TakeProperty or
        // TakeTimeProperty refuses the map later. The value and its "-bytes" companion share the
        // one flag.
        if (!CopyText(dst, MAP_VALUE_SIZE, value))
        {
            map->TooLong[k] = 1;
        }
        (plain ? map->Given : map->BytesGiven)[k] = 1;
        return;
    }
}

// The match is exact, case included; -1 means the layer is none of the four.
int MapLayerIndex(const char *name)
{
    for (int k = 0; k < MAP_LAYERS; k++)
    {
        if (strcmp(name, MAP_LAYER_NAMES[k]) == 0)
        {
            return k;
        }
    }
    return -1;
}

/*==== Layer data ====*/

static int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
    {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z')
    {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9')
    {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

// Base64 into bytes, white space skipped. Returns 0 on a foreign character.
static int Base64Decode(const char *text, std::string *out)
{
    // Old bits pile up above the pending ones and fall off the top of the unsigned value; the mask
    // below keeps them out of the output. "TW" gives 19 and 22, so acc is 1238 with 12 bits;
    // shifted right by 4 that is 77, the byte 'M'.
    unsigned acc = 0;
    int bits = 0;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++)
    {
        if (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')
        {
            continue;
        }
        if (*p == '=')
        {
            // Padding ends the data. The 2 or 4 bits still pending are filler and are dropped.
            break;
        }
        int v = Base64Value(*p);
        if (v < 0)
        {
            return 0;
        }
        acc = (acc << 6) | (unsigned)v;
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out->push_back((char)((acc >> bits) & 0xff));
        }
    }
    return 1;
}

// Inflates a zlib (windowBits 15) or gzip (31) stream of exactly want bytes.
static int Inflate(const std::string &in, int windowBits, unsigned char *out, size_t want)
{
    z_stream z;
    // Zeroed allocator fields make zlib use its own default allocation.
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, windowBits) != Z_OK)
    {
        return 0;
    }
    z.next_in = (Bytef *)in.data();
    z.avail_in = (uInt)in.size();
    z.next_out = out;
    z.avail_out = (uInt)want;
    // Input and output are both complete, so one call must finish the stream. A stream that is too
    // long runs out of room instead of ending, and one that is too short ends with got below want;
    // both are refused.
    int rc = inflate(&z, Z_FINISH);
    size_t got = want - z.avail_out;
    inflateEnd(&z);
    return rc == Z_STREAM_END && got == want;
}

static int DecodeCsv(const char *text, uint32_t gids[MAP_CELLS], int *count)
{
    // Counts on past MAP_CELLS, while storing stops there, so that the caller can name the real
    // number of tiles.
    int n = 0;
    const char *p = text;
    while (*p)
    {
        // Commas count as white space, so a trailing comma or a line break between rows does no
        // harm.
        while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t' || *p == ',')
        {
            p++;
        }
        if (!*p)
        {
            break;
        }
        char *end = nullptr;
        unsigned long long v = strtoull(p, &end, 10);
        // strtoull accepts a sign and wraps negative numbers, hence the test on the first
        // character. A number too large for it comes back as the maximum and fails the range test.
        if (end == p || v > 0xffffffffULL || *p == '-' || *p == '+')
        {
            return 0;
        }
        if (n < MAP_CELLS)
        {
            gids[n] = (uint32_t)v;
        }
        n++;
        p = end;
    }
    *count = n;
    return 1;
}

// Fills gids with MAP_CELLS values, flip flags still in them, and returns 1. After a failure gids
// may be partly written. An empty compression means plain base64; for csv it is not looked at.
int DecodeLayer(const char *text, const char *encoding, const char *compression,
                uint32_t gids[MAP_CELLS], const char *file, const char *layer)
{
    if (strcmp(encoding, "csv") == 0)
    {
        int n = 0;
        if (!DecodeCsv(text, gids, &n))
        {
            return ImportFail(file, "layer %s: its data is not numbers", layer);
        }
        if (n != MAP_CELLS)
        {
            return ImportFail(file, "layer %s holds %d tiles, not %d", layer, n, MAP_CELLS);
        }
        return 1;
    }
    if (strcmp(encoding, "base64") != 0)
    {
        return ImportFail(file, "layer %s: encoding \"%s\" is not csv or base64", layer, encoding);
    }
    std::string raw;
    if (!Base64Decode(text, &raw))
    {
        return ImportFail(file, "layer %s: its data is not base64", layer);
    }
    unsigned char bytes[MAP_CELLS * 4];
    if (compression[0] == '\0')
    {
        // The size must match exactly before the copy, which reads the full MAP_CELLS * 4 bytes.
        if (raw.size() != sizeof bytes)
        {
            return ImportFail(file, "layer %s holds %d tiles, not %d", layer, (int)raw.size() / 4,
                              MAP_CELLS);
        }
        memcpy(bytes, raw.data(), sizeof bytes);
    }
    else if (strcmp(compression, "zlib") == 0 || strcmp(compression, "gzip") == 0)
    {
        // The name is already known to be one of the two, so its first letter decides.
        if (!Inflate(raw, compression[0] == 'z' ? 15 : 31, bytes, sizeof bytes))
        {
            return ImportFail(file, "layer %s: its %s data is broken or not %d tiles", layer,
                              compression, MAP_CELLS);
        }
    }
    else
    {
        return ImportFail(file, "layer %s: compression \"%s\" is not zlib or gzip", layer,
                          compression);
    }
    for (int k = 0; k < MAP_CELLS; k++)
    {
        const unsigned char *b = bytes + 4 * k;
        // The bytes are little-endian whatever the host: 5, 1, 0, 0 gives 261. The casts come
        // before the shifts because a high byte shifted by 24 could overflow an int.
        gids[k] =
            (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    }
    return 1;
}

/*==== Tilesets ====*/

// The tilesets of the map being read: first gid, tile count and tiles.
struct MapTileset
{
    uint32_t FirstGid;
    int Count;
    // Borrowed, not copied: the array must outlive the entry.
    const TileMeaning *Tiles;
};
static std::vector<MapTileset> MapTilesets;

void ClearMapTilesets()
{
    MapTilesets.clear();
}

// The order of calls is free, as GidMeaning searches the whole list. Of two tilesets with the same
// first gid, the one added first wins.
void AddMapTileset(uint32_t firstGid, const TileMeaning *tiles, int count)
{
    MapTilesets.push_back({firstGid, count, tiles});
}

TileMeaning GidMeaning(uint32_t gid)
{
    gid &= ~GID_FLAGS;
    // The tileset with the largest first gid not above the gid holds it.
    const MapTileset *best = nullptr;
    // With first gids 1 and 101, gid 105 fits both conditions, 101 wins, and the tile is number 4
    // of that set.
    for (const MapTileset &t : MapTilesets)
    {
        if (t.FirstGid <= gid && (!best || t.FirstGid > best->FirstGid))
        {
            best = &t;
        }
    }
    TileMeaning none = {TILE_NONE, 0, 0, 0};
    // A gid past the end of its tileset has no meaning; it does not fall back to an earlier set.
    // The subtraction cannot wrap, since best starts at or below gid.
    if (!best || gid - best->FirstGid >= (uint32_t)best->Count)
    {
        return none;
    }
    return best->Tiles[gid - best->FirstGid];
}

// A property value as a number: an integer, or a one-character string that
// stands for its byte.
static int PropertyNumber(const char *type, const char *value, int *out)
{
    // An untyped value of two or more characters is read as a number, a single one as its byte:
    // "7" is 7 with type int but 55 without a type.
    if (strcmp(type, "int") == 0 || (type[0] == '\0' && value[0] && value[1]))
    {
        char *end = nullptr;
        long v = strtol(value, &end, 10);
        // The whole text must be a number. The clamp that follows lets a long fit an int, and 5000
        // still ends up outside the digit range as 1000.
        if (end == value || *end)
        {
            return 0;
        }
        *out = (int)(v < -1000 ? -1000 : v > 1000 ? 1000 : v);
        return 1;
    }
    if (value[0] && !value[1])
    {
        *out = (unsigned char)value[0];
        return 1;
    }
    return 0;
}

// A value that cannot be read clears its Has flag, so the property then counts as absent, even
// after an earlier good one.
void NoteTileProperty(TileProps *p, const char *name, const char *type, const char *value)
{
    if (strcmp(name, "type") == 0)
    {
        p->HasType = PropertyNumber(type, value, &p->Type);
    }
    else if (strcmp(name, "sprite") == 0)
    {
        p->HasSprite = PropertyNumber(type, value, &p->Sprite);
    }
    else if (strcmp(name, "digit") == 0)
    {
        // Always read as an integer, whatever the declared type, so an untyped "7" means 7 and not
        // the character's byte.
        p->HasDigit = PropertyNumber("int", value, &p->Digit);
    }
}

TileMeaning MeaningOf(const TileProps *p)
{
    TileMeaning m = {TILE_NONE, 0, 0, 0};
    // A complete element wins over a digit. If either code is missing or does not fit, the digit
    // still gets its chance.
    if (p->HasType && p->HasSprite && CellCodeFits(p->Type) && CellCodeFits(p->Sprite))
    {
        m.Kind = TILE_ELEMENT;
        m.Type = (char)p->Type;
        m.Sprite = (uint8_t)p->Sprite;
    }
    else if (p->HasDigit && p->Digit >= -1 && p->Digit <= 9)
    {
        m.Kind = TILE_DIGIT;
        m.Digit = (int8_t)p->Digit;
    }
    return m;
}

// The line (from 1) of a byte offset, for a parse error.
static int LineAt(const char *data, size_t size, ptrdiff_t offset)
{
    int line = 1;
    for (ptrdiff_t k = 0; k < offset && (size_t)k < size; k++)
    {
        line += data[k] == '\n';
    }
    return line;
}

// Tilesets read so far, by path: every map of a set names the same one.
static std::map<std::string, std::vector<TileMeaning>> TsxCache;

// The returned array belongs to TsxCache and stays valid, because map entries do not move and a
// filled one is not changed again. Failed reads leave no entry, so a later call tries the file
// again.
const TileMeaning *ReadTsx(const char *path, int *count)
{
    auto known = TsxCache.find(path);
    if (known != TsxCache.end())
    {
        *count = (int)known->second.size();
        return known->second.data();
    }
    size_t size = 0;
    char *data = ReadWholeFile(path, 64 * 1024 * 1024, &size);
    if (!data)
    {
        return nullptr;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(data, size);
    // Must be worked out before the text is freed. The document itself has its own copy, made by
    // load_buffer.
    int line = LineAt(data, size, parsed.offset);
    free(data);
    if (!parsed)
    {
        ImportFail(path, "not a tileset: %s at line %d", parsed.description(), line);
        return nullptr;
    }
    pugi::xml_node ts = doc.child("tileset");
    if (!ts)
    {
        ImportFail(path, "not a tileset");
        return nullptr;
    }
    std::vector<TileMeaning> &tiles = TsxCache[path];
    int tileCount = ts.attribute("tilecount").as_int(0);
    for (pugi::xml_node tile : ts.children("tile"))
    {
        int id = tile.attribute("id").as_int(-1);
        // An id may lie beyond the declared count: a count of 10 with an id of 12 gives 13
        // entries, the gaps having no meaning.
        tileCount = id >= tileCount ? id + 1 : tileCount;
    }
    tileCount = tileCount < 0 ? 0 : tileCount > TILE_MAX ? TILE_MAX : tileCount;
    tiles.assign((size_t)tileCount, TileMeaning{TILE_NONE, 0, 0, 0});
    for (pugi::xml_node tile : ts.children("tile"))
    {
        int id = tile.attribute("id").as_int(-1);
        // Skips tiles without an id and those cut off by TILE_MAX, either of which would index
        // outside the array.
        if (id < 0 || id >= tileCount)
        {
            continue;
        }
        TileProps props = {0, 0, 0, 0, 0, 0};
        for (pugi::xml_node p : tile.child("properties").children("property"))
        {
            // Tiled puts a multi-line string in the element's text rather than in the value
            // attribute.
            NoteTileProperty(&props, p.attribute("name").value(), p.attribute("type").value(),
                             p.attribute("value") ? p.attribute("value").value() : p.child_value());
        }
        tiles[(size_t)id] = MeaningOf(&props);
    }
    *count = tileCount;
    return tiles.data();
}

/*==== The level ====*/

// A text property into its field: its "-bytes" companion when Tiled's own
// value is still the shown form of those bytes, else the value itself.
static int TakeProperty(const MapRec *map, int k, LvlRec *rec, const char *file)
{
    // By key, as MAP_KEY_NAMES: the third key, the time, is no text and
    // never comes here.
    static const TextField FIELDS[] = {FIELD_NAME, FIELD_PASSWORD, FIELD_NAME, FIELD_BACKGROUND};
    // Key 7, "message3", becomes FIELD_MESSAGE with m = 3.
    TextField field = k < 4 ? FIELDS[k] : FIELD_MESSAGE;
    int m = k < 4 ? 0 : k - 4;
    if (map->TooLong[k])
    {
        return ImportFail(file, "property %s is too long", MAP_KEY_NAMES[k]);
    }
    const char *text = map->Value[k];
    char bytes[MAP_VALUE_SIZE];
    // The buffer is declared outside this block because text may still point to it at the final
    // call. Malformed bytes refuse the map even where the plain value would have been used.
    if (map->BytesGiven[k])
    {
        if (!HexToText(map->Bytes[k], bytes, sizeof bytes))
        {
            return ImportFail(file, "property %s-bytes is not pairs of hexadecimal digits",
                              MAP_KEY_NAMES[k]);
        }
        char shown[SHOWN_TEXT_SIZE];
        TextAsShown(bytes, shown, sizeof shown);
        if (strcmp(shown, text) == 0)
        {
            text = bytes;
        }
    }
    return TakeText(rec, field, m, text, strlen(text), file);
}

static int TakeTimeProperty(const MapRec *map, LvlRec *rec, const char *file)
{
    const char *text = map->Value[KEY_TIME];
    // A missing or empty time is no error and leaves the level's time as it is.
    if (!map->Given[KEY_TIME] || text[0] == '\0')
    {
        return 1;
    }
    char *end = nullptr;
    long long seconds = strtoll(text, &end, 10);
    // A text that did not fit could still look like a number, so the overflow flag is tested too.
    // The range is left to TakeTime.
    if (end == text || *end || map->TooLong[KEY_TIME])
    {
        return ImportFail(file, "property time \"%s\" is not a whole number", text);
    }
    return TakeTime(rec, seconds, file);
}

// One cell of the four layers. Returns 0 with ImportError set.
static int TakeCell(const MapRec *map, int n, LvlCell *cell, const char *file)
{
    // Tiles run row by row: with a board 20 wide, n = 45 is x = 5, y = 2.
    int x = n % BOARD_W;
    int y = n / BOARD_W;
    TileMeaning t[MAP_LAYERS];
    for (int k = 0; k < MAP_LAYERS; k++)
    {
        // Without the flags a flipped tile reads as the plain one, and the message below names the
        // number without them.
        uint32_t gid = map->Gids[k][n] & ~GID_FLAGS;
        int element = k == LAYER_BG || k == LAYER_FG;
        t[k] = gid ? GidMeaning(gid) : TileMeaning{TILE_NONE, 0, 0, 0};
        // Gid 0 is an empty cell and passes. Any other must have the kind its layer calls for, so
        // an unknown gid fails here as well.
        if (gid && t[k].Kind != (element ? TILE_ELEMENT : TILE_DIGIT))
        {
            return ImportFail(file, "layer %s, cell (%d, %d): tile %u is no %s of the tileset",
                              MAP_LAYER_NAMES[k], x, y, gid,
                              element ? "element tile" : "digit tile");
        }
    }
    // Comes after all four layers have passed, so a refused cell is left untouched. It also
    // supplies the values for an empty background or foreground.
    BlankCell(cell);
    if (t[LAYER_BG].Kind)
    {
        cell->BgType = t[LAYER_BG].Type;
        cell->BgSprite = t[LAYER_BG].Sprite;
    }
    if (t[LAYER_FG].Kind)
    {
        cell->FgType = t[LAYER_FG].Type;
        cell->FgSprite = t[LAYER_FG].Sprite;
    }
    // The empty values differ: no message is -1, no effector is 0.
    cell->MsgId = t[LAYER_MSG].Kind ? t[LAYER_MSG].Digit : -1;
    cell->Effector = t[LAYER_EFF].Kind ? t[LAYER_EFF].Digit : 0;
    return 1;
}

// The shape, the layers and the slot are checked before ImportLevel, so a map refused there
// changes no level. A failure after that can leave the level partly filled. The slot must already
// be a valid index into Lvl.
int MapToLevel(const MapRec *map, int slot, const char *file)
{
    if (map->Infinite)
    {
        return ImportFail(file, "an infinite map; a level is a fixed map of 20x20 tiles");
    }
    if (!map->Orthogonal || map->Width != BOARD_W || map->Height != BOARD_H ||
        map->TileW != TILE_PX || map->TileH != TILE_PX)
    {
        return ImportFail(file,
                          "a map of %dx%d tiles of %dx%d pixels; a level is an orthogonal map "
                          "of 20x20 tiles of 20x20 pixels",
                          map->Width, map->Height, map->TileW, map->TileH);
    }
    for (int k = 0; k < MAP_LAYERS; k++)
    {
        // A missing layer has to be caught here: its gids would be zero and read as an empty
        // layer.
        if (!map->HasLayer[k])
        {
            return ImportFail(file, "no tile layer \"%s\"", MAP_LAYER_NAMES[k]);
        }
    }
    if (Lvl[slot].Defined)
    {
        return ImportFail(file, "a second map for level %d", slot);
    }
    LvlRec *rec = ImportLevel(slot);
    for (int k = 0; k < MAP_KEYS; k++)
    {
        if (k != KEY_TIME && !TakeProperty(map, k, rec, file))
        {
            return 0;
        }
    }
    if (!TakeTimeProperty(map, rec, file))
    {
        return 0;
    }
    for (int n = 0; n < MAP_CELLS; n++)
    {
        // Cells are stored column first, [x][y], while n counts along the rows.
        if (!TakeCell(map, n, &rec->Cells[n % BOARD_W][n / BOARD_W], file))
        {
            return 0;
        }
    }
    return 1;
}
