// The program: start-up and the editing run, the command line and its
// modes: --check, --render's PNG pictures, and the forms for other tools.
//
// Sections:
//   startup.cpp      the settings files and the whole run
//   cli.cpp          the command line and its modes
//   headless.cpp     drawing without a window
//   check.cpp        the level file checker
//   pngfile.cpp      the PNG format written with zlib
//   export.cpp       the --render pictures written as PNG
//   interchange.cpp  what the forms for other tools share
//   tiles.cpp        the tileset shared by the maps for Tiled
//   tmxexport.cpp    --export-tmx
//   tmximport.cpp    --import-tmx
//   jsonform.cpp     --export-json and --import-json
//   mapread.cpp      a map for Tiled, read into a level
//   tiledjson.cpp    maps in Tiled's JSON format
#pragma once

#include <SDL.h>

#include "level/files.h"
#include "level/records.h"
#include "platform/platform.h"

/*==== startup.cpp: the settings files and the whole run ====*/

// Reads a settings file and applies it to Shades and FULLSCR.
// Returns 1 when the file was opened, 0 when it could not be.
Uint8 LoadConfig(const char *path);

// Reads the editor's own settings file (only "scale=N" or "scale=auto"; the
// game's file never holds editor settings). Returns 1 when the file was
// opened, 0 when it could not be.
Uint8 LoadEditorConfig(const char *path);

// Builds GAME_HOME, ConfFName and EditorConfName from HOME, and the default
// LFile. Without a usable HOME the per-user paths stay empty.
void BuildPaths();

// Reads the settings: the editor's own file, then the game's per-user
// file, or the game's fallback when that cannot be opened.
void ReadSettings();

// The whole start-up, the editing loop and shutdown. Returns the exit status.
int RunEditor(int argc, char **argv);

/*==== cli.cpp: the command line and its modes ====*/

constexpr int CLI_PATH_SIZE = 4096; // a file name the modes take, with its terminator

extern int CommandScale; // --scale as given: 1..4 or SCALE_AUTO; -1 when absent
extern int CliSeen;      // 1 once any mode option was given

// Applies the command line. Returns 1 to go on; 0 when the program must end
// now, with *status set (help and version give 0, bad arguments 2).
int ParseCommandLine(int argc, char **argv, int *status);

// Runs the mode the command line asked for, with no window. Returns the
// exit status: for --check 0 clean, 1 findings, 2 unreadable; for --render
// 0 written, 1 failed; 2 for options that do not fit together.
int RunCliMode(const char *program);

// Puts every mode option back to "none given".
void ResetCliOptions();

/*==== headless.cpp: drawing without a window ====*/

// The start-up of a mode that draws without a window: the dummy driver, a
// 32-bit screen and the sprites (entering the data folder): those of the
// codes that sprites marks (SPRITE_COUNT flags), or all for null. Returns 0
// after saying why on stderr.
int StartHeadless(const char *program, const Uint8 *sprites);

/*==== check.cpp: the level file checker ====*/

// Reads file with the editor's own reader and prints "FILE:LINE: message"
// for everything it ignored, cut or changed, then what each level lacks.
// Returns 0 when there was nothing to say, 1 with findings, 2 when the file
// cannot be read.
int RunCheck(const char *file);

/*==== pngfile.cpp: the PNG format written with zlib ====*/

// The kinds of picture: one byte a pixel into a palette of up to 256 RGB
// colours, 8-bit RGB, 8-bit RGBA.
constexpr int PNG_KIND_PALETTE = 0;
constexpr int PNG_KIND_RGB = 1;
constexpr int PNG_KIND_RGBA = 2;

// A PNG being made in memory, row by row from the top.
struct PngFile
{
    char *Data; // the file so far (malloc'd): Size bytes of Room
    size_t Size;
    size_t Room;
    int Failed;  // out of memory: the file is not whole
    int ZipOpen; // the deflate stream is open
    size_t RowBytes;
    Uint8 *Row; // a 0 for "no filter", then the row being filled
    Uint8 *Out; // the IDAT chunk being filled
    struct z_stream_s *Zip;
};

