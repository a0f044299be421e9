// Test support: a headless screen, pixel reads, and scripted input that
// reaches the editor through the event filter exactly as real input does.
#pragma once

#include <SDL.h>

#include "app/app.h"

/*==== screen.cpp: the headless screen ====*/

// Opens a 32-bit screen on the dummy driver, installs the filter and enters
// the data directory. Safe to call again: reopens what a test closed.
void OpenTestScreen();

// Puts every editor global back to its state at program start (input,
// level set, palettes, bars), as a fresh process would have it.
void ResetEditorState();

// The start of most editing tests: the screen open, the editor as at start,
// level 0 a defined blank level, and no script queued.
void OpenEditorOnBlankLevel();

// The colour of one pixel of a surface, read through its pixel format.
SDL_Color PixelAt(SDL_Surface *surface, int x, int y);

// 1 when the pixel at (x, y) has exactly this colour.
int PixelIs(SDL_Surface *surface, int x, int y, Uint8 r, Uint8 g, Uint8 b);

// 1 when the screen shows text at (x, y) in the ink colour over the box
// colour, exactly as the built-in font draws it.
int ScreenShowsText(int x, int y, const char *text, SDL_Color ink, SDL_Color box);

// How many pixels of the box x0..x1, y0..y1 (inclusive) have exactly this colour.
int CountPixels(SDL_Surface *surface, int x0, int y0, int x1, int y1, Uint8 r, Uint8 g, Uint8 b);

/*==== script.cpp: scripted input ====*/

// A script is a list of steps; each step is the events that arrive before
// one poll. Building a script appends to the current step; ScriptNext ends
// it. Sleeps take no time while a script runs (a virtual clock counts them).
void ScriptClear();
void ScriptMove(int x, int y);
void ScriptButton(int button, int down); // SDL_BUTTON_LEFT / RIGHT / MIDDLE
void ScriptKey(SDLKey sym, Uint16 unicode, int down);
void ScriptTap(SDLKey sym, Uint16 unicode); // press and release in one step
void ScriptType(const char *text);          // one tapped character per step
void ScriptClose();                         // the window's close request
void ScriptFocus(int gain);                 // the pointer enters (1) or leaves (0) the window
void ScriptResize(int w, int h);            // the window resized from outside
void ScriptNext(int polls = 1);             // ends the step, then polls-1 empty steps
void ScriptCall(void (*fn)());              // runs fn when the step is delivered, before its events

// Installs the script: from now on every poll delivers the next step. When
// the script runs out, each poll brings a close request, so any loop ends
// (the unsaved-changes guard ends on the second one).
void ScriptStart();

// Removes the hooks.
void ScriptStop();

// Polls taken so far, and polls taken after the script ran out.
int ScriptPolls();
int ScriptPollsAfterEnd();

// Milliseconds slept on the virtual clock since ScriptStart.
Uint32 ScriptSleptMs();

/*==== typing.cpp: keys typed into a text entry ====*/

// Types keys, one tapped key per step, as ScriptType does, with a few
// editing keys written as control characters: '\b' backspace, '\r' Return,
// '\x1b' Escape, '\t' Tab, '\x7f' Delete, and the cursor keys as KEY_LEFT,
// KEY_RIGHT, KEY_HOME and KEY_END. Any other character below 32 is typed as
// left Ctrl held with its letter (so '\x1a' is Ctrl+z, code 26).
#define KEY_LEFT "\x81"
#define KEY_RIGHT "\x82"
#define KEY_HOME "\x83"
#define KEY_END "\x84"
void ScriptKeys(const char *keys);

/*==== run.cpp: running the built binary ====*/

#include <string>

// Runs a shell command and gives back what it printed on both streams;
// *status gets its exit status (-1 when it did not exit normally).
std::string RunShell(const std::string &command, int *status);

/*==== pushlog.cpp: what reached the window, in order ====*/

// From PushLogStart on, each call to the library's update of the window is
// noted: one letter per rectangle ('b' over the board, 's' over the status
// line, '-' elsewhere), the calls apart by '|'. PushLogStop ends it and
// gives the log, as "bb|s" for two rectangles of the board in one call and
// the status line in the next.
void PushLogStart();
std::string PushLogStop();
