// Maps in Tiled's JSON format ("level-NN.json", as Tiled writes a map
// exported to JSON), read into the same map record as a TMX map, so both
// become a level by one route.
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"

using nlohmann::json;

// Parses a JSON map and fills the caller's MapRec, which ReadMapFolder then hands to MapToLevel
// just as it does for a TMX map. ReadJsonMap takes the header fields and properties first, then
// registers the tilesets, and last copies the gids of the known tile layers. Text and Number fetch
// optional members and turn a missing or unfit one into an empty string or 0, so later checks test
// for those values. A step that fails returns 0, which ends the read.
constexpr size_t MAP_JSON_MAX = 64 * 1024 * 1024;

// A value that is not a string comes back as its JSON text, so a property value of 300 gives "300"
// and true gives "true"; null counts as missing.
static std::string Text(const json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key))
    {
        return "";
    }
    const json &v = object[key];
    if (v.is_string())
    {
        return v.get<std::string>();
    }
    return v.is_null() ? "" : v.dump();
}

static int Number(const json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_number_integer())
    {
        return 0;
    }
    long long n = object[key].get<long long>();
    // Clamped while still 64 bits wide, so the cast cannot wrap: 5000000000 becomes 1000000. It
    // also leaves room for the caller's id + 1.
    return (int)(n < -1000000 ? -1000000 : n > 1000000 ? 1000000 : n);
}

// The tiles of a tileset given in the map itself.
static void ReadEmbeddedTiles(const json &ts, uint32_t first)
{
    // Static, so the tiles outlive this call. When the outer vector grows it moves the inner ones,
    // which keep their buffers, so a data() pointer handed out earlier stays valid.
    static std::vector<std::vector<TileMeaning>> embedded;
    embedded.emplace_back();
    std::vector<TileMeaning> &tiles = embedded.back();
    int count = Number(ts, "tilecount");
    const json empty = json::array();
    const json &list = ts.contains("tiles") && ts["tiles"].is_array() ? ts["tiles"] : empty;
    // Ids can run past the stated count: with tilecount 4 and a highest id of 9, the table gets 10
    // entries, at most TILE_MAX. Ids not listed stay TILE_NONE.
    for (const json &tile : list)
    {
        count = std::max(count, Number(tile, "id") + 1);
    }
    tiles.assign((size_t)std::min(std::max(count, 0), TILE_MAX), TileMeaning{TILE_NONE, 0, 0, 0});
    for (const json &tile : list)
    {
        int id = Number(tile, "id");
        if (!tile.is_object() || id < 0 || id >= (int)tiles.size())
        {
            continue;
        }
        TileProps props = {0, 0, 0, 0, 0, 0};
        if (tile.contains("properties") && tile["properties"].is_array())
        {
            for (const json &p : tile["properties"])
            {
                NoteTileProperty(&props, Text(p, "name").c_str(), Text(p, "type").c_str(),
                                 Text(p, "value").c_str());
            }
        }
        tiles[(size_t)id] = MeaningOf(&props);
    }
    AddMapTileset(first, tiles.data(), (int)tiles.size());
}

static int ReadTilesets(const json &doc, const char *path)
{
    // Comes before the early return, so a map that lists no tilesets does not keep those of the
    // map read before it.
    ClearMapTilesets();
    if (!doc.contains("tilesets") || !doc["tilesets"].is_array())
    {
        return 1;
    }
    for (const json &ts : doc["tilesets"])
    {
        int first = Number(ts, "firstgid");
        if (first <= 0)
        {
            return ImportFail(path, "a tileset without its first gid");
        }
        std::string source = Text(ts, "source");
        if (source.empty())
        {
            ReadEmbeddedTiles(ts, (uint32_t)first);
            continue;
        }
        if (source[0] != '/')
        {
            // A relative source is taken from the map's folder: "maps/level-03.json" with "a.tsx"
            // gives "maps/a.tsx", and a path without a slash gives "./a.tsx".
            const char *slash = strrchr(path, '/');
            source = (slash ? std::string(path, (size_t)(slash - path)) : ".") + "/" + source;
        }
        int count = 0;
        const TileMeaning *tiles = ReadTsx(source.c_str(), &count);
        if (!tiles)
        {
            return 0;
        }
        AddMapTileset((uint32_t)first, tiles, count);
    }
    return 1;
}

// A tile layer's data: an array of gids, or a base64 string.
static int ReadLayer(const json &layer, uint32_t gids[MAP_CELLS], const char *path,
                     const char *name)
{
    if (!layer.contains("data"))
    {
        return ImportFail(path, "layer %s has no data of a fixed map", name);
    }
    const json &data = layer["data"];
    if (data.is_string())
    {
        return DecodeLayer(data.get_ref<const std::string &>().c_str(),
                           Text(layer, "encoding").c_str(), Text(layer, "compression").c_str(),
                           gids, path, name);
    }
    if (!data.is_array() || data.size() != MAP_CELLS)
    {
        return ImportFail(path, "layer %s holds %d tiles, not %d", name,
                          data.is_array() ? (int)data.size() : 0, MAP_CELLS);
    }
    for (int n = 0; n < MAP_CELLS; n++)
    {
        const json &g = data[(size_t)n];
        // Negative numbers and fractions fail the unsigned test. Number is no use here, since it
        // would clamp a large 32-bit gid to 1000000.
        if (!g.is_number_unsigned() || g.get<unsigned long long>() > 0xffffffffULL)
        {
            return ImportFail(path, "layer %s: its data is not numbers", name);
        }
        gids[n] = (uint32_t)g.get<unsigned long long>();
    }
    return 1;
}

int ReadJsonMap(const char *path, MapRec *map)
{
    size_t size = 0;
    char *data = ReadWholeFile(path, MAP_JSON_MAX, &size);
    if (!data)
    {
        return 0;
    }
    // With exceptions off, a syntax error yields a discarded value, tested below. The document
    // holds its own copies, so the text can be freed at once.
    json doc = json::parse(data, data + size, nullptr, false);
    free(data);
    if (doc.is_discarded() || !doc.is_object() || Text(doc, "type") != "map")
    {
        return ImportFail(path, "not a map in Tiled's JSON format");
    }
    StartMap(map);
    map->Width = Number(doc, "width");
    map->Height = Number(doc, "height");
    map->TileW = Number(doc, "tilewidth");
    map->TileH = Number(doc, "tileheight");
    map->Orthogonal = Text(doc, "orientation") == "orthogonal";
    map->Infinite = doc.contains("infinite") && doc["infinite"] == true;
    if (doc.contains("properties") && doc["properties"].is_array())
    {
        for (const json &p : doc["properties"])
        {
            SetMapProperty(map, Text(p, "name").c_str(), Text(p, "value").c_str());
        }
    }
    if (!ReadTilesets(doc, path))
    {
        return 0;
    }
    if (!doc.contains("layers") || !doc["layers"].is_array())
    {
        return 1;
    }
    for (const json &layer : doc["layers"])
    {
        std::string name = Text(layer, "name");
        int k = MapLayerIndex(name.c_str());
        // The first tile layer for an index wins and later ones are skipped. Group layers are not
        // entered.
        if (k < 0 || map->HasLayer[k] || Text(layer, "type") != "tilelayer")
        {
            continue;
        }
        if (!ReadLayer(layer, map->Gids[k], path, name.c_str()))
        {
            return 0;
        }
        map->HasLayer[k] = 1;
    }
    return 1;
}
