// The editor interface as the program layer starts it: the menus filled,
// the journal taken, the editing loop run, and the texts start-up leaves on
// the status line. What the interface's files offer each other is in
// ui/ui.h, which includes this.
//
// Sections:
//   cmdbar.cpp       the command bar's items; the first status text
//   statustexts.cpp  the texts start-up shows about the level file
//   palette.cpp      the palettes' items
//   editor.cpp       the editing loop
//   recovery.cpp     the journal taken at start-up
#pragma once

/*==== cmdbar.cpp: the command bar and the status line ====*/

// Fills M_Txt and M_Msg with their fixed items.
void FillTxtMenus();

// What the status line shows when the editing loop starts ("" for nothing);
// start-up and the journal put a warning about the level file here.
extern const char *EditStartMessage;

/*==== statustexts.cpp: the texts start-up shows about the level file ====*/

extern const char READ_ERROR[]; // the level file could not be read to its end
extern const char CANT_READ[];  // the level file could not be opened
extern const char NEW_FILE[];   // the level file does not exist yet

/*==== palette.cpp: the two palette columns ====*/

// Fills both palettes with their fixed entries; "None" selected in each.
void FillMenus();

// Entry i of the foreground palette (foreground 1) or the background one
// (0), for the tools that paint with the same elements: its code (both the
// sprite and the type code) and its label. Returns 0 past the last entry.
int PaletteEntryAt(int foreground, int i, char *code, const char **label);

/*==== editor.cpp: the editing loop ====*/

// Runs the editor until the user quits.
void Edit();

/*==== recovery.cpp: the restore question at start-up ====*/

// Takes the journal of LFile (see JournalOpen) and notes whether one waits
// to be restored. Without a usable HOME it says so on stderr, once a run;
// when another editor has the file open ("File in use") or a per-user
// folder is not the user's alone ("Unsafe dir!"), the status line says so.
void StartJournal();
