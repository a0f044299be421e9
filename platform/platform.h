// The platform: everything above it reaches the library's window and
// events through here. Where things lie in the window is platform/layout.h.
//
// Sections:
//   display.cpp           the names, paths and display globals, the video mode
//   present.cpp           the picture, its scale, and its push to the window
//   image.cpp             loading images
//   input.cpp, wait.cpp   the event filter and the input state; the wait
//   signals.cpp           ending on a signal
#pragma once

#include <csignal>

#include <SDL.h>

#include "platform/layout.h"

/*==== display.cpp: the names, paths and display globals, the video mode ====*/

constexpr const char *EDITOR_NAME = "Ostrel";
constexpr const char *EDITOR_VERSION = "1.2";
constexpr int PATH_SIZE = 255; // GAME_HOME and ConfFName: 254 characters and the terminator
constexpr int LFILE_SIZE = 256;

extern const char *SHARE_DIR;          // the data directory; the editor runs inside it
extern char GAME_HOME[PATH_SIZE];      // $HOME/.tavrik; empty when HOME is unset or too long
extern char ConfFName[PATH_SIZE];      // the per-user settings file
extern char EditorConfName[PATH_SIZE]; // the editor's own settings, $HOME/.tavrik/ostrel.cfg
extern char LFile[LFILE_SIZE];         // the level file read at start and offered when saving
extern Uint8 FULLSCR;                  // non-zero: full-screen
extern Uint8 Shades;                   // alpha of the shade layer: 0 none, 128, 255 solid
extern SDL_Surface *Sh;                // the shade layer, 400x400, or null

// Starts the library's video. A driver that SDL_VIDEODRIVER names is used
// as asked, text-art drivers too; without it only drivers that draw a real
// picture are tried, never a text-art one. Returns 1 when video runs; 0
// when the asked-for driver failed (the library's error says why); -1 when
// no picture driver could start.
int StartVideo();

// Sets the video mode from WIDTH, HEIGHT and FULLSCR; sets BPP and screen.
// Ends the program with status 2 when no mode can be set.
void VIDEO_INIT();

// Creates the shade layer Sh when Shades is non-zero. When it cannot be
// made, says so and turns shades off (Shades 0), so nothing touches it.
void CreateShadeLayer();

// Fills a whole surface with the transparent key colour.
void ClearSurface(SDL_Surface *surface);

// -1, 0 or 1 by the sign of v. Nothing in the editor calls it: it is one
// of the helpers the platform has always offered, kept as they were.
int sgn(int v);

/*==== present.cpp: the picture, its scale, and its push to the window ====*/

// Every screen draws into `screen`, a picture of WIDTH x HEIGHT (440x410)
// pixels, and pushes parts of it to the window with PushPicture. The push
// is the one place that knows the scale: it enlarges the rectangle into the
// window when the picture is not the window surface itself.
constexpr int MAX_SCALE = 4;
constexpr int SCALE_AUTO = 0; // Scale before start-up resolves "auto"

extern int WIDTH, HEIGHT;   // size of the picture the editor draws (the window at scale 1)
extern SDL_Surface *screen; // the picture every screen draws into
extern int Scale;           // window pixels per picture pixel, 1..4 (SCALE_AUTO until resolved)
extern SDL_Surface *WindowSurface; // the window surface; equals screen at scale 1
extern int PictureX, PictureY;     // where the enlarged picture's top-left lies in the window

// "1".."4" give that scale, "auto" SCALE_AUTO; anything else -1.
int ParseScale(const char *text);

// The largest scale whose window fits in 90 % of a desktop of that size;
// 1 when the size is unknown (0) or no larger scale fits.
int AutoScale(int desktopW, int desktopH);

// The largest scale up to asked at which the window (WIDTH x HEIGHT times
// the scale) fits: in the desktop for a window, in one of the modes (a list
// ending in null, as SDL_ListModes gives it) in full-screen. At least 1;
// asked itself when the desktop's size is unknown (0) or any full-screen
// size goes (modes null or -1).
int FitScale(int asked, int fullscreen, int desktopW, int desktopH, SDL_Rect **modes);

// Turns SCALE_AUTO into a number from the desktop's size, and a scale that
// does not fit (FitScale) for a window or, with fullscreen 1, for the
// full screen, into the largest that does, with one line on
// standard error. Call before the first video mode is set, while the
// library still reports the desktop; later calls keep the scale.
void ResolveScale(int fullscreen);

// Enlarges the rectangle (x, y, w, h) of from n times, nearest neighbour,
// into to with its top-left at (dx, dy). Both surfaces have the same pixel
// size; a rectangle that would not fit the target is not drawn.
void EnlargeRect(SDL_Surface *from, int x, int y, int w, int h, int n, SDL_Surface *to, int dx,
                 int dy);

// Takes the surface of a new video mode: makes screen the window surface
// itself (scale 1, same size) or a picture of its own centred in it.
void OpenPicture(SDL_Surface *window);

// Pushes the rectangle (x, y, w, h) of the picture to the window, as the
// library's SDL_UpdateRect would (w and h 0: all of it): to its place in
// the window, enlarged, or as it is when the picture is the window surface.
void PushPicture(Sint32 x, Sint32 y, Uint32 w, Uint32 h);

