// The event filter and the global input state.
//
// Every event reaches the program through E_FILTER, which the library runs
// while it gathers events. The filter turns keys, buttons and motion into a
// few globals that the loops read between polls.
//
// A loop sees the globals only once per poll. A short tap whose press and
// release both arrive before one poll would leave no trace, so a release (or
// a second press) that follows a press within the same poll is held in a
// small queue and applied at the next poll: every press is seen by one pass.
#include "platform/platform.h"

/*==== Globals: start at 0, follow the keys and buttons for the whole run ====*/

Uint8 Quit = 0, Fire = 0;
Uint8 Up = 0, Down = 0;
Uint8 Alt = 0, Ctrl = 0, Shift = 0;
Uint16 UC = 0, LastKey = 0;
int MB = 0, MBlock = 0;
Uint8 Middle = 0;
int MX = 0, MY = 0;
Uint32 CloseRequests = 0, QuitRequests = 0;
Uint8 TypingText = 0, ScreenLost = 0;
static Uint8 Left = 0, Right = 0; // the other arrow keys held; nothing reads them
static SDL_Event event;           // the record every poll fills; never read
static Uint32 InputSeen = 0;      // input events the filter has taken
static Uint8 PointerInside = 1;   // 0 while the pointer is outside the window
void (*PollHook)() = nullptr;
void (*DelayHook)(Uint32 ms) = nullptr;
void (*PumpHook)() = nullptr;

/*==== The held-back queue: drained at every poll, emptied by ResetInput ====*/

constexpr int HELD_SIZE = 64;
static SDL_Event Held[HELD_SIZE];
static int HeldHead = 0;
static int HeldCount = 0;
static int PressInPoll = 0;       // a press was applied since the last poll
static Uint32 SeenAtLastPoll = 0; // InputSeen when the last poll ended
static int PeriodOpen = 0;        // the input of the next poll has begun to be taken

// The global that follows whether a key is held, or null for a key that
// has none. Escape's is Quit: 1 while it is held.
static Uint8 *HeldFlag(SDLKey sym)
{
    switch (sym)
    {
    case SDLK_RALT:
    case SDLK_RETURN:
        return &Fire;
    case SDLK_ESCAPE:
        return &Quit;
    case SDLK_LALT:
        return &Alt;
    case SDLK_LCTRL:
        return &Ctrl;
    case SDLK_LEFT:
        return &Left;
    case SDLK_RIGHT:
        return &Right;
    case SDLK_UP:
        return &Up;
    case SDLK_DOWN:
        return &Down;
    case SDLK_LSHIFT:
        return &Shift;
    default:
        return nullptr;
    }
}

// The keys that end the program: q outside a text entry (inside one it is a
// letter like any other), left Ctrl + c and left Alt + F4.
static void QuitKey(SDLKey sym)
{
    if (sym == SDLK_q && !TypingText)
    {
        Quit = 2;
    }
    else if ((sym == SDLK_c && Ctrl) || (sym == SDLK_F4 && Alt))
    {
        Quit = 2;
        QuitRequests++;
    }
}

static void KeyDown(const SDL_keysym *k)
{
    Uint8 *held = HeldFlag(k->sym);
    if (held)
    {
        *held = 1;
    }
    QuitKey(k->sym);
    UC = k->unicode;
    LastKey = (Uint16)k->sym;
}

static void KeyUp(const SDL_keysym *k)
{
    Uint8 *held = HeldFlag(k->sym);
    if (held)
    {
        *held = 0;
    }
}

// The library's own idea of where the pointer is: it follows every motion,
// also those the filter never saw.
static void TakePointerFromLibrary()
{
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    MX = x;
    MY = y;
}

// The pointer left (0) or entered (1) the window. While it is outside,
// motion arrives clamped to the window's edges, so nothing may act on it;
// on entering, its place is taken afresh, as a motion may not follow.
static void PointerCrossed(int entered)
{
    PointerInside = entered ? 1 : 0;
    if (entered)
    {
        TakePointerFromLibrary();
    }
}

