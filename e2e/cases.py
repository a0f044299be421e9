"""The end-to-end cases: the editor used as a person uses it.

Each case is a function of the harness's Tools, registered with @case in
the order they run. Positions and colours are the editor's fixed layout:
the board at 0-399 x 0-399, the palettes at x 400 and 420, the command bar
and the status line on y 400-409, the prompt box over y 150-250.
"""

from harness import CheckFailed, Editor
import screen as s

CASES = []


def case(fn):
    CASES.append((fn.__name__, fn))
    return fn


def expect(cond, message):
    if not cond:
        raise CheckFailed(message)


# ---- command line ----

HELP = ("Example of usage: {0} --nosound -l levelfile.lvl -d demo.dmo\n"
        " Switches:\n"
        "   -f, --fullscreen    Toggle fullscreen/windowed\n"
        "   -l  <file>          Load level from <file>\n"
        "   -h, --help          Display this help screen\n"
        "   --version           Display version no.\n")


@case
def help_and_version(t):
    """--help and --version print their text, end with 0 and open no window."""
    for args, want in ((["--help"], HELP.format(t.ostrel)),
                       (["-h"], HELP.format(t.ostrel)),
                       (["--version"], "Ostrel ver. 1.2 \n"),
                       (["--nosound", "--version", "--help"], "Ostrel ver. 1.2 \n")):
        status, out, err = t.run_plain(args)
        expect(status == 0, "%s: status %d, stderr %r" % (args, status, err))
        # The six lines come first, exactly; the tools' options follow them.
        got = out[:len(want)] if want.startswith("Example") else out
        expect(got == want, "%s printed %r, not %r" % (args, out, want))


@case
def close_request_ends_editor(t):
    """The window's close request ends an editor with nothing to save."""
    ed = Editor(t)
    expect(ed.caption().startswith("Ostrel"), "caption %r" % ed.caption())
    ed.close_window()
    status = ed.wait_exit()
    expect(status == 0, "exit status %d" % status)