// Pushes several rectangles of the picture in one call to the window, each
// as PushPicture would (enlarged to its place); rectangles of no size are
// skipped, and at most MAX_PUSH_RECTS are pushed.
constexpr int MAX_PUSH_RECTS = 32;
void PushPictureRects(const SDL_Rect *rects, int count);

// Between HoldPushes and ReleasePushes the pushes of one step (a board and
// its status line) reach the library in one call, in the order they were
// made, so the window waits on the display once for them all. Every push is
// told to PushWatch when it is made. A video mode made meanwhile drops
// what was held: the old window is gone, and the new one is drawn whole.
void HoldPushes();
void ReleasePushes();

// Told of every rectangle of the picture that is pushed (the whole picture
// for a push of "all of it"), and of the whole picture when a video mode
// makes it anew; null tells no one. The board view installs it to learn
// what other screens drew over the board.
extern void (*PushWatch)(int x, int y, int w, int h);

// Maps a window position to the picture's pixels (off the picture on the
// margin: negative, or past WIDTH and HEIGHT).
void WindowToPicture(int wx, int wy, int *x, int *y);

// 1 when (x, y) is a pixel of the picture.
int OnPicture(int x, int y);

/*==== image.cpp: loading images ====*/

// Loads an image from the stream in any format the image library reads, BMP
// without it; ext (the file name's extension) names formats that have no
// mark of their own. Takes over the stream and closes it. Returns the new
// surface, or null when it does not load (not BMP while the image library
// is not installed, too).
SDL_Surface *LoadImageRW(SDL_RWops *rw, const char *ext);

/*==== input.cpp: the event filter and the input state; wait.cpp: the wait ====*/

extern Uint8 Quit;           // 0 none, 1 Escape held (cancel), 2 end the program
extern Uint8 Fire;           // Return or right Alt held (confirm)
extern Uint8 Up, Down;       // the arrow keys held
extern Uint8 Alt;            // left Alt held
extern Uint8 Ctrl;           // left Ctrl held
extern Uint8 Shift;          // left Shift held
extern Uint16 UC;            // character of the last key press, 0 for none
extern Uint16 LastKey;       // key symbol of the last press; cleared with UC by its readers
extern int MB;               // button held: 0 none, 1 left, 2 right
extern int MBlock;           // 1 when the current press has been consumed
extern Uint8 Middle;         // middle button held; MB stays 0 for it
extern int MX, MY;           // pointer position, from motion events only
extern Uint32 CloseRequests; // count of window close requests
extern Uint32 QuitRequests;  // count of close requests, left Ctrl+c and left Alt+F4
extern Uint8 TypingText;     // 1 while a text entry is open: q types a letter
extern Uint8 ScreenLost;     // 1 after a resize set the mode afresh: draw it all again

// The event filter: turns events into the input globals. Returns 0 to drop
// an event it used, 1 to let the library queue it.
int E_FILTER(const SDL_Event *e);

// Installs the event filter with key repeat off and characters on, then
// takes the pointer's place from the library: installing the filter drops
// the motion of a window that opened under a resting pointer, and a click
// before any motion must act where the pointer is, not at (0, 0).
void InstallInput();

// 1 when the pointer is over the window and inside the editor's picture.
// Outside the window the library reports motion clamped to its edges (x 0
// or y 0 past the left or top), which must not count as the edge cells.
int PointerOnScreen();

// One poll of the event queue, as every loop does it: the filter brings the
// input globals up to date. Releases whose press came in the same poll are
// held back to the next one, so every press is seen by one pass.
void PollInput();

// Sleeps up to ms milliseconds, ending early as soon as the filter has taken
// input since the last poll.
void WaitInput(Uint32 ms);

// The descriptor that input arrives on, when the display is an X server;
// -1 on displays that offer none (the dummy driver).
int InputDescriptor();

// Sleeps until the display has something for us or ms milliseconds have
// passed.
void SleepForInput(Uint32 ms);

// A modal loop's poll: one poll, and a short sleep when it brought nothing,
// so an open dialog uses almost no processor time.
void PollModal();

// Puts every input global and the held-back queue back to their start.
void ResetInput();

// A plain pause of ms milliseconds.
void PauseMs(Uint32 ms);

// Test seam: when set, PollHook runs at the start of every PollInput (it may
// feed events through E_FILTER), and DelayHook replaces every sleep.
extern void (*PollHook)();
extern void (*DelayHook)(Uint32 ms);

// Observation seam for measurements: when set, PumpHook runs right after
// every event pump of WaitInput, where the library hands new events to the
// filter (it may feed events through E_FILTER). Null costs one test.
extern void (*PumpHook)();

/*==== signals.cpp: ending on a signal ====*/

extern volatile sig_atomic_t EndSignal; // SIGTERM, SIGHUP or SIGINT arrived

// Turns SIGTERM, SIGHUP and SIGINT into EndSignal, and makes a crash signal
// stop the journal before the signal takes its course.
void InstallSignalHandlers();

// When an end signal arrived: closes a held stroke (unless typing: a text
// being typed is no change until it is accepted), puts the journal on the
// disk and ends the program with status 0. Every poll calls it.
void EndIfSignalled(int typing);
