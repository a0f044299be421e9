// The editor interface's insides: what its files offer each other, and
// what the tests drive. The program layer needs only ui/public.h, which
// this includes.
//
// Sections:
//   cmdbar.cpp         the command bar and the status line
//   statustexts.cpp    every fixed text of the status line and the overview's bar
//   palette.cpp        the two palette columns
//   repaint.cpp        the whole picture drawn again
//   editor.cpp         the editing loop
//   brush.cpp          what painting writes, the stamp record and its pattern
//   edittools.cpp      strokes, undo and redo, rectangle and flood fill
//   stamps.cpp         stamps, their capture, transforms, cut and preview
//   help.cpp           the key table and the help screen
//   textentry.cpp      the prompt box, the one-line text entry, the yes-or-no question
//   overviewstate.cpp  the overview's view, selection and gesture
//   overview.cpp       all level slots at a glance, and the set operations
//   overviewdraw.cpp   the grid, the list and the overview's bar
//   commands.cpp       the seven commands of the command bar
//   cellinfo.cpp       a cell's message and effector in sight
//   messages.cpp       the message editor
//   bgchooser.cpp      the background chooser
//   recovery.cpp       the restore question at start-up
#pragma once

#include <SDL.h>

#include "level/journal.h"
#include "level/records.h"
#include "ui/public.h"

/*==== cmdbar.cpp: the command bar and the status line ====*/

constexpr int TXT_SLOTS = 10;
constexpr int TXT_SLOT_SIZE = 20;

// Ten slots of at most 19 characters; the items run up to the first empty one.
typedef char TxtMenu[TXT_SLOTS][TXT_SLOT_SIZE];

extern TxtMenu M_Txt; // the editor's seven commands
extern TxtMenu M_Msg; // the ten message slots of the message editor

// Draws a bar of items under the board and pushes it.
void DrawTxtMenu(const TxtMenu items);

// Number (1..10) of the item under a fresh click, or 0. Changes nothing.
int OperTxtMenu(const TxtMenu items);

// Shows a short text on the status line; a text ending in "!" is red.
void DrawMsg(const char *text);

// Draws the bar and the status text that were drawn last again.
void RedrawStrip();

// A note on the bar, in place of its items: a line about the cell under the
// pointer, and a short tag at the bar's right end.
constexpr int BAR_NOTE_SIZE = 64;
constexpr int BAR_TAG_SIZE = 8;

// Draws the bar with a note in place of its items and pushes it; a note too
// long for the bar is cut and ends in "...".
void DrawBarNote(const char *note, const char *tag);

// Draws the bar with its items again in place of a note, and the status
// text it covers.
void RestoreBarItems(const TxtMenu items);

// 1 when the bar drawn last shows these items; 1 when it shows this note
// and tag. Neither draws anything.
int BarShowsItems(const TxtMenu items);
int BarShowsNote(const char *note, const char *tag);

/*==== statustexts.cpp: every fixed text of the status line and the overview's bar ====*/

extern const char CANT_UNDO[];        // undo with no step left
extern const char CANT_REDO[];        // redo with no step left
extern const char UNDONE[];           // a step was taken back
extern const char REDONE[];           // a step was done again
extern const char BOTH_KEPT[];        // both palettes kept: painting writes nothing
extern const char FG_KEPT[];          // the foreground palette is kept
extern const char BG_KEPT[];          // the background palette is kept
extern const char NO_TIME[];          // Timer given no number
extern const char NO_LEVEL[];         // GoTo given no level number
extern const char ABORTED[];          // a text entry or a save given up
extern const char SAVED[];            // the set was written
extern const char CANT_SAVE[];        // the set could not be written
extern const char MESSAGE_EXIT[];     // how to leave the message editor
extern const char RESTORED[];         // the journal's work was brought back
extern const char FILE_IN_USE[];      // another editor keeps the file's journal (red)
extern const char SET_FULL_TEXT[];    // the overview's bar: a level would pass slot 99
extern const char OVERVIEW_HINT[];    // the overview's bar: what the keys and the mouse do
extern const char MSGS_FULL[];        // m over a cell without an id, no message free
extern const char EFFECTORS_SHOWN[];  // v turned the effector view on
extern const char EFFECTORS_HIDDEN[]; // v turned it off
extern const char NO_JOURNAL[];       // a write of the journal failed: changes are not safe
extern const char JOURNAL_OK[];       // the journal is written again after a failure
extern const char NO_BACKUP[];        // a save could not keep the replaced file as a backup
extern const char UNSAFE_DIR[];       // a per-user folder is a link, another's or open to others
extern const char EMPTY_STAMP[];      // a capture held only blank cells (red)
extern const char FIND_PROMPT[];      // the overview's bar: the find entry is open
extern const char FIND_NONE[];        // the find entry: no level's name holds the text

