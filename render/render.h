// Rendering: drawing the levels into the picture.
//
// Sections:
//   sprites.cpp   the sprite table and the two blits
//   blend.cpp     the blits done by hand: keyed with alpha, keyed, opaque, the box
//   strips.cpp    helper threads that draw strips of a picture
//   board.cpp     the board view
//   activate.cpp  level activation and the composed background
//   sheet.cpp     pixels read back, and the contact sheet
#pragma once

#include <SDL.h>

#include "platform/layout.h"

/*==== sprites.cpp: the sprite table and the two blits ====*/

// One sprite code's pictures; either may be absent (null).
struct SprEntry
{
    SDL_Surface *Img;   // drawn on the board and in the palettes
    SDL_Surface *Shade; // drawn into the shade layer
};

constexpr int SPRITE_COUNT = 256;

extern SprEntry Spr[SPRITE_COUNT]; // indexed by sprite code; loaded once
extern SDL_Surface *SLevel;        // label in front of the level number
extern SDL_Surface *SLives;        // loaded, never drawn
extern SDL_Surface *STime;         // label in front of the time limit
extern SDL_Surface *SNumbers;      // digit strip: glyph d at x 11*d, 11x15
extern int SpriteLoads;            // how many times LoadSprites filled the table

// Loads an image from an open stream, which it takes over and closes;
// path gives the extension that names the format. Null when it does not load.
SDL_Surface *LoadImageStream(FILE *f, const char *path);

// Loads an image, only from a plain file (after links). Null when the file
// is missing, is no plain file, or does not load.
SDL_Surface *LoadPlainImage(const char *path);

// Loads one image into *slot with the magenta key and, when alpha is not 0,
// that per-surface alpha, in the display format. A file that does not load
// is reported on stderr and leaves the slot null.
void LoadSprite(SDL_Surface **slot, const char *path, Uint8 alpha);

// Empties the table, enters the data directory and loads every image.
void LoadSprites();

// The same for the sprite codes that wanted (SPRITE_COUNT flags) marks,
// and the status images; the other codes stay without pictures. For a
// picture of a few levels, which draws no other code: each image loaded
// costs a file read and two conversions.
void LoadSomeSprites(const Uint8 *wanted);

// Blits the whole image with its top-left corner at (x, y). Null draws nothing.
void DrawSpr(SDL_Surface *image, SDL_Surface *target, int x, int y);

// Blits the rectangle (sx, sy, w, h) of the image to (dx, dy). Null draws nothing.
void R_Blit(SDL_Surface *image, SDL_Surface *target, int sx, int sy, int w, int h, int dx, int dy);

/*==== blend.cpp: the blits done by hand, byte for byte the libraries' ====*/

// Blits the whole image at (x, y) as the library would, when the library
// would take its generic loop for it: a colour key, a per-surface alpha
// below 255, no run-length encoding, no alpha channel, the target's pixel
// format. Returns 1 when it drew (or nothing showed), 0 when the image is
// of another kind and the library must draw it.
int BlendKeyed(SDL_Surface *image, SDL_Surface *target, int x, int y);

// Copies the whole image to (x, y) as the library would, when the library
// would copy it byte for byte: the target's format, no key, no blend.
// Returns 1 when it drew (or nothing showed), 0 when the library must.
int CopyOpaque(SDL_Surface *image, SDL_Surface *target, int x, int y);

// Blits the whole image to (x, y) as the library would, when the library
// would put down each pixel that is not the key unblended: the target's
// format, a key, no blend, no alpha channel, not yet run-length encoded by
// the library. Returns 1 when it drew (or nothing showed), 0 when the
// library must.
int CopyKeyed(SDL_Surface *image, SDL_Surface *target, int x, int y);

// boxRGBA with alpha 255, byte for byte: the box between the corners (x1,
// y1) and (x2, y2), both inside it, cut by the clip rectangle, filled with
// the colour as the surface's format maps it.
void FillBox(SDL_Surface *s, int x1, int y1, int x2, int y2, Uint8 r, Uint8 g, Uint8 b);

// stringRGBA, byte for byte, for a translucent or opaque colour on a
// surface without an alpha channel. Returns 1 when it drew (or nothing
// showed), 0 when the drawing library must.
int DrawText(SDL_Surface *target, int x, int y, const char *text, Uint8 r, Uint8 g, Uint8 b,
             Uint8 a);