// The filter, the key settings, and where the pointer is right now.
void InstallInput()
{
    SDL_SetEventFilter(E_FILTER);
    SDL_EnableKeyRepeat(0, 0);
    SDL_EnableUNICODE(1);
    PointerInside = (SDL_GetAppState() & SDL_APPMOUSEFOCUS) ? 1 : 0;
    TakePointerFromLibrary();
}

// Inside the window (its focus events) and on the picture's 440x410.
int PointerOnScreen()
{
    return PointerInside && MX >= 0 && MY >= 0 && MX < PICTURE_W && MY < PICTURE_H;
}

// Applies one key, button, motion or pointer-crossing event to the globals.
static void ApplyInput(const SDL_Event *e)
{
    switch (e->type)
    {
    case SDL_KEYDOWN:
        KeyDown(&e->key.keysym);
        break;
    case SDL_KEYUP:
        KeyUp(&e->key.keysym);
        break;
    case SDL_MOUSEMOTION:
        // In picture pixels, whatever the window's scale.
        WindowToPicture(e->motion.x, e->motion.y, &MX, &MY);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (!OnPicture(MX, MY))
        {
            // The margin around an enlarged or full-screen picture is no widget.
        }
        else if (e->button.button == SDL_BUTTON_LEFT)
        {
            MB = 1;
        }
        else if (e->button.button == SDL_BUTTON_RIGHT)
        {
            MB = 2;
        }
        else if (e->button.button == SDL_BUTTON_MIDDLE)
        {
            Middle = 1;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        // Any release ends the press, whichever button made it.
        MB = 0;
        MBlock = 0;
        Middle = 0;
        break;
    case SDL_ACTIVEEVENT:
        PointerCrossed(e->active.gain);
        break;
    default:
        break;
    }
}

static int IsPress(const SDL_Event *e)
{
    return e->type == SDL_KEYDOWN || e->type == SDL_MOUSEBUTTONDOWN;
}

static int IsRelease(const SDL_Event *e)
{
    return e->type == SDL_KEYUP || e->type == SDL_MOUSEBUTTONUP;
}

// A press or release after a press that no pass has seen yet would hide it.
static int MustWaitForAPass(const SDL_Event *e)
{
    return PressInPoll && (IsPress(e) || IsRelease(e));
}

// Applies an event, noting a press so that what follows it waits.
static void Take(const SDL_Event *e)
{
    ApplyInput(e);
    if (IsPress(e))
    {
        PressInPoll = 1;
    }
}

// Holds an event back for a later poll. A motion after a held motion only
// moves the pointer further, so the two become one; when the queue is full
// the oldest event is applied at once rather than lost.
static void HoldBack(const SDL_Event *e)
{
    if (HeldCount > 0 && e->type == SDL_MOUSEMOTION)
    {
        SDL_Event *last = &Held[(HeldHead + HeldCount - 1) % HELD_SIZE];
        if (last->type == SDL_MOUSEMOTION)
        {
            *last = *e;
            return;
        }
    }
    if (HeldCount == HELD_SIZE)
    {
        ApplyInput(&Held[HeldHead]);
        HeldHead = (HeldHead + 1) % HELD_SIZE;
        HeldCount--;
    }
    Held[(HeldHead + HeldCount) % HELD_SIZE] = *e;
    HeldCount++;
}

// Applies held-back events up to the next one that must wait for a pass.
static void ReleaseHeld()
{
    PressInPoll = 0;
    while (HeldCount > 0)
    {
        const SDL_Event *e = &Held[HeldHead];
        if (MustWaitForAPass(e))
        {
            return;
        }
        Take(e);
        HeldHead = (HeldHead + 1) % HELD_SIZE;
        HeldCount--;
    }
}

// Begins taking the input of the next poll, once per poll: first what the
// last poll held back. Input that arrives while a loop waits (the pumps of
// WaitInput) belongs to the poll that ends the wait, so a press taken there
// must still hold back its release at that poll. Returns 1 when events were
// waiting.
static int OpenPeriod()
{
    if (PeriodOpen)
    {
        return 0;
    }
    PeriodOpen = 1;
    int waiting = HeldCount > 0;
    ReleaseHeld();
    return waiting;
}

// Takes a key, button or motion event: applies it, or holds it back when it
// would undo or hide a press that no pass has seen yet.
static void TakeInput(const SDL_Event *e)
{
    OpenPeriod();
    InputSeen++;
    // Behind held events it waits its turn, whatever it is.
    if (HeldCount > 0 || MustWaitForAPass(e))
    {
        HoldBack(e);
        return;
    }
    Take(e);
}

int E_FILTER(const SDL_Event *e)
{
    switch (e->type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TakeInput(e);
        return 0;
    case SDL_ACTIVEEVENT:
        // Only the pointer's crossing matters; it queues behind held input.
        if (!(e->active.state & SDL_APPMOUSEFOCUS))
        {
            return 1;
        }
        TakeInput(e);
        return 0;
    case SDL_QUIT:
        Quit = 2;
        CloseRequests++;
        QuitRequests++;
        InputSeen++;
        return 1;
    case SDL_VIDEORESIZE:
        // Never smaller than the editor's picture: a window made smaller
        // from outside is set back to a size that shows all of it.
        WIDTH = e->resize.w / Scale > PICTURE_W ? e->resize.w / Scale : PICTURE_W;
        HEIGHT = e->resize.h / Scale > PICTURE_H ? e->resize.h / Scale : PICTURE_H;
        VIDEO_INIT();
        // The new surface is blank: the loops draw the whole picture again.
        ScreenLost = 1;
        return 0;
    default:
        return 1;
    }
}

void PollInput()
{
    EndIfSignalled(TypingText);
    OpenPeriod();
    if (PollHook)
    {
        PollHook();
    }
    SDL_PollEvent(&event);
    PeriodOpen = 0;
    SeenAtLastPoll = InputSeen;
}

void WaitInput(Uint32 ms)
{
    int released = OpenPeriod();
    if (DelayHook)
    {
        DelayHook(ms);
        return;
    }
    if (released)
    {
        return; // what the last poll held back is for the next pass at once
    }
    Uint32 start = SDL_GetTicks();
    for (;;)
    {
        SDL_PumpEvents();
        if (PumpHook)
        {
            PumpHook();
        }
        if (HeldCount > 0 || InputSeen != SeenAtLastPoll || EndSignal)
        {
            return;
        }
        Uint32 spent = SDL_GetTicks() - start;
        if (spent >= ms)
        {
            return;
        }
        SleepForInput(ms - spent);
    }
}

// How long a modal loop's poll may wait on a display that wakes it on input.
constexpr Uint32 MODAL_WAIT_MS = 200;

void PollModal()
{
    // On an X display the wait ends the moment input arrives, so it may be
    // as long as the editing loop's: a dialog left open then wakes five
    // times a second rather than 250, each wake a dozen calls into the
    // system. Without a descriptor to wait on, the wait looks every few
    // milliseconds, so it stays short.
    WaitInput(InputDescriptor() >= 0 ? MODAL_WAIT_MS : 4);
    PollInput();
}

void ResetInput()
{
    Quit = Fire = Up = Down = Left = Right = Alt = Ctrl = Shift = 0;
    UC = 0;
    LastKey = 0;
    MB = MBlock = MX = MY = 0;
    Middle = 0;
    InputSeen = CloseRequests = QuitRequests = 0;
    TypingText = 0;
    PointerInside = 1;
    ScreenLost = 0;
    HeldHead = HeldCount = PressInPoll = 0;
    SeenAtLastPoll = 0;
    PeriodOpen = 0;
}

void PauseMs(Uint32 ms)
{
    if (DelayHook)
    {
        DelayHook(ms);
        return;
    }
    SDL_Delay(ms);
}
