// Scripted input: events delivered through the installed filter at the poll
// where they belong, and pushed only when the filter keeps them, exactly as
// the library does with real events.
#include <cstdlib>

#include "level/history.h"
#include "level/records.h"
#include "render/render.h"
#include "support/support.h"

constexpr int MAX_STEPS = 4096;
constexpr int STEP_EVENTS = 8;
// A loop that keeps polling this long after the script ran out is stuck.
constexpr int MAX_POLLS_AFTER_END = 20000;

struct ScriptStep
{
    SDL_Event Events[STEP_EVENTS];
    int Count;
    void (*Call)(); // run at delivery, before the events; null for none
};

// Every test that drives the editor keeps the history's copies, so a change
// made outside an undo bracket stops the test at the next pass.
static const int BRACKET_CHECKS_ON = (HistoryChecks = 1);

// And every test that draws the board checks that whatever drew over it
// said so (the benchmarks, which share the headless screen, do not).
static const int BOARD_CHECKS_ON = (BoardChecks = 1);

static ScriptStep Steps[MAX_STEPS];
static int StepCount = 0; // the step being built is Steps[StepCount]
static int NextStep = 0;  // next step to deliver
static int Polls = 0;
static int PollsAfterEnd = 0;
static Uint32 SleptMs = 0;

static void Append(const SDL_Event &e)
{
    ScriptStep *s = &Steps[StepCount];
    if (s->Count == STEP_EVENTS)
    {
        ScriptNext();
        s = &Steps[StepCount];
    }
    s->Events[s->Count++] = e;
}

static void Deliver(SDL_Event e)
{
    SDL_EventFilter filter = SDL_GetEventFilter();
    if (!filter || filter(&e))
    {
        SDL_PushEvent(&e);
    }
}

// The last step counts only when something was put into it.
static int StepsToDeliver()
{
    const ScriptStep *last = &Steps[StepCount];
    return last->Count > 0 || last->Call ? StepCount + 1 : StepCount;
}

static void OnPoll()
{
    Polls++;
    if (NextStep < StepsToDeliver())
    {
        const ScriptStep *s = &Steps[NextStep++];
        if (s->Call)
        {
            s->Call();
        }
        for (int i = 0; i < s->Count; i++)
        {
            Deliver(s->Events[i]);
        }
        return;
    }
    if (++PollsAfterEnd > MAX_POLLS_AFTER_END)
    {
        fprintf(stderr, "a loop kept polling after the script ran out\n");
        abort();
    }
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    Deliver(e);
}

static void OnDelay(Uint32 ms)
{
    SleptMs += ms;
}

void ScriptClear()
{
    memset(Steps, 0, sizeof Steps);
    StepCount = 0;
    NextStep = 0;
    Polls = 0;
    PollsAfterEnd = 0;
    SleptMs = 0;
}

void ScriptMove(int x, int y)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = (Uint16)x;
    e.motion.y = (Uint16)y;
    Append(e);
}

void ScriptButton(int button, int down)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = (Uint8)button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    Append(e);
}

void ScriptKey(SDLKey sym, Uint16 unicode, int down)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.unicode = down ? unicode : 0;
    Append(e);
}

void ScriptTap(SDLKey sym, Uint16 unicode)
{
    ScriptKey(sym, unicode, 1);
    ScriptKey(sym, unicode, 0);
}

void ScriptType(const char *text)
{
    for (const char *p = text; *p; p++)
    {
        unsigned char c = (unsigned char)*p;
        SDLKey sym = (SDLKey)c;
        if (c >= 'A' && c <= 'Z')
        {
            sym = (SDLKey)(c - 'A' + 'a');
        }
        ScriptTap(sym, c);
        ScriptNext();
    }
}

void ScriptCall(void (*fn)())
{
    Steps[StepCount].Call = fn;
}

void ScriptFocus(int gain)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_ACTIVEEVENT;
    e.active.gain = (Uint8)gain;
    e.active.state = SDL_APPMOUSEFOCUS;
    Append(e);
}

void ScriptClose()
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    Append(e);
}

void ScriptResize(int w, int h)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_VIDEORESIZE;
    e.resize.w = w;
    e.resize.h = h;
    Append(e);
}

void ScriptNext(int polls)
{
    for (int i = 0; i < polls; i++)
    {
        if (StepCount + 1 >= MAX_STEPS)
        {
            fprintf(stderr, "script too long\n");
            abort();
        }
        StepCount++;
    }
}

void ScriptStart()
{
    NextStep = 0;
    Polls = 0;
    PollsAfterEnd = 0;
    SleptMs = 0;
    PollHook = OnPoll;
    DelayHook = OnDelay;
}

void ScriptStop()
{
    PollHook = nullptr;
    DelayHook = nullptr;
}

int ScriptPolls()
{
    return Polls;
}

int ScriptPollsAfterEnd()
{
    return PollsAfterEnd;
}

Uint32 ScriptSleptMs()
{
    return SleptMs;
}

// Here beside the script rather than with the screen: the benchmarks share
// the screen's file but not the script's, whose history checks would
// change what they time.
void OpenEditorOnBlankLevel()
{
    OpenTestScreen();
    ResetEditorState();
    ActivationReset(&Lvl[0], 0);
    Lvl[0].Defined = 1;
    ScriptClear();
}
