// The window's layout, in pixels: the board at the top left, the two palette
// columns at its right, the command bar and the status line under them, and
// the boxes the dialogs draw over the board. Whatever draws a part of the
// window or asks whether the pointer is over it takes the place from here.
//
// Sections:
//   the board, the palettes and the bar
//   the dialogs over the board
#pragma once

#include "level/records.h"

/*==== The board, the palettes and the bar ====*/

constexpr int CELL = 20;                     // a board cell, a palette entry or arrow
constexpr int BOARD_PIXELS = BOARD_W * CELL; // the board is 400 by 400, x and y 0..399
static_assert(BOARD_W == BOARD_H, "the board is square");

// A cell index kept on the board: past an edge, the edge cell.
inline int ClampCell(int cell)
{
    return cell < 0 ? 0 : (cell >= BOARD_W ? BOARD_W - 1 : cell);
}

// 1 when the pixel (x, y) lies on the board.
inline int OnBoard(int x, int y)
{
    return x >= 0 && y >= 0 && x < BOARD_PIXELS && y < BOARD_PIXELS;
}

constexpr int FG_PALETTE_X = BOARD_PIXELS;        // the foreground palette, x 400..419
constexpr int BG_PALETTE_X = BOARD_PIXELS + CELL; // the background palette, x 420..439
constexpr int PALETTE_W = CELL;

constexpr int BAR_Y = BOARD_PIXELS; // the command bar, y 400..409, under board and palettes
constexpr int BAR_H = 10;
constexpr int STATUS_X = 350; // the status line, from here to the window's right edge

// The editor's picture, whatever the window's scale: 440 by 410.
constexpr int PICTURE_W = BG_PALETTE_X + PALETTE_W;
constexpr int PICTURE_H = BAR_Y + BAR_H;

// Characters of the built-in 8-pixel font each text strip holds: the status
// line (its text starts one pixel right of its edge) and, in the overview,
// the bar left of it (its text starts at x 2).
constexpr int STATUS_CHARS = (PICTURE_W - STATUS_X - 1) / 8;
constexpr int OVERVIEW_BAR_CHARS = (STATUS_X - 1 - 2) / 8;
static_assert(STATUS_CHARS == 11, "the status line holds 11 characters");

// The overview's find entry on its bar: the prompt from x 2, the field,
// then the level found up to the status line.
constexpr int FIND_FIELD_X = 44;
constexpr int FIND_FIELD_CHARS = 16;
constexpr int FOUND_TEXT_X = FIND_FIELD_X + 8 * FIND_FIELD_CHARS + 6;
constexpr int FIND_PROMPT_CHARS = (FIND_FIELD_X - 2) / 8;
constexpr int FOUND_CHARS = (STATUS_X - 1 - FOUND_TEXT_X - 2) / 8;

/*==== The dialogs over the board ====*/

constexpr int PROMPT_TOP = 150;    // the prompt box of a text entry, across the board
constexpr int PROMPT_BOTTOM = 250; // its last row
constexpr int ENTRY_X = 1;         // where every text entry's field lies
constexpr int ENTRY_Y = 195;

constexpr int TEXT_ROW = 10; // one line of the built-in 8x8 font and its gap

constexpr int MESSAGE_LIST_H = 100; // the message editor's list, over the board's top
constexpr int CHOOSER_SIZE = 200;   // the background chooser's panel, at the board's corner