// One text the editor shows, with the characters of the place it is shown
// in (STATUS_CHARS, OVERVIEW_BAR_CHARS) and whether it is a warning.
struct ShownText
{
    const char *Text;
    int Room;
    int Red; // 1: drawn red although it does not end in "!"
};

extern const ShownText SHOWN_TEXTS[]; // every fixed text above, each with its room
extern const int SHOWN_TEXT_COUNT;    // rows of SHOWN_TEXTS

// 1 when the text is a warning, drawn red: it ends in "!" or its row in
// SHOWN_TEXTS says so.
int IsWarningText(const char *text);

/*==== palette.cpp: the two palette columns ====*/

struct MenuItem
{
    Uint8 Sprite; // sprite code painted into a cell
    char Type;    // type code painted beside it
    char Label[50];
};

constexpr int MENU_ITEMS = 256;
constexpr int MENU_SLOTS = 18;

struct MenuRec
{
    MenuItem Items[MENU_ITEMS];
    int X;     // left edge of the column
    int Count; // entries in use
    int Top;   // entry shown in the first slot
    int Sel;   // selected entry
    char Title[12];
    int Kept; // 1: painting leaves this palette's layer of every cell alone
};

extern MenuRec M_Fg;       // foreground palette, x FG_PALETTE_X, 400..419
extern MenuRec M_Bg;       // background palette, x BG_PALETTE_X, 420..439
extern Uint32 MenuChoices; // counts clicks that chose another entry than the selected one

// Draws one palette column and pushes it.
void DrawMenu(const MenuRec *menu);

// Reacts to the pointer over one column: scroll, select, or show a label.
void OperMenu(MenuRec *menu);

// Sprite code of the selected entry.
unsigned GetMenu(const MenuRec *menu);

// The selected entry of a palette; null when Sel names no entry.
const MenuItem *SelectedEntry(const MenuRec *menu);

/*==== repaint.cpp: the whole picture drawn again ====*/

// A modal screen that opens pushes the routine that draws its own part; it
// pops it when it ends. Screens opened inside others lie over them.
void PushOverlay(void (*draw)());
void PopOverlay();

// Draws everything the window shows: the board, both palettes, the bar and
// status text drawn last, then each open modal screen's part; pushes it all.
void RepaintScreen();

// Draws it all again when the display lost the picture (a resize).
void RepaintIfLost();

// A modal loop's poll, and the picture drawn again when it was lost.
void PollScreen();

/*==== editor.cpp: the editing loop ====*/

// Asks "Quit without saving? (y/n)" when there are unsaved changes.
// Returns 1 when the program may end; 0 (with Quit back at 0 and the board
// redrawn) when the user chose to go on editing.
int ConfirmQuit();

/*==== brush.cpp: what painting writes, the stamp record and its pattern ====*/

// Writes the selected elements into one cell: the codes of each layer whose
// palette is not kept, nothing else.
void PaintCell(LvlCell *cell, const MenuItem *fg, const MenuItem *bg);

// 1 when both layers of a cell are empty (what "None" paints), whatever its
// message id and effector.
int BlankLayers(const LvlCell *cell);

// Writes one cell of a stamp into a board cell: the codes of each layer whose
// palette is not kept, with the message id and the effector. A cell of the
// stamp with both layers empty writes nothing.
void PaintStampCell(LvlCell *cell, const LvlCell *from);

// 1 when both palettes are kept, so painting writes nothing.
int NothingPaints();