// DrawText, or the drawing library's stringRGBA where it cannot.
void PutText(SDL_Surface *target, int x, int y, const char *text, Uint8 r, Uint8 g, Uint8 b,
             Uint8 a);

// 1 when DrawSpr draws image onto target by hand, without the library and
// without locking either surface.
int DrawsByHand(const SDL_Surface *image, const SDL_Surface *target);

// DrawSpr within clip instead of the target's clip rectangle, for a pair
// that DrawsByHand; 0, drawing nothing, for any other. It touches nothing
// but the pixels of target within clip, so threads may draw apart strips
// of one target at once.
int DrawByHandIn(SDL_Surface *image, SDL_Surface *target, int x, int y, const SDL_Rect *clip);

// 1 when FillBox fills s by hand.
int FillsByHand(const SDL_Surface *s);

// FillBox within clip, for a surface that FillsByHand and needs no lock; 0,
// filling nothing, for any other. Threads may fill apart strips at once.
int FillBoxByHandIn(SDL_Surface *s, int x1, int y1, int x2, int y2, Uint8 r, Uint8 g, Uint8 b,
                    const SDL_Rect *clip);

// 1 when DrawText draws text by hand in alpha a on target; learns the
// glyphs of text from the drawing library on the way, so that afterwards
// DrawTextByHandIn calls nothing of it for them.
int TextByHand(const SDL_Surface *target, const char *text, Uint8 a);

// DrawText within clip instead of the target's clip rectangle, for a text
// that TextByHand and a target that needs no lock; 0, drawing nothing,
// otherwise. Threads may draw into apart strips of one target at once.
int DrawTextByHandIn(SDL_Surface *target, int x, int y, const char *text, Uint8 r, Uint8 g, Uint8 b,
                     Uint8 a, const SDL_Rect *clip);

// Makes the blends of 32-bit pictures go lanes pixels at a time: 1, 4, or 8
// where the processor has AVX2. Without a call the widest the processor
// has is taken. Returns 0, changing nothing, for a width it cannot do.
int UseBlendLanes(int lanes);

/*==== strips.cpp: helper threads that draw strips of a picture ====*/

// Draws strip number i of a job, 0 <= i < its count, touching nothing that
// another strip touches.
using StripFn = void (*)(void *context, int strip);

// Runs job(context, i) for every strip i below strips, on the caller and a
// few helper threads at once; returns when all are drawn.
void RunInStrips(StripFn job, void *context, int strips);

// 0 keeps every strip on the caller, as long as no helper was started: a
// run that draws each picture once would spend more on starting the
// threads than they save. 1 (the editor) by default.
extern int StripHelpers;

/*==== board.cpp: the board view ====*/

// Draws the current level onto screen and pushes what of the board area
// (400x400) changed since its last call: the cells that differ from those
// it last drew, with all they reach, and whatever else drew over the board
// since. The pixels are those of a whole redraw.
void DrawGame();

// Draws the current level's whole board straight onto screen, every layer
// in turn as a redraw from scratch does, and pushes it. It keeps no
// picture (the next DrawGame draws everything anew): for a board drawn
// once, as --render draws it, where composing and keeping the lower layers
// would cost more than they could ever save.
void DrawWholeBoard();

// Makes the next DrawGame compose and draw the whole board anew. Called
// when what it cannot see changes: the pixels of the sprites or of the
// composed background.
void ForgetBoard();

// Called by the overlay while DrawGame runs it: the overlay drew within
// (x, y, w, h), so DrawGame pushes that and draws it over next time.
// Outside DrawGame it marks the rectangle as MarkBoardForeign does.
void MarkBoardOverlay(int x, int y, int w, int h);

// Says that something other than the board view drew within (x, y, w, h)
// of the board, so the next DrawGame draws it over. A push through
// PushPicture or PushPictureRects says so by itself; this is for what
// draws over the board and calls DrawGame before any push.
void MarkBoardForeign(int x, int y, int w, int h);

// The check of those marks. While it is 1 (debug builds, every test, and
// the editor with OSTREL_BOARD_CHECKS set) each DrawGame compares the
// board with what it last left there and stops the program, naming the
// pixel, when something drew over it unmarked.
extern int BoardChecks; // 1: keep the copy of the board and check the marks

// When set, DrawGame runs it after the level and before the push, so what
// the editing loop lays over the board (a stamp's preview) reaches the
// screen in the same update as the board under it. It names what it drew
// with MarkBoardOverlay. Null draws nothing more.
extern void (*BoardOverlay)();

