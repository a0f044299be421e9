// Ending on a signal. A logout, a shutdown or `timeout` asks the editor to
// end with SIGTERM, SIGHUP or SIGINT: it ends within a second, with status
// 0, after its journal has reached the disk, asking nothing (the next start
// offers the restore). The level file is not touched.
//
// The handlers only raise a flag; the loops see it at their next poll,
// where ending is safe. A crash signal, by contrast, stops the journal from
// writing anything more: a program in an unknown state writes nothing.
#include <csignal>
#include <cstdlib>

#include "level/history.h"
#include "level/journal.h"
#include "platform/platform.h"

/*==== Globals: set by the handlers, for the whole run ====*/

volatile sig_atomic_t EndSignal = 0;

static const int END_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};
static const int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
static struct sigaction CrashBefore[sizeof CRASH_SIGNALS / sizeof CRASH_SIGNALS[0]];

static void OnEndSignal(int)
{
    EndSignal = 1;
}

// Marks the crash, then lets the signal do what it did before (the video
// library's own handler puts the display back, or the process just ends).
static void OnCrashSignal(int sig)
{
    JournalCrashed = 1;
    for (size_t i = 0; i < sizeof CRASH_SIGNALS / sizeof CRASH_SIGNALS[0]; i++)
    {
        if (CRASH_SIGNALS[i] == sig)
        {
            sigaction(sig, &CrashBefore[i], nullptr);
        }
    }
    raise(sig);
}

void InstallSignalHandlers()
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnEndSignal;
    for (int sig : END_SIGNALS)
    {
        sigaction(sig, &action, nullptr);
    }
    action.sa_handler = OnCrashSignal;
    for (size_t i = 0; i < sizeof CRASH_SIGNALS / sizeof CRASH_SIGNALS[0]; i++)
    {
        sigaction(CRASH_SIGNALS[i], &action, &CrashBefore[i]);
    }
}

void EndIfSignalled(int typing)
{
    if (!EndSignal)
    {
        return;
    }
    // A stroke held down is a change made; a text being typed is not one
    // until it is accepted.
    if (!typing)
    {
        EndChange();
    }
    JournalSync();
    JournalClose();
    exit(0);
}