// A stamp: a rectangle of cells taken from a level, painted as one brush.
struct StampRec
{
    LvlCell Cells[BOARD_W][BOARD_H]; // Cells[x][y] for x < W, y < H
    int W, H;                        // size in cells; 0 when no stamp is held
    int AnchorX, AnchorY;            // the cell of the pattern where the capture began
    unsigned Taken;                  // counts captures: another capture is another stamp
};

extern StampRec Stamp; // the stamp that is the brush; W 0 for the single-cell brush

// 1 while a stamp is the brush.
int StampHeld();

// The pattern cell where the capture began; 0 without a stamp.
int StampAnchorX();
int StampAnchorY();

// The pattern cell dx, dy cells right of and below the stamp's top-left
// cell, the pattern repeated in every direction. Without a stamp, the blank cell.
const LvlCell *StampPatternAt(int dx, int dy);

// Paints the whole stamp with its anchor at board cell (x, y); cells past the
// board's edge are dropped.
void PaintStamp(int x, int y);

// The selected entry of a palette, the brush paints it; entry 0 when Sel
// names no entry.
const MenuItem *BrushEntry(const MenuRec *menu);

// Paints the brush at board cell (x, y) of the current level: the stamp with
// its anchor there, or the selected elements into the cell.
void PaintBrushAt(int x, int y);

// The brush before the current one, for w. A brush counts as used once it
// has painted, or once it came whole in one gesture (a capture, a swap).
// The first change of the brush after that (a palette click, a kept layer,
// a capture, a pick, the end of a stamp) remembers it as it was; the
// changes that follow, before the new brush is used, set up the new one
// and remember nothing. Turning or flipping a stamp keeps the brush.
//
// ResetBrushMemory forgets it, FollowBrush runs once each editing pass and
// notes what changed, SwapBrush makes the remembered brush the current one
// and remembers the current one in its place.
void ResetBrushMemory();
void FollowBrush();
void SwapBrush();

// The brush's name for the status line, at most 11 characters: "Stamp WxH",
// or the label of the entry that paints ("Wall", "Start"), both labels
// ("Wall/Ice") when both layers paint and they fit, "Both kept!".
void BrushName(char *text, size_t size);

// Outlines the rectangle between two cells (any order) over the board, in
// white with black inside; pushes nothing. Inside DrawGame's overlay it
// names its place with MarkBoardOverlay.
void DrawCellOutline(int x0, int y0, int x1, int y1);

/*==== edittools.cpp: strokes, undo and redo, rectangle and flood fill ====*/

// Forgets any stroke or drag; the editing loop starts with none.
void ResetEditTools();

// Opens the change of one editing pass, unless a paint stroke's change is
// still open.
void BeginPassChange();

// 1 while a stroke goes on: the left button held, or left Shift held over
// the board (a sweep clearing message ids).
int StrokeGoesOn();

// Ends the pass's change, or keeps it open while the stroke goes on, so a
// stroke from press to release (a sweep from Shift down to Shift up) is one
// step.
void EndPassChange();

// Ends an open stroke (release, a level change, a command, undo).
void EndStroke();

// The most cells a line between two board cells holds.
constexpr int LINE_CELLS = BOARD_W + BOARD_H - 1;

// The cells a straight line from the centre of cell (x0, y0) to that of
// (x1, y1) passes through, in order, (x0, y0) left out: each cell whose
// inside the line crosses. Where it passes exactly through a corner it goes
// on diagonally, since the two cells beside the corner are only touched at
// a point. Fills cells (room for LINE_CELLS) and returns how many; 0 when
// either cell is off the board.
int LineCells(int x0, int y0, int x1, int y1, int cells[][2]);

// The held left button's stroke reaches cell (x, y): the brush is painted
// at every cell of the line from the cell it painted last (LineCells), or at
// (x, y) alone when the stroke has just begun or come back onto the board.
void StrokeTo(int x, int y);

// The same for held left Shift, which clears the message id of every cell
// it sweeps over.
void SweepTo(int x, int y);

// The pointer left the board: a stroke and a sweep that come back start
// afresh where they come back.
void StrokesLeftBoard();

// Shift was let go: the next sweep starts afresh.
void SweepEnded();

// Paints every cell of the rectangle between two cells (any order, clamped
// to the board) with the selected elements.
void FillRect(int x0, int y0, int x1, int y1, const MenuItem *fg, const MenuItem *bg);

