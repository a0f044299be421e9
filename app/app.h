// The program: start-up, the settings file and the command line, the
// command-line modes --check and --render, and the editing run itself.
#pragma once

#include <SDL.h>

#include "platform/platform.h"

/*==== startup.cpp: settings and the whole run ====*/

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

/*==== cli.cpp: the command line and the modes --check and --render ====*/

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

/*==== check.cpp: the level file checker ====*/

// Reads file with the editor's own reader and prints "FILE:LINE: message"
// for everything it ignored, cut or changed, then what each level lacks.
// Returns 0 when there was nothing to say, 1 with findings, 2 when the file
// cannot be read.
int RunCheck(const char *file);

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
