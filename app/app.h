// The program: start-up, the settings file and the command line, the
// command-line modes --check and --render, and the editing run itself.
#pragma once

#include <SDL.h>

#include "platform/platform.h"

/*==== startup.cpp: settings, command line and the whole run ====*/

// Reads a settings file and applies it to Shades and FULLSCR.
// Returns 1 when the file was opened, 0 when it could not be.
Uint8 LoadConfig(const char *path);

extern int CommandScale; // --scale as given: 1..4 or SCALE_AUTO; -1 when absent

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

// 1 when option argv[i] has a value after it; otherwise prints
// "PROGRAM: OPTION needs WHAT" and gives 0.
int OptionHasValue(int argc, char **argv, int i, const char *what);

// A relative path joined to the folder the program was started in, an
// absolute one as it is, into out. Returns 0 when the folder cannot be
// read or the path does not fit.
int AnchorPath(char *out, size_t size, const char *path);

// Applies the command line. Returns 1 to go on; 0 when the program must end
// now, with *status set (help and version give 0, bad arguments 2).
int ParseCommandLine(int argc, char **argv, int *status);

// The whole start-up, the editing loop and shutdown. Returns the exit status.
int RunEditor(int argc, char **argv);

/*==== cli.cpp: the command-line modes --check and --render ====*/

constexpr int CLI_NONE = 0;
constexpr int CLI_CHECK = 1;
constexpr int CLI_RENDER = 2;
constexpr int CLI_PATH_SIZE = 4096; // a file name the modes take, with its terminator

extern int CliMode;                 // CLI_NONE (the editor), CLI_CHECK or CLI_RENDER
extern int CliSeen;                 // 1 once any mode option was given
extern char CliFile[CLI_PATH_SIZE]; // the level file of --check or --render, as given
extern char CliOut[CLI_PATH_SIZE];  // the picture -o names, as given
extern int CliLevel;                // --level: the one level to draw, -1 for the sheet
extern int CliShades;               // --shades: the shade alpha, -1 to keep the settings

// Takes the mode option at argv[*i], with its value (moving *i past it).
// Returns 1 when it was one, 0 when argv[*i] is no mode option, and -1 after
// printing a one-line message when its value is missing or bad.
int ParseCliOption(int argc, char **argv, int *i);

// Prints the help lines of the mode options, after the editor's own six.
void PrintCliHelp();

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