// Paints the 4-connected area of cells whose four codes equal those of cell
// (x, y) with the selected elements.
void FloodFill(int x, int y, const MenuItem *fg, const MenuItem *bg);

// The rectangle fill: a left-button drag begun with left Ctrl held, outlined
// while it lasts and filled on release as one step. Returns 1 when it took
// the pointer this pass, so nothing else paints.
int OperRectFill(const MenuItem *fg, const MenuItem *bg);

// Undoes (1) or redoes (0) one step of the current level and shows it.
void UndoOrRedo(int undo);

// Closes what a held left button has open, as its release would: the paint
// stroke becomes its step, a rectangle being dragged is filled. The press
// then paints nothing more until it is released.
void CloseOpenEdits(const MenuItem *fg, const MenuItem *bg);

// 1 while a Ctrl rectangle is being dragged.
int RectDragActive();

/*==== stamps.cpp: stamps, their capture, transforms, cut and preview ====*/

// Puts the brush back to a single cell and forgets every stamp drag and
// the preview; the editing loop starts so.
void ResetStamps();

// DrawGame's overlay while the editing loop runs: the outline of a capture
// being dragged, or the stamp's preview under the pointer when one belongs
// there.
void DrawStampPreview();

// Makes the rectangle between cells (x0, y0) and (x1, y1) of the current
// level (any order, cut at the board's edge) the brush; (x0, y0) is where the
// capture began. Returns 0, keeping the brush as it was, when every cell of
// the rectangle has both layers empty: such a stamp would paint nothing.
int CaptureStamp(int x0, int y0, int x1, int y1);

// Goes back to the single-cell brush.
void DropStamp();

// Flips the stamp left to right (across 1) or top to bottom (across 0), or
// turns it a quarter clockwise; the anchor moves with its cell.
void FlipStamp(int across);
void TurnStamp();

// The right button over the board: a drag captures a stamp (outlined while
// it lasts), a press and release in one cell picks the cell's elements.
// Returns 1 when it took the pointer this pass.
int OperCapture();

// The stamp's keys in the editing loop: x, y, z transform it, Escape over the
// board ends it, Delete right after a capture cuts the captured cells; w over
// the board swaps the brush with the one used before it (SwapBrush) and
// names it on the status line.
void OperStampKeys();

// Says what the brush is on the status line ("Stamp WxH", a kept layer);
// says nothing for the plain single-cell brush.
void ShowBrushStatus();

// Off while a command runs: the board it redraws shows no preview.
void PauseStampPreview(int paused);

// Redraws the board when the preview is not where the pointer is (or the
// stamp changed), so no pixel of an old preview stays.
void ShowStampPreview();

/*==== help.cpp: the key table and the help screen ====*/

// The groups of the key table, in the order the help screen shows them.
constexpr int KEYS_BOARD = 0;
constexpr int KEYS_STAMPS = 1;
constexpr int KEYS_PALETTES = 2;
constexpr int KEYS_COMMANDS = 3;
constexpr int KEYS_OVERVIEW = 4;
constexpr int KEYS_ENTRY = 5;
constexpr int KEY_GROUPS = 6;
constexpr int HELP_LINES = 44; // lines of the help screen: (400 - 4) / 9

// One key or mouse gesture: its group, the gesture (at most 14 characters)
// and what it does (wrapped to 33 characters a line on the help screen).
struct KeyHelp
{
    int Group;
    const char *Keys;
    const char *What;
};

extern const char *const KEY_GROUP_NAMES[KEY_GROUPS]; // "Board", "Stamps", ...
extern const KeyHelp KEY_TABLE[];                     // every key and gesture, by group
extern const int KEY_TABLE_COUNT;

// Cuts text into lines of at most width characters at spaces (a longer
// word is cut), up to most lines. Fills starts and lengths; returns the
// number of lines.
int WrapHelpText(const char *text, int width, int *starts, int *lengths, int most);

// The help screen shows the table on as many pages as it needs: one when
// it fits the board, else pages of HELP_LINES - 1 lines over a last line
// that says how to turn them. HelpPages counts them; HelpLines gives the
// lines of the fullest page (at most HELP_LINES fit over the board).
int HelpPages();
int HelpLines();