// The effector view: while ShowEffectors is 1, DrawGame marks every cell
// whose effector is not 0 with a small digit in its top right corner ("-"
// for the -1 of a non-digit in the file), after all cells and before the
// status row. Off at start, so the board looks as it always has.
extern int ShowEffectors; // 1 while the effector view is on

constexpr Uint8 EFFECTOR_RGB[3] = {255, 176, 32}; // the effector digits' own colour

// The mark's box: 5x7 pixels in black at the cell's top right corner,
// with the 3x5 digit inside it, one pixel in from its edges.
constexpr int EFFECTOR_MARK_X = 15; // the box's left column, from the cell's left
constexpr int EFFECTOR_MARK_W = 5;
constexpr int EFFECTOR_MARK_H = 7;

// Draws the mark of an effector (its digit; "-" for any other value) for
// cell (x, y) onto target, as the effector view draws it.
void DrawEffectorMark(SDL_Surface *target, int x, int y, int effector);

/*==== activate.cpp: level activation and the composed background ====*/

// Makes a level current: caption, blank contents for a record never entered,
// its background surface composed anew. One surface serves every level: it
// is made at the first activation and passed on to each level activated, so
// only the current level holds one. A value outside 0..99 is ignored and
// leaves the current level as it is.
void SetLevel(int level);

// The same for a board drawn once, straight onto the screen, with
// DrawWholeBoard next: the level's background is composed into the screen's
// board area itself, and the record is given no surface. A record that holds
// a surface is activated by SetLevel.
void SetLevelOnScreen(int level);

// Sets the window caption from the current level's name and password,
// with a "*" in front while the set holds unsaved changes.
void SetCaption();

// Puts the "*" in front of the caption SetCaption made last, or takes it
// away, as the set is unsaved or not. Changes nothing else.
void ShowUnsavedMark();

// The widest and tallest background image loaded: a larger one costs
// seconds and hundreds of megabytes at every activation.
constexpr int BG_IMAGE_MAX = 4096;

// Loads a background image from a plain file only (never a pipe, folder
// or device named by a level file). Null when there is none, and when its
// header (or, for formats whose header is not read here, the loaded image)
// is wider or taller than BG_IMAGE_MAX.
SDL_Surface *LoadBackgroundImage(const char *name);

// Composes rec's background surface: its Background image tiled, or dark
// grey when that does not load. Does nothing without a surface.
void ComposeBackground(LvlRec *rec);

/*==== sheet.cpp: pixels read back, and the contact sheet ====*/

// The colour of pixel (x, y) of a locked surface, read through its format
// (alpha blits leave junk in the unused top byte, so never the raw word).
void ReadRGB(SDL_Surface *s, int x, int y, Uint8 *r, Uint8 *g, Uint8 *b);

// w pixels of row y of a locked surface from x on, as RGB bytes.
void RowToRGB(SDL_Surface *s, int x, int y, int w, Uint8 *rgb);

// Draws level n onto the screen as the editor shows it, once: its
// background composed in place, then the whole board over it, with the
// pixels SetLevel and DrawGame give.
void DrawLevel(int level);

// The contact sheet of all defined levels: half-size boards, ten to a row,
// each under a label band with its number and name.
constexpr int SHEET_COLUMNS = 10;
constexpr int SHEET_BOARD = BOARD_PIXELS / 2;      // a half-size board is 200x200
constexpr int SHEET_LABEL = 12;                    // the label band above each board
constexpr int SHEET_GAP = 8;                       // around the sheet and between tiles
constexpr int SHEET_LABEL_CHARS = SHEET_BOARD / 8; // what fits of the label

constexpr int EXPORT_ERROR_SIZE = 300;
extern char ExportError[EXPORT_ERROR_SIZE]; // why the last sheet or export failed

// Halves the 400x400 board at the top-left of from into a 200x200 block of
// to at (dx, dy): each pixel is the mean of a 2x2 box.
void HalveBoard(SDL_Surface *from, SDL_Surface *to, int dx, int dy);

// Where the board of the n-th tile of a sheet lies (n counts defined levels).
void SheetBoardAt(int n, int *x, int *y);

// Draws every defined level with DrawLevel and lays them out on
// a new sheet. Returns the sheet (the caller frees it), or null when no level
// is defined or no surface could be made (ExportError says which).
SDL_Surface *DrawContactSheet();
