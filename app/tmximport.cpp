// --import-tmx: the maps of a folder back into a level file.
//
// Every "level-NN.tmx" (and "level-NN.json", a map in Tiled's JSON format)
// of the folder is the level of slot NN. Every map is read and checked
// before anything is written; the first fault ends the run with one line
// naming its file, and the level file stays as it was.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "level/files.h"
#include "level/history.h"
#include "level/levelfile.h"
#include "app/app.h"

constexpr size_t MAP_FILE_MAX = 64 * 1024 * 1024;

// The folder part of path (without the slash), for a tileset's source.
static std::string FolderOf(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? std::string(path, (size_t)(slash - path)) : std::string(".");
}

// A tileset of the map: its own tiles, or those of the file it names.
static int ReadMapTileset(pugi::xml_node ts, const char *file)
{
    uint32_t first = (uint32_t)ts.attribute("firstgid").as_uint(0);
    if (first == 0)
    {
        return ImportFail(file, "a tileset without its first gid");
    }
    const char *source = ts.attribute("source").value();
    if (source[0])
    {
        std::string path = source[0] == '/' ? source : FolderOf(file) + "/" + source;
        int count = 0;
        const TileMeaning *tiles = ReadTsx(path.c_str(), &count);
        if (!tiles)
        {
            return 0;
        }
        AddMapTileset(first, tiles, count);
        return 1;
    }
    // An embedded tileset lives as long as the run: a map is read whole
    // before the next one, so one store serves.
    static std::vector<std::vector<TileMeaning>> embedded;
    embedded.emplace_back();
    std::vector<TileMeaning> &tiles = embedded.back();
    int count = ts.attribute("tilecount").as_int(0);
    for (pugi::xml_node tile : ts.children("tile"))
    {
        count = std::max(count, tile.attribute("id").as_int(-1) + 1);
    }
    tiles.assign((size_t)std::min(std::max(count, 0), TILE_MAX), TileMeaning{TILE_NONE, 0, 0, 0});
    for (pugi::xml_node tile : ts.children("tile"))
    {
        int id = tile.attribute("id").as_int(-1);
        if (id < 0 || id >= (int)tiles.size())
        {
            continue;
        }
        TileProps props = {0, 0, 0, 0, 0, 0};
        for (pugi::xml_node p : tile.child("properties").children("property"))
        {
            NoteTileProperty(&props, p.attribute("name").value(), p.attribute("type").value(),
                             p.attribute("value") ? p.attribute("value").value() : p.child_value());
        }
        tiles[(size_t)id] = MeaningOf(&props);
    }
    AddMapTileset(first, tiles.data(), (int)tiles.size());
    return 1;
}

// A tile layer's data: CSV, base64 (compressed or not) or tile elements.
static int ReadLayerData(pugi::xml_node layer, uint32_t gids[MAP_CELLS], const char *file,
                         const char *name)
{
    pugi::xml_node data = layer.child("data");
    if (!data || data.child("chunk"))
    {
        return ImportFail(file, "layer %s has no data of a fixed map", name);
    }
    const char *encoding = data.attribute("encoding").value();
    if (encoding[0])
    {
        return DecodeLayer(data.child_value(), encoding, data.attribute("compression").value(),
                           gids, file, name);
    }
    int n = 0;
    for (pugi::xml_node tile : data.children("tile"))
    {
        if (n < MAP_CELLS)
        {
            gids[n] = (uint32_t)tile.attribute("gid").as_uint(0);
        }
        n++;
    }
    if (n != MAP_CELLS)
    {
        return ImportFail(file, "layer %s holds %d tiles, not %d", name, n, MAP_CELLS);
    }
    return 1;
}