// Draws the help screen over the board and pushes it.
void DrawHelp();

// Shows the help screen until a key or a click, which does nothing else;
// then the board as it was. Space and Page Down turn to the next page,
// Page Up to the one before, when there are several.
void ShowHelp();

/*==== textentry.cpp: the prompt box, the one-line text entry, the yes-or-no question ====*/

// Draws the prompt box over the board with the prompt text.
void InputScr(const char *prompt);

// Draws the prompt box last drawn again, with its prompt.
void RedrawPromptBox();

// Edits text in place in a field at (x, y) until Return (1) or a cancel (0,
// with the text as it was at the call). Typing keeps the text at most
// maximum characters long (or its length at the call, when that is longer).
int GetString(char *text, int maximum, int x, int y);

// Where a text entry's field lies and how many characters it shows (at
// most 50); what lies under it, drawn again on a repaint (null: the prompt
// box); and a function told of the text after every key (null: none).
struct EntryField
{
    int X, Y;
    int Width;
    void (*Backdrop)();
    void (*Changed)(const char *text);
};

// GetString in a field of the caller's.
int GetStringIn(char *text, int maximum, const EntryField *field);

/*==== overviewstate.cpp: the overview's view, selection and gesture ====*/

constexpr int LIST_ROWS = 50; // the list view: two columns of 50 rows
constexpr int LIST_ROW_H = 8; // one row of the built-in font

// What the open overview shows and what the pointer does in it. List is
// kept from one opening to the next (the view opens as it was closed); the
// rest is reset whenever the view opens.
struct OverviewState
{
    int List;              // 1: the list of names; 0: the grid of thumbnails
    int DragFrom;          // slot where a left press began, -1 for none
    int DragOver;          // slot under the pointer while the button is held, -1 outside
    int DragMoved;         // 1 once the pointer left the slot it was pressed on
    int SelFirst, SelLast; // the selected block of slots, -1 for none
    int Anchor;            // the slot a Shift+click selects from, -1 for none yet
    int Found;             // the level the find entry points at, -1 for none
    int Hover;             // the slot drawn as under the pointer (list view), -1 for none
    int BarSlot;           // what the bar shows: a slot, -1 the hint, -2 something else
};

extern OverviewState Ov; // the overview's view, selection and gesture

// Everything but the view itself back to nothing under way: no selection,
// no slot clicked, no drag, nothing found.
void ResetOverviewGesture();

// 1 when the slot lies in the selected block.
int OverviewSelected(int slot);

// What a drag under way would do: the block of count slots from first
// would be moved to start at slot to. Returns 0 when no drag of a level is
// under way (or the pointer has not left the slot it was pressed on).
int OverviewDragPlan(int *first, int *count, int *to);

// What AskYesOrNo gives back.
constexpr int ANSWER_NO = 0;
constexpr int ANSWER_YES = 1;
constexpr int ANSWER_END = 2; // a request to end the program, with YES_NO_CLOSE_ENDS

// Rules of a yes-or-no question, where the callers differ. A request to end
// the program (the window's close, left Ctrl+c, left Alt+F4, or q outside a
// text) answers no, unless one of the first two says otherwise.
constexpr int YES_NO_CLOSE_IS_YES = 1;   // such a request answers yes
constexpr int YES_NO_CLOSE_ENDS = 2;     // such a request answers ANSWER_END
constexpr int YES_NO_CTRL_Y = 4;         // y with Ctrl (or Alt) held is yes too
constexpr int YES_NO_ONLY_Y_OR_N = 8;    // only y and n answer: a stray key is no answer
constexpr int YES_NO_Q_IS_A_LETTER = 16; // q is a letter, as in a text (TypingText), not a request

// Asks question in the prompt box and waits for the answer: y or Y is yes;
// any other key that carries a character, and Escape, is no (unless
// YES_NO_ONLY_Y_OR_N, where only n or N is). The answering key is cleared,
// so it is no key for the screen below. Returns ANSWER_YES, ANSWER_NO or
// ANSWER_END.
int AskYesOrNo(const char *question, int rules);

/*==== overview.cpp: all level slots at a glance, and the set operations ====*/