// Starts a w x h picture of kind; a palette picture takes colours RGB
// triples from palette. level is zlib's (1 fastest, 9 smallest); with srgb
// the file says its colours are sRGB. Returns 0 when there is no memory for
// it (free it with FreePng all the same).
int StartPng(PngFile *png, int w, int h, int kind, const Uint8 *palette, int colours, int level,
             int srgb);

// The buffer the next row goes into: RowBytes bytes, left to right.
Uint8 *PngRow(PngFile *png);

// Adds the row filled in PngRow. Returns 0 when memory ran out.
int AddPngRow(PngFile *png);

// Ends the picture after its last row: Data and Size then hold the whole
// file. Returns 0 when it is not whole.
int EndPng(PngFile *png);

// Frees what the picture holds, whole or not.
void FreePng(PngFile *png);

/*==== export.cpp: the --render pictures written as PNG ====*/

// Writes the rectangle (x, y, w, h) of a surface as an 8-bit RGB PNG.
// Returns 1 when the whole file was written; 0 otherwise (ExportError says
// why, and a partly written file is removed).
int WritePng(SDL_Surface *surface, int x, int y, int w, int h, const char *path);

extern int ExportScale; // how many times a single level's picture is enlarged (--scale), 1..4

// Draws defined level n as the editor shows it and writes the board as a
// PNG, ExportScale times its size. Returns 1 on success, 0 with ExportError set.
int ExportLevel(int level, const char *path);

// Writes the contact sheet of all defined levels as a PNG. Returns 1 on
// success, 0 with ExportError set.
int ExportSheet(const char *path);

// Sets wanted[code] (SPRITE_COUNT flags) to 1 for every sprite code that
// the picture of level draws, or the sheet when level is -1, and the rest
// to 0.
void MarkPictureSprites(int level, Uint8 *wanted);

/*==== interchange.cpp: what the forms for other tools share ====*/

constexpr int IMPORT_ERROR_SIZE = 1200;
constexpr int TEXT_MAX = 255; // the longest text field a level holds, without its terminator
// A text as another tool shows it: every byte that is not UTF-8 (or is a
// control character) becomes the three bytes of U+FFFD.
constexpr int SHOWN_TEXT_SIZE = 3 * TEXT_MAX + 1;
constexpr int TEXT_HEX_SIZE = 2 * TEXT_MAX + 1; // a text's bytes as hexadecimal digits