// Reads a TMX map into map. Returns 0 with ImportError set.
static int ReadTmxMap(const char *path, MapRec *map)
{
    size_t size = 0;
    char *data = ReadWholeFile(path, MAP_FILE_MAX, &size);
    if (!data)
    {
        return 0;
    }
    pugi::xml_document doc;
    // Attribute values keep their characters as written: a name holding a
    // tab keeps its tab.
    unsigned flags = pugi::parse_default & ~pugi::parse_wconv_attribute;
    pugi::xml_parse_result parsed = doc.load_buffer(data, size, flags);
    int line = 1;
    for (ptrdiff_t k = 0; !parsed && k < parsed.offset && (size_t)k < size; k++)
    {
        line += data[k] == '\n';
    }
    free(data);
    if (!parsed)
    {
        return ImportFail(path, "not a map: %s at line %d", parsed.description(), line);
    }
    pugi::xml_node m = doc.child("map");
    if (!m)
    {
        return ImportFail(path, "not a map for Tiled");
    }
    StartMap(map);
    map->Width = m.attribute("width").as_int(0);
    map->Height = m.attribute("height").as_int(0);
    map->TileW = m.attribute("tilewidth").as_int(0);
    map->TileH = m.attribute("tileheight").as_int(0);
    map->Orthogonal = strcmp(m.attribute("orientation").value(), "orthogonal") == 0;
    map->Infinite = m.attribute("infinite").as_int(0) != 0;
    for (pugi::xml_node p : m.child("properties").children("property"))
    {
        SetMapProperty(map, p.attribute("name").value(),
                       p.attribute("value") ? p.attribute("value").value() : p.child_value());
    }
    ClearMapTilesets();
    for (pugi::xml_node ts : m.children("tileset"))
    {
        if (!ReadMapTileset(ts, path))
        {
            return 0;
        }
    }
    for (pugi::xml_node layer : m.children("layer"))
    {
        const char *name = layer.attribute("name").value();
        int k = MapLayerIndex(name);
        if (k < 0 || map->HasLayer[k])
        {
            continue;
        }
        if (!ReadLayerData(layer, map->Gids[k], path, name))
        {
            return 0;
        }
        map->HasLayer[k] = 1;
    }
    return 1;
}

/*==== The folder ====*/

// A map file of the folder and the slot its name gives.
struct MapFile
{
    int Slot;
    int Json;
    std::string Path;
};

// The slot of "level-N.tmx" or "level-N.json": 0 when name is no map of a
// level, 1 with *slot (which may lie outside 0..99), -1 for digits that
// are no number.
static int SlotOfName(const char *name, int *slot, int *json)
{
    if (strncmp(name, "level-", 6) != 0)
    {
        return 0;
    }
    const char *dot = strrchr(name, '.');
    if (!dot || (strcmp(dot, ".tmx") != 0 && strcmp(dot, ".json") != 0))
    {
        return 0;
    }
    *json = strcmp(dot, ".json") == 0;
    long n = 0;
    const char *p = name + 6;
    if (p == dot)
    {
        return -1;
    }
    for (; p < dot; p++)
    {
        if (chartoint(*p) < 0)
        {
            return -1;
        }
        n = n < 100000 ? n * 10 + chartoint(*p) : n;
    }
    *slot = (int)n;
    return 1;
}

// The maps of dir, by slot. Returns 0 with ImportError set.
static int ListMaps(const char *dir, std::vector<MapFile> *maps, int *tileset)
{
    DIR *d = opendir(dir);
    if (!d)
    {
        return ImportFail(dir, "cannot be read as a folder: %s", strerror(errno));
    }
    int ok = 1;
    while (struct dirent *e = readdir(d))
    {
        *tileset |= strcmp(e->d_name, TILESET_FILE) == 0;
        int slot = 0, json = 0;
        int kind = SlotOfName(e->d_name, &slot, &json);
        std::string path = std::string(dir) + "/" + e->d_name;
        if (kind < 0 && ok)
        {
            ok = ImportFail(path.c_str(), "the name holds no level number");
        }
        else if (kind > 0 && (slot < 0 || slot >= LEVEL_COUNT) && ok)
        {
            ok = ImportFail(path.c_str(), "slot %d outside 0-%d", slot, LEVEL_COUNT - 1);
        }
        else if (kind > 0)
        {
            maps->push_back({slot, json, path});
        }
    }
    closedir(d);
    std::sort(maps->begin(), maps->end(),
              [](const MapFile &a, const MapFile &b)
              { return a.Slot != b.Slot ? a.Slot < b.Slot : a.Path < b.Path; });
    return ok;
}

int ReadMapFolder(const char *dir)
{
    std::vector<MapFile> maps;
    int tileset = 0;
    if (!ListMaps(dir, &maps, &tileset))
    {
        return 0;
    }
    // An empty set comes back from an export's folder; any other folder
    // without maps is most likely the wrong one.
    if (maps.empty() && !tileset)
    {
        return ImportFail(dir, "holds no level-NN.tmx maps");
    }
    BeginImport();
    static MapRec map; // the layers and texts are too big for the stack
    for (const MapFile &f : maps)
    {
        int read = f.Json ? ReadJsonMap(f.Path.c_str(), &map) : ReadTmxMap(f.Path.c_str(), &map);
        if (!read || !MapToLevel(&map, f.Slot, f.Path.c_str()))
        {
            return 0;
        }
    }
    return 1;
}

int RunImportTmx(const char *program, const char *dir, const char *out)
{
    return ReadMapFolder(dir) ? FinishImport(program, out) : RefuseImport(program);
}