// Runs the overview (Tab in the editing loop) until Tab, Escape, a quit
// request, a click on a slot or a level found by name; then the current
// level is activated and the board and the command bar are drawn again.
void RunOverview();

// Back to the grid, with no text looked for yet, as at the start of a run.
void ResetOverview();

// Moves the find highlight to the first level whose name holds text, case
// aside, and draws the slots that changed. Returns that slot, or -1 when
// none does (or text is empty).
int FindLevelStep(const char *text);

/*==== overviewdraw.cpp: the grid, the list and the overview's bar ====*/

// Draws all 100 slots over the board in the view Ov.List names and pushes
// the board area.
void DrawOverview();

// Draws one slot (a thumbnail or a row) again and pushes it.
void DrawOverviewSlot(int slot);

// The slot at window pixel (x, y) in the view shown, or -1 off the slots.
int OverviewSlotAt(int x, int y);

// Shows a text on the command bar from x from to the status line, cut to
// fit, over the bar's own box, and pushes it.
void DrawOverviewBar(const char *text, int from, Uint8 r, Uint8 g, Uint8 b);

/*==== commands.cpp: the seven commands of the command bar ====*/

// Runs command c (1 "Name|" .. 7 "Save|") to its end.
void RunCommand(int c);

/*==== cellinfo.cpp: a cell's message and effector in sight ====*/

// Once a pass of the editing loop: the bar shows the message and the
// effector of the cell under the pointer, or its items over any other cell
// and off the board. Draws only when that differs from what the bar shows.
void ShowCellNote();

// The first message of rec whose text is empty and to which no cell
// points; -1 when all ten are in use.
int FreeMessage(const LvlRec *rec);

// m over cell (x, y) of the current level: types the cell's message, or,
// for a cell without an id, the first free message, which the cell then
// points to. Id and text are one step; a cancel leaves the level as it
// was. "Msgs full!" when the cell has no id and no message is free.
void EditCellMessage(int x, int y);

// v: turns the board's effector view on or off and says which.
void ToggleEffectorView();

/*==== messages.cpp: the message editor ====*/

// Draws the current level's ten messages over the top of the board.
void DrawMessages();

// Runs the message editor until a cancel or quit request.
void SetMessages();

/*==== bgchooser.cpp: the background chooser ====*/

constexpr int BG_SLOTS = 256;
constexpr int BG_NAME_SIZE = 255;

// The names of the background list; slot 0 is the empty name, no image.
struct BgList
{
    char Names[BG_SLOTS][BG_NAME_SIZE];
    int Count; // slots in use, at least 1
    int Sel;   // slot whose name equals the current background, else 0
};

// Reads the background list file into list, selecting the slot that names
// current. Without a readable file the list holds slot 0 alone. Returns 1
// when the file was read, 0 when it could not be opened.
int ReadBgList(const char *path, const char *current, BgList *list);

// Runs the background chooser for the current level with a live preview.
void SelectBgImg();

/*==== recovery.cpp: the restore question at start-up ====*/

extern int RestoreWaiting;                 // 1 when a journal waits to be restored
extern char JournalFor[JOURNAL_PATH_SIZE]; // the level file the journal is kept for

// The per-user folder for journals and backups: GAME_HOME, or "" when HOME
// is not an absolute path to a folder.
const char *UserFolder();

// Asks "Restore unsaved changes? (y/n)" over the first screen, or "File
// changed since. Restore? (y/n)" when the level file is not the version the
// journal was made against. y makes the set the journal's state, n removes
// the journal. Returns 1 once answered; 0 for a quit request, which leaves
// the journal for the next start.
int OfferRestore();

// After a save under another name than the journal's: the journal follows
// the file saved to. Returns FILE_IN_USE when it cannot (another editor has
// that file): changes then go on into the old file's journal, and
// WatchJournal moves it once it can. Returns null otherwise.
const char *FollowJournal();

// Once an editing pass: says in red on the status line when the journal
// fails ("No journal!") and again when it works ("Journal ok"), once each;
// while it fails with changes unsaved, tries a whole new journal every few
// seconds; and moves a journal that could not follow a save as soon as it
// can.
void WatchJournal();
