// Keys typed into a text entry, written as one string per script.
#include "support/support.h"

// Ctrl with a letter gives the letter's control code, as SDL reports it.
static void CtrlLetter(unsigned char code)
{
    // Ctrl goes down and comes up in steps of its own, so one control character takes three polls
    // where other keys take one.
    ScriptKey(SDLK_LCTRL, 0, 1);
    ScriptNext();
    // The key is worked back from the code: 26 gives 'a' + 25, which is 'z'.
    ScriptTap((SDLKey)('a' + code - 1), code);
    ScriptNext();
    ScriptKey(SDLK_LCTRL, 0, 0);
    ScriptNext();
}

void ScriptKeys(const char *keys)
{
    for (const char *p = keys; *p; p++)
    {
        // Without the cast, a signed char would make '\x81' negative, missing its case and landing
        // in the branch for codes below 32.
        unsigned char c = (unsigned char)*p;
        switch (c)
        {
        case '\b':
            ScriptTap(SDLK_BACKSPACE, 8);
            break;
        case '\r':
            ScriptTap(SDLK_RETURN, 13);
            break;
        case 0x1b:
            ScriptTap(SDLK_ESCAPE, 27);
            break;
        case '\t':
            ScriptTap(SDLK_TAB, 9);
            break;
        case 0x7f:
            ScriptTap(SDLK_DELETE, 127);
            break;
        case 0x81:
            ScriptTap(SDLK_LEFT, 0);
            break;
        case 0x82:
            ScriptTap(SDLK_RIGHT, 0);
            break;
        case 0x83:
            ScriptTap(SDLK_HOME, 0);
            break;
        case 0x84:
            ScriptTap(SDLK_END, 0);
            break;
        default:
            if (c < 32)
            {
                CtrlLetter(c);
                continue;
            }
            char one[2] = {(char)c, 0};
            ScriptType(one);
            // ScriptType has already ended the step; reaching the ScriptNext below would add an
            // empty poll.
            continue;
        }
        ScriptNext();
    }
}