// Formats "file: what is wrong" into ImportError, the reason of the last
// refused import that interchange.cpp keeps until RefuseImport prints it.
// Returns 0, for the caller's own return.
int ImportFail(const char *file, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// 1 when text is valid UTF-8 and holds no control character, so an XML
// attribute carries it as it is.
int IsPlainText(const char *text);

// 1 when text is valid UTF-8, as JSON needs it.
int IsUtf8(const char *text);

// The shown form of text (see SHOWN_TEXT_SIZE) into out.
void TextAsShown(const char *text, char *out, size_t size);

// Writes the bytes of text as two lower-case hexadecimal digits each.
void TextToHex(const char *text, char *out, size_t size);

// Reads hexadecimal digit pairs back into bytes. Returns 0 when hex is not
// an even number of digits, holds a zero byte, or does not fit out.
int HexToText(const char *hex, char *out, size_t size);

// The level fields a text may go into, with what the file format holds.
enum TextField
{
    FIELD_NAME,
    FIELD_PASSWORD,
    FIELD_BACKGROUND,
    FIELD_MESSAGE,
};

// Stores len bytes of text into the field of rec (message m for
// FIELD_MESSAGE) when the level file can keep them: short enough, without
// a zero byte or line feed, and not ending in a byte the reader trims from
// the end of a line. Returns 0 with ImportError naming file and what
// otherwise.
int TakeText(LvlRec *rec, TextField field, int m, const char *text, size_t len, const char *file);

// Stores a time limit the level file keeps as it is (-99999..99999).
// Returns 0 with ImportError set otherwise.
int TakeTime(LvlRec *rec, long long seconds, const char *file);

// 1 when code may stand for an element code in a level file: every byte
// but the zero byte and the line feed.
int CellCodeFits(int code);

// Empties the set before an import: no level defined, no history.
void BeginImport();

// The record of slot n as an import starts it: a blank level, defined.
LvlRec *ImportLevel(int slot);

// The record Save writes for slot i (at most LastWrittenLevel()): the level
// itself, or the blank level a gap is written as, in a static copy.
const LvlRec *WrittenLevel(int slot);

// Saves the imported set to out exactly as Save does. Returns the exit
// status: 0 written, 2 with one line on stderr when it could not be.
int FinishImport(const char *program, const char *out);

// Prints ImportError as the one line of a refused run. Returns 2.
int RefuseImport(const char *program);

// Reads a whole plain file (or standard input for "-") into memory, at
// most limit bytes. Returns the bytes (free them) with *size, or null with
// ImportError naming the file.
char *ReadWholeFile(const char *path, size_t limit, size_t *size);

/*==== tiles.cpp: the tileset shared by the maps for Tiled ====*/

constexpr int TILE_PX = 20;              // a tile is one cell
constexpr int TILESET_COLUMNS = 16;      // tiles in a row of the sheet
constexpr int TILE_MAX = 256 * 256 + 16; // every code pair and the digit tiles
constexpr int TILE_CLASS_SIZE = 24;      // a tile's class, with its terminator
constexpr const char *TILESET_FILE = "ostrel.tsx";
constexpr const char *SHEET_FILE = "ostrel.png";

// One tile: an element (its type and sprite codes) or a digit of the
// message and effector layers (0..9, or -1 for the effector's "-").
struct TileRec
{
    uint8_t IsDigit;
    char Type;
    uint8_t Sprite;
    int8_t Digit;
    char Class[TILE_CLASS_SIZE];
};

extern TileRec Tiles[TILE_MAX]; // the tileset being exported, by tile id
extern int TileCount;           // tiles in use

// Starts the tileset: the elements of both palettes, then the digits.
void StartTiles();

// The tile of an element code pair, added as "Other" when no palette
// holds it; -1 for the blank pair, which is no tile.
int TileOfPair(char type, uint8_t sprite);

// The tile of digit d (-1..9).
int DigitTile(int digit);

// Draws the tile sheet from the loaded sprites and writes it as an RGBA
// PNG. Returns 1 when written, 0 with ImportError set.
int WriteTileSheet(const char *path);

// The two plain grounds the board lies on: black under a background
// picture, dark grey without one.
constexpr const char *GROUND_BLACK_FILE = "ground-black.png";
constexpr const char *GROUND_GREY_FILE = "ground-grey.png";
constexpr Uint8 GROUND_GREY = 64;

// Writes one tile of grey level grey as a PNG. Returns 0 with ImportError set.
int WriteFillImage(const char *path, Uint8 grey);

// Writes len bytes to path by the safe route ("-": standard output), with
// WriteFileSafely's flags (a device or pipe is always written as given).
// Returns 1, or 0 with ImportError set.
int WriteOutFile(const char *path, const char *data, size_t len, int flags);

// How the files of an export folder are written: made again from the level
// file at every export, they are renamed in without waiting for the disk.
constexpr int EXPORT_FOLDER_FILE = WRITE_NO_SYNC;

/*==== tmxexport.cpp: --export-tmx ====*/

// Writes the set of levelFile into dir as maps and a tileset for Tiled.
// Returns the exit status: 0 written, 2 with one line on stderr.
int RunExportTmx(const char *program, const char *dir, const char *levelFile);

/*==== tmximport.cpp: --import-tmx ====*/

// Reads the maps of dir into the set, checked whole. Returns 0 with
// ImportError set at the first fault.
int ReadMapFolder(const char *dir);

// Reads the maps of dir back into a level file out. Returns the exit
// status: 0 written, 2 with one line on stderr and out untouched.
int RunImportTmx(const char *program, const char *dir, const char *out);

/*==== jsonform.cpp: --export-json and --import-json ====*/

// Writes the set of levelFile as JSON to out ("-": standard output).
// Returns 0 written, 2 with one line on stderr.
int RunExportJson(const char *program, const char *levelFile, const char *out);

// Reads a JSON document of size bytes into the set, checked whole; file
// names it in a refusal. Returns 0 with ImportError set at the first fault.
int ReadJsonSet(const char *data, size_t size, const char *file);

// Reads the JSON form from in ("-": standard input) into a level file out.
// Returns 0 written, 2 with one line on stderr and out untouched.
int RunImportJson(const char *program, const char *in, const char *out);

/*==== mapread.cpp: a map for Tiled, read into a level ====*/

constexpr int MAP_LAYERS = 4;           // the tile layers a level needs, in MAP_LAYER_NAMES order
constexpr int MAP_KEYS = 4 + MSG_COUNT; // the map properties a level reads
constexpr int MAP_VALUE_SIZE = 1024;    // a property's value with its terminator; longer is refused
constexpr int MAP_CELLS = BOARD_W * BOARD_H;

// What one tile of a tileset stands for.
struct TileMeaning
{
    uint8_t Kind; // TILE_NONE, TILE_ELEMENT or TILE_DIGIT
    char Type;
    uint8_t Sprite;
    int8_t Digit;
};
constexpr uint8_t TILE_NONE = 0;
constexpr uint8_t TILE_ELEMENT = 1;
constexpr uint8_t TILE_DIGIT = 2;

// A map as either of Tiled's formats gives it, before it becomes a level.
struct MapRec
{
    int Width, Height, TileW, TileH;
    int Orthogonal; // 1 for an orthogonal map
    int Infinite;   // 1 for an infinite map, which keeps its tiles in chunks
    uint32_t Gids[MAP_LAYERS][MAP_CELLS];
    uint8_t HasLayer[MAP_LAYERS];
    char Value[MAP_KEYS][MAP_VALUE_SIZE]; // each property as given
    char Bytes[MAP_KEYS][MAP_VALUE_SIZE]; // its "-bytes" companion
    uint8_t Given[MAP_KEYS];
    uint8_t BytesGiven[MAP_KEYS];
    uint8_t TooLong[MAP_KEYS]; // a value (or its bytes) did not fit
};

// Empties a map record.
void StartMap(MapRec *map);

// Notes property name with its value, when it is one a level reads.
void SetMapProperty(MapRec *map, const char *name, const char *value);

// Decodes a tile layer's data: "csv" (or no encoding, for numbers already
// gathered by the caller), "base64" with no compression, "zlib" or "gzip".
// Returns 0 with ImportError naming file and layer when it is not 400 tiles.
int DecodeLayer(const char *text, const char *encoding, const char *compression,
                uint32_t gids[MAP_CELLS], const char *file, const char *layer);

// Index of name in MAP_LAYER_NAMES, or -1.
int MapLayerIndex(const char *name);

// The meaning of a gid (flip bits ignored): looked up in the tilesets the
// map named with AddMapTileset. Kind TILE_NONE for a gid no tile has.
void ClearMapTilesets();
void AddMapTileset(uint32_t firstGid, const TileMeaning *tiles, int count);
TileMeaning GidMeaning(uint32_t gid);

// Reads a tileset file (TSX), cached by path for the whole run. Returns
// its tiles and count, or null with ImportError set.
const TileMeaning *ReadTsx(const char *path, int *count);

// The meaning a tile's properties give: "type" and "sprite" (numbers, or
// one-character strings) for an element, "digit" for a digit.
struct TileProps
{
    int HasType, HasSprite, HasDigit;
    int Type, Sprite, Digit;
};
void NoteTileProperty(TileProps *p, const char *name, const char *type, const char *value);
TileMeaning MeaningOf(const TileProps *p);

// Turns the map into the level of slot. Returns 0 with ImportError set.
int MapToLevel(const MapRec *map, int slot, const char *file);

/*==== tiledjson.cpp: maps in Tiled's JSON format ====*/

// Reads a map in Tiled's JSON format. Returns 0 with ImportError set.
int ReadJsonMap(const char *path, MapRec *map);
