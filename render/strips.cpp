// Helper threads that draw strips of a picture beside the caller.
//
// Rebuilding the board's whole lower picture blends about three hundred
// thousand pixels, which takes one core longer than the rest of a redraw.
// The strips of it are apart (every step is confined to its strip's clip),
// so a few threads draw them at once. The helpers sleep on a condition
// variable between jobs and use no processor then. A strip goes to
// whichever thread claims it first, the caller among them: a helper that
// wakes late finds nothing left, and the caller never waits for one that
// has not started.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>

#include "render/render.h"

// Threads beside the caller: one fewer than the processors the editor may
// run on, and at most this many. More threads than processors would only
// take turns, each wake-up putting aside a thread that was drawing.
constexpr int MAX_HELPERS = 3;

/*==== Globals: the job in hand, set by RunInStrips, kept for the whole run ====*/

// Plain records with no destructor: the helpers still wait on them while
// the program ends.
static pthread_mutex_t Mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t Wake = PTHREAD_COND_INITIALIZER; // a new job
static pthread_cond_t Done = PTHREAD_COND_INITIALIZER; // the job's last strip is drawn
static StripFn Job = nullptr;
static void *JobContext = nullptr;
static int JobStrips = 0;
static int StripsDone = 0;
static Uint32 Round = 0; // counts the jobs
// The next strip to claim, with the round it belongs to in the high half,
// so that a thread still holding an old round's job claims nothing of the
// next one.
static std::atomic<Uint64> Claim{0};
static int HelpersStarted = 0;
static int HelpersRunning = 0; // those that could be started

/*==== Globals: set by a one-shot run that draws each board once ====*/

int StripHelpers = 1;

// Claims and draws strips of round until none is left; the job's fields
// as they were for that round.
static void DrawClaimed(Uint32 round, StripFn job, void *context, int strips)
{
    for (;;)
    {
        Uint64 seen = Claim.load();
        if ((Uint32)(seen >> 32) != round || (int)(Uint32)seen >= strips)
        {
            return;
        }
        if (!Claim.compare_exchange_weak(seen, seen + 1))
        {
            continue;
        }
        job(context, (int)(Uint32)seen);
        pthread_mutex_lock(&Mutex);
        if (round == Round && ++StripsDone == strips)
        {
            pthread_cond_signal(&Done);
        }
        pthread_mutex_unlock(&Mutex);
    }
}

static void *Helper(void *)
{
    Uint32 seen = 0;
    pthread_mutex_lock(&Mutex);
    for (;;)
    {
        while (Round == seen)
        {
            pthread_cond_wait(&Wake, &Mutex);
        }
        seen = Round;
        StripFn job = Job;
        void *context = JobContext;
        int strips = JobStrips;
        pthread_mutex_unlock(&Mutex);
        DrawClaimed(seen, job, context, strips);
        pthread_mutex_lock(&Mutex);
    }
    return nullptr;
}

// The processors this process may run on.
static int ProcessorsAtHand()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
    {
        return CPU_COUNT(&set);
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? (int)online : 1;
}

// Starts the helpers, once; those that cannot be started are done without.
static void StartHelpers()
{
    HelpersStarted = 1;
    int wanted = ProcessorsAtHand() - 1;
    wanted = wanted < 0 ? 0 : (wanted > MAX_HELPERS ? MAX_HELPERS : wanted);
    for (int i = 0; i < wanted; i++)
    {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, Helper, nullptr) == 0)
        {
            pthread_detach(thread);
            HelpersRunning++;
        }
    }
}

void RunInStrips(StripFn job, void *context, int strips)
{
    if (strips <= 0)
    {
        return;
    }
    if (!HelpersStarted && StripHelpers)
    {
        StartHelpers();
    }
    if (!HelpersRunning)
    {
        for (int i = 0; i < strips; i++)
        {
            job(context, i);
        }
        return;
    }
    pthread_mutex_lock(&Mutex);
    Uint32 round = ++Round;
    Job = job;
    JobContext = context;
    JobStrips = strips;
    StripsDone = 0;
    Claim.store((Uint64)round << 32);
    pthread_cond_broadcast(&Wake);
    pthread_mutex_unlock(&Mutex);
    DrawClaimed(round, job, context, strips);
    pthread_mutex_lock(&Mutex);
    while (StripsDone != strips)
    {
        pthread_cond_wait(&Done, &Mutex);
    }
    pthread_mutex_unlock(&Mutex);
}
