"""The end-to-end cases: the editor used as a person uses it.

Each case is a function of the harness's Tools, registered with @case in
the order they run. Positions and colours are the editor's fixed layout:
the board at 0-399 x 0-399, the palettes at x 400 and 420, the command bar
and the status line on y 400-409, the prompt box over y 150-250.
"""

import copy
import os
import time

from harness import CheckFailed, Editor, XServer
import layout as L
import levels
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


# ---- helpers shared by the cases ----

def our_levels(t):
    return levels.read(os.path.join(t.fixtures, "three.lvl"))


def start_ours(t, extra_files=None):
    """An editor on our three-level file, shown and ready for input."""
    files = {"three.lvl": "three.lvl"}
    files.update(extra_files or {})
    ed = Editor(t, ["-l", "three.lvl"], files)
    lvl = our_levels(t)[0]
    ed.wait_for("level 0 of our file", s.all_of(
        L.foreground(t, lvl), L.level_number(t, 0), L.palettes_at_start(t),
        L.command_bar(t), L.status(t, "")))
    ed.wait_caption("Ostrel: Test yard")
    return ed


def cell_centre(x, y):
    return 20 * x + 10, 20 * y + 10


def slot_centre(column_x, slot):
    return column_x + 10, 30 + 20 * slot


def run_command(ed, n):
    """Clicks item n of the command bar."""
    ed.click(L.bar_item_x(L.BAR_ITEMS, n), L.BAR_Y)


def type_into(ed, t, question, shown, text, maximum, selected=False):
    """Types text into an open entry that shows `shown`, one character at a
    time, each waited for on the screen. An entry opens with its text
    selected, and then the first character replaces it. (Two keystrokes
    that reach a busy editor together can lose the first; see the report of
    this harness.)"""
    if selected:
        shown = ""
    for ch in text:
        shown += ch
        ed.type(ch)
        ed.wait_for("typed %r" % shown, L.prompt(t, question, shown, maximum))
    return shown


def replace_entry(ed, t, question, old, new, maximum):
    """In an open entry that shows old: deletes it, types new, checks the
    field after each step and accepts with Return."""
    ed.wait_for("prompt %r" % question, L.prompt(t, question, old, maximum, selected=True))
    if old:
        # A few more than needed: backspace on an empty text does nothing,
        # and a keystroke lost by a busy editor is made up for.
        ed.key(*["BackSpace"] * (len(old) + 3))
        ed.wait_for("emptied entry", L.prompt(t, question, "", maximum))
    type_into(ed, t, question, "", new, maximum)
    ed.key("Return")


def quit_prompt(t):
    q = "Quit without saving? (y/n)"
    return s.all_of(s.box(0, 160, 399, 249, L.PROMPT_BOX, what="quit prompt box"),
                    s.text(t.font, 1, 151, q, L.WHITE, L.PROMPT_BOX, what="quit prompt"))


def paint_one_cell(t, ed):
    """Selects the wall and paints cell (10, 10): an unsaved change."""
    ed.click(*slot_centre(400, 1))
    ed.wait_for("wall selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 1))
    ed.click(*cell_centre(10, 10))
    ed.wait_for("wall painted", L.cell_shows(t, 10, 10, "X"))


# ---- start-up ----

@case
def startup_on_shipped_data(t):
    """The first shipped level is drawn, both palettes with "None" framed,
    the command bar, a blank status line and the caption; q with nothing
    unsaved ends at once."""
    ed = Editor(t)
    first = levels.read(os.path.join(t.data_dir, "tavrik.lvl"))[0]
    checks = [L.foreground(t, first), L.level_number(t, 0), L.palettes_at_start(t),
              L.command_bar(t), L.status(t, "")]
    if first["deadline"]:
        checks.append(L.time_limit(t, first["deadline"]))
    ed.wait_for("the first shipped level", s.all_of(*checks))
    want = "Ostrel: " + first["name"]
    if first["password"]:
        want += " [%s]" % first["password"]
    ed.wait_caption(want)
    ed.key("q")
    status = ed.wait_exit()
    expect(status == 0, "exit status %d after q" % status)


@case
def own_level_file_with_l(t):
    """-l opens a file of ours: its first level, its name in the caption;
    the close request ends an editor with nothing unsaved at once."""
    ed = start_ours(t)
    ed.close_window()
    status = ed.wait_exit()
    expect(status == 0, "exit status %d after the close request" % status)


@case
def quit_keys_with_nothing_unsaved(t):
    """Each quit key ends an editor with nothing unsaved at once; Escape
    does not. (Right Ctrl with c cannot be sent from here: xdotool presses
    the left Ctrl with it.)"""
    for key in ("shift+q", "ctrl+c", "alt+F4"):
        ed = start_ours(t)
        ed.key("Escape")
        # Still there: it takes the pointer resting on the crate.
        ed.move(*slot_centre(400, 3))
        ed.wait_for("the crate's label", L.status(t, "Crate"))
        ed.key(key)
        status = ed.wait_exit()
        expect(status == 0, "exit status %d after %s" % (status, key))


@case
def missing_level_file_gives_blank_level(t):
    """A level file that is not there: a fresh blank level 0 on the dark
    grey background; only looked at, it is no change, so q ends at once."""
    ed = Editor(t, ["-l", "not-there.lvl"])
    ed.wait_for("a blank level 0", s.all_of(
        s.box(100, 100, 379, 379, L.GREY, what="blank board"),
        L.level_number(t, 0), L.palettes_at_start(t), L.command_bar(t), L.status(t, "New file")))
    # Nothing unsaved, so the caption has no "*".
    ed.wait_caption("Ostrel: ")
    ed.key("q")
    status = ed.wait_exit()
    expect(status == 0, "exit status %d" % status)


# ---- the board ----

@case
def paint_drag_and_pick(t):
    """A click paints a cell; a drag paints each cell it passes; the right
    button picks a cell's elements back into the palettes; a press on a
    palette entry dragged onto the board paints with the new entry."""
    ed = start_ours(t)
    paint_one_cell(t, ed)
    ed.wait_for("the wall's label", L.status(t, "Wall"))

    # Drag along row 15 from column 2 to 5, one cell at a time.
    ed.press(*cell_centre(2, 15))
    ed.wait_for("drag start painted", L.cell_shows(t, 2, 15, "X"))
    for x in (3, 4, 5):
        ed.move(*cell_centre(x, 15))
        ed.wait_for("drag painted cell %d" % x, L.cell_shows(t, x, 15, "X"))
    ed.release()

    # The crate at (6, 6) on no background: Fg scrolls to the crate, Bg to None.
    ed.click(*cell_centre(6, 6), button=3)
    ed.wait_for("crate picked", s.all_of(L.palette(t, 400, "Fg", L.FG_ITEMS, 3, 3),
                                          L.palette(t, 420, "Bg", L.BG_ITEMS, 0, 0)))
    ed.click(*cell_centre(10, 11))
    ed.wait_for("crate painted", L.cell_shows(t, 10, 11, "c"))

    # The BEM on ice at (12, 12): both palettes follow.
    ed.click(*cell_centre(12, 12), button=3)
    ed.wait_for("BEM on ice picked", s.all_of(L.palette(t, 400, "Fg", L.FG_ITEMS, 6, 6),
                                               L.palette(t, 420, "Bg", L.BG_ITEMS, 4, 4)))

    # Scroll Fg up one, press on HiExplosive and drag it onto cell (18, 8).
    ed.click(410, 10)
    ed.wait_for("Fg scrolled up", L.palette(t, 400, "Fg", L.FG_ITEMS, 5, 6))
    ed.press(*slot_centre(400, 0))
    ed.wait_for("HiExplosive selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 5, 5))
    for x in (390, 370):
        ed.move(x, 170)
    ed.wait_for("HiExplosive dragged onto the board", L.cell_shows(t, 18, 8, "O"))
    ed.release()

    ed.key("q")
    ed.wait_for("the quit question", quit_prompt(t))
    ed.key("y")
    expect(ed.wait_exit() == 0, "exit status after y")


@case
def digit_and_shift_set_and_clear_a_label(t):
    """A digit key over a cell shows its label (T5); left Shift over it
    takes the label away again."""
    ed = start_ours(t)
    ed.move(*cell_centre(10, 10))
    before = ed.screenshot("before the digit")
    ed.key("5")
    ed.wait_for("label T5", L.label(t, 10, 10, "T5", before))
    ed.key_down("Shift_L")
    ed.wait_for("label gone", s.same(200, 200, 20, 20, before, what="cell (10, 10)"))
    ed.key_up("Shift_L")
    # The barrel at (8, 6) came with label T3 from the file: Shift clears it too.
    ed.move(*cell_centre(8, 6))
    ed.key_down("Shift_L")
    ed.wait_for("barrel without its label", L.cell_shows(t, 8, 6, "o"))
    ed.key_up("Shift_L")


@case
def up_and_down_switch_levels(t):
    """Up and Down move one level; the digits, the caption (with the
    password in brackets) and the time limit follow."""
    ed = start_ours(t)
    ours = our_levels(t)

    def tap(key):
        # After a change the editor pauses 200 ms; a tap that falls wholly
        # into that pause is lost, so taps come at a person's pace.
        time.sleep(0.4)
        ed.key(key)

    tap("Up")
    ed.wait_for("level 1", s.all_of(L.level_number(t, 1), L.time_limit(t, 120),
                                    L.foreground(t, ours[1])))
    ed.wait_caption("Ostrel: Second [pw1]")
    tap("Up")
    ed.wait_for("level 2", s.all_of(L.level_number(t, 2), L.foreground(t, ours[2])))
    ed.wait_caption("Ostrel: Third")
    tap("Down")
    ed.wait_for("level 1 again", L.level_number(t, 1))
    tap("Down")
    ed.wait_for("level 0 again", s.all_of(L.level_number(t, 0), L.foreground(t, ours[0])))
    ed.wait_caption("Ostrel: Test yard")
    # Down at level 0 stays there: the Up after it brings level 1, not 0.
    tap("Down")
    tap("Up")
    ed.wait_for("level 1 after Down at 0 and Up", L.level_number(t, 1))


# ---- commands ----

NAME, PASSWORD, TIMER, BGIMG, MSG, GOTO, SAVE = range(1, 8)


@case
def name_takes_q_and_escape_cancels(t):
    """The name command: q and Q type letters (the editor goes on); Return
    stores the name in the caption; Escape in a second entry keeps it."""
    ed = start_ours(t)
    board = ed.screenshot("board before the name")
    run_command(ed, NAME)
    replace_entry(ed, t, "Enter level name:", "Test yard", "Quest quiz", 50)
    ed.wait_caption("*Ostrel: Quest quiz")
    ed.wait_for("board without the prompt", L.no_prompt(board))
    expect(ed.running(), "the editor ended while a name was typed")

    run_command(ed, NAME)
    ed.wait_for("name prompt", L.prompt(t, "Enter level name:", "Quest quiz", 50, selected=True))
    type_into(ed, t, "Enter level name:", "Quest quiz", "zzz", 50, selected=True)
    ed.key("Escape")
    ed.wait_for("board without the prompt", L.no_prompt(board))
    ed.wait_caption("*Ostrel: Quest quiz")


@case
def quick_taps_are_seen(t):
    """Keys tapped with no time between press and release, as xdotool
    sends them with --delay 0: an Escape still cancels an entry, and two
    quick Up taps still move two levels."""
    ed = start_ours(t)
    board = ed.screenshot("board before the name")
    run_command(ed, NAME)
    ed.wait_for("name prompt", L.prompt(t, "Enter level name:", "Test yard", 50, selected=True))
    ed.xdo("key", "--delay", "0", "End")
    ed.wait_for("cursor at the end", L.prompt(t, "Enter level name:", "Test yard", 50))
    ed.xdo("key", "--delay", "0", "x")
    ed.wait_for("x typed", L.prompt(t, "Enter level name:", "Test yardx", 50))
    ed.xdo("key", "--delay", "0", "Escape")
    ed.wait_for("board without the prompt", L.no_prompt(board))
    ed.wait_caption("Ostrel: Test yard")
    # Between the two taps a fast double tap's 50 ms: the library takes a
    # release followed within 2 ms by a press of the same key for the
    # keyboard's own auto-repeat and drops both, as it should.
    ed.xdo("key", "--delay", "0", "Up", "sleep", "0.05", "key", "--delay", "0", "Up")
    ed.wait_for("level 2", L.level_number(t, 2))
    expect(ed.running(), "the editor ended on quick taps")


@case
def password_shows_in_brackets(t):
    ed = start_ours(t)
    run_command(ed, PASSWORD)
    replace_entry(ed, t, "Enter level password:", "", "abc123", 10)
    ed.wait_caption("*Ostrel: Test yard [abc123]")


@case
def time_limit_shows_its_digits(t):
    ed = start_ours(t)
    run_command(ed, TIMER)
    replace_entry(ed, t, "Enter time limit (0-999 secs):", "0", "45", 3)
    ed.wait_for("time limit 045", L.time_limit(t, 45))
    run_command(ed, TIMER)
    replace_entry(ed, t, "Enter time limit (0-999 secs):", "45", "999", 3)
    ed.wait_for("time limit 999", L.time_limit(t, 999))


@case
def go_to_a_level_by_number(t):
    """Go-to level 2, then to level 7 that was never entered (a blank
    level), then to 99 and out of range (-5): the level stays and the
    status line says so."""
    ed = start_ours(t)
    run_command(ed, GOTO)
    replace_entry(ed, t, "Enter level no. (0-99):", "0", "2", 2)
    ed.wait_for("level 2", s.all_of(L.level_number(t, 2), L.foreground(t, our_levels(t)[2])))
    ed.wait_caption("Ostrel: Third")
    run_command(ed, GOTO)
    replace_entry(ed, t, "Enter level no. (0-99):", "2", "7", 2)
    ed.wait_for("blank level 7", s.all_of(L.level_number(t, 7),
                                          s.box(100, 100, 379, 379, L.GREY, what="blank board")))
    run_command(ed, GOTO)
    replace_entry(ed, t, "Enter level no. (0-99):", "7", "99", 2)
    ed.wait_for("level 99", L.level_number(t, 99))
    board = ed.screenshot("level 99")
    run_command(ed, GOTO)
    replace_entry(ed, t, "Enter level no. (0-99):", "99", "-5", 2)
    ed.wait_for("a word on the status line", status_has_text())
    ed.wait_for("still level 99", s.all_of(L.level_number(t, 99), L.no_prompt(board)))


def status_has_text():
    def check(img):
        for y in range(401, 409):
            for x in range(351, 439):
                if img.pixel(x, y) in (L.LIGHT, L.STATUS_RED):
                    return None
        return "the status line is blank"
    return check


@case
def message_editor(t):
    """The message list over the board with the T0-T9 bar and "...Esc";
    T3 edits message 3 and the list shows it; Escape brings the board, the
    command bar and a blank status line back."""
    ed = start_ours(t)
    board = ed.screenshot("board before the messages")
    msgs = list(our_levels(t)[0]["msgs"])
    run_command(ed, MSG)
    ed.wait_for("message list", s.all_of(L.message_list(t, msgs), L.command_bar(t, L.MSG_ITEMS),
                                         L.status(t, "...Esc")))
    ed.click(L.bar_item_x(L.MSG_ITEMS, 4), L.BAR_Y)
    replace_entry(ed, t, "Enter message:", msgs[3], "Hello there", 50)
    msgs[3] = "Hello there"
    ed.wait_for("list with the new message", L.message_list(t, msgs))
    ed.key("Escape")
    ed.wait_for("the board again", s.all_of(
        s.same(0, 0, 400, 150, board, what="board under the list"),
        L.command_bar(t), L.status(t, "")))


# The chooser's list: slot 0 (no image) and pictures of the artwork, so the
# preview can be told exactly.
CHOOSER_LIST = ["", "img/wall.bmp", "img/crate.bmp", "img/ice.bmp"]


def tiled(t, name, cx=15, cy=15):
    """A cell without elements (by default (15, 15), far from every element
    of our level 0) shows the picture tiled from (0, 0); the empty name
    shows the dark grey."""
    x0, y0 = 20 * cx, 20 * cy
    if not name:
        return s.box(x0, y0, x0 + 19, y0 + 19, L.GREY, what="dark grey background")
    art = s.read_bmp(os.path.join(t.data_dir, name))

    def check(img):
        for y in range(y0, y0 + 20):
            for x in range(x0, x0 + 20):
                want = art.pixel(x % art.width, y % art.height)
                if img.pixel(x, y) != want:
                    return "background %s: pixel (%d, %d) is %s, not %s" % (
                        name, x, y, img.pixel(x, y), want)
        return None
    return check


@case
def background_chooser_previews(t):
    """The chooser opens on slot 0 for a level without a background; Down
    and Up move the highlighted line and the preview follows at once; Up on
    slot 0 stays; Return keeps the one shown."""
    listing = ("\n".join(CHOOSER_LIST[1:2] + [""] + CHOOSER_LIST[2:]) + "\n").encode()
    ed = start_ours(t, {"bgimages.txt": listing})
    names = CHOOSER_LIST
    run_command(ed, BGIMG)
    ed.wait_for("chooser on slot 0", s.all_of(L.chooser(t, names, 0), tiled(t, "")))
    for key, sel in (("Down", 1), ("Down", 2), ("Down", 3), ("Down", 3), ("Up", 2)):
        ed.key(key)
        ed.wait_for("chooser on slot %d" % sel,
                    s.all_of(L.chooser(t, names, sel), tiled(t, names[sel])))
    ed.key("Return")
    # The panel is gone: a cell that lay under it shows the crates too.
    ed.wait_for("the board with the crates behind it",
                s.all_of(tiled(t, names[2]), tiled(t, names[2], 5, 8)))


@case
def background_chooser_keeps_the_list_under_clicks(t):
    """A click on a name in the chooser selects it where it is drawn: the
    highlight moves to that line and the list stays put, so a second click
    at the same place ends the chooser on that name."""
    names = [""] + ["img/%s.bmp" % n for n in ("wall", "crate", "ice", "start", "exit",
                                                 "hot", "barel", "tinywall", "teleport",
                                                 "flamable", "retard", "explosive")]
    listing = ("\n".join(names[1:]) + "\n").encode()
    ed = start_ours(t, {"bgimages.txt": listing})
    run_command(ed, BGIMG)
    ed.wait_for("chooser on slot 0", L.chooser(t, names, 0))
    ed.click(60, 10 + 10 * 14 + 4)  # line 14: slot 5
    ed.wait_for("slot 5 highlighted on line 14", s.all_of(L.chooser(t, names, 5, band=14),
                                                        tiled(t, names[5])))
    ed.screenshot("chooser after the click")
    ed.click(60, 10 + 10 * 14 + 4)
    ed.wait_for("the chooser ended on slot 5", s.all_of(tiled(t, names[5]),
                                                        tiled(t, names[5], 5, 8)))


def quiet_cell(level):
    """A cell that shows nothing but the background: no element in it or
    next to it (shades fall onto neighbours), outside the chooser's panel,
    the shade bands along the top and left and the status row."""
    for y in range(1, 19):
        for x in range(11, 19):
            if all(levels.cell(level, x + dx, y + dy)[:4] == "    "
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1)) and \
                    not levels.cell(level, x, y)[5].isdigit():
                return x, y
    raise CheckFailed("no quiet cell in level %r" % level["name"])


@case
def background_chooser_on_the_shipped_list(t):
    """On the shipped list the chooser opens on the level's own background;
    Down walks the list with the preview tiled from each picture, Down on
    the last slot stays, and Return keeps the one shown."""
    ed = Editor(t)
    shipped = levels.read(os.path.join(t.data_dir, "tavrik.lvl"))
    with open(os.path.join(t.data_dir, "bgimages.txt"), "rb") as f:
        names = [""] + [n.decode("latin-1").rstrip() for n in f.read().split(b"\n")
                        if n.strip()]
    level = next(n for n, lvl in enumerate(shipped) if lvl["background"] in names[1:])
    start = names.index(shipped[level]["background"])
    cx, cy = quiet_cell(shipped[level])
    ed.wait_for("the first shipped level", L.foreground(t, shipped[0]))
    for n in range(1, level + 1):
        time.sleep(0.4)  # a person's pace: see up_and_down_switch_levels
        ed.key("Up")
        ed.wait_for("level %d" % n, L.level_number(t, n))
    ed.wait_for("its background", tiled(t, names[start], cx, cy))
    run_command(ed, BGIMG)
    ed.wait_for("chooser on the level's own background", s.all_of(
        L.chooser(t, names, start), tiled(t, names[start], cx, cy)))
    for sel in list(range(start + 1, len(names))) + [len(names) - 1]:
        ed.key("Down")
        ed.wait_for("chooser on slot %d" % sel, s.all_of(
            L.chooser(t, names, sel), tiled(t, names[sel], cx, cy)))
    ed.key("Return")
    ed.wait_for("the board with the last background", s.all_of(
        tiled(t, names[-1], cx, cy), L.foreground(t, shipped[level])))


@case
def save_writes_what_was_edited(t):
    """Edits of every kind, then Save under a new name: "Saved...", and the
    file read back holds exactly the edited level set; with nothing unsaved
    left, q ends at once."""
    listing = ("\n".join(CHOOSER_LIST[1:]) + "\n").encode()
    ed = start_ours(t, {"bgimages.txt": listing})
    paint_one_cell(t, ed)
    before = ed.screenshot("before the digit")
    ed.key("5")
    ed.wait_for("label T5", L.label(t, 10, 10, "T5", before))
    run_command(ed, NAME)
    replace_entry(ed, t, "Enter level name:", "Test yard", "Saved yard", 50)
    run_command(ed, PASSWORD)
    replace_entry(ed, t, "Enter level password:", "", "s3cret", 10)
    ed.wait_caption("*Ostrel: Saved yard [s3cret]")
    run_command(ed, TIMER)
    replace_entry(ed, t, "Enter time limit (0-999 secs):", "0", "75", 3)
    ed.wait_for("time limit 075", L.time_limit(t, 75))
    run_command(ed, MSG)
    msgs = list(our_levels(t)[0]["msgs"])
    ed.wait_for("message list", L.message_list(t, msgs))
    ed.click(L.bar_item_x(L.MSG_ITEMS, 1), L.BAR_Y)
    replace_entry(ed, t, "Enter message:", "", "First words", 50)
    msgs[0] = "First words"
    ed.wait_for("list with message 0", L.message_list(t, msgs))
    ed.key("Escape")
    ed.wait_for("command bar again", L.command_bar(t))
    run_command(ed, BGIMG)
    ed.wait_for("chooser", L.chooser(t, CHOOSER_LIST, 0))
    ed.key("Down")
    ed.wait_for("chooser on the wall", L.chooser(t, CHOOSER_LIST, 1))
    ed.key("Return")
    ed.wait_for("wall background", tiled(t, CHOOSER_LIST[1]))

    run_command(ed, SAVE)
    replace_entry(ed, t, "Enter filename:", "three.lvl", "saved.lvl", 255)
    ed.wait_for("Saved...", L.status(t, "Saved..."))
    saved = levels.parse(ed.wait_file("saved.lvl"))

    want = our_levels(t)
    first = want[0]
    first.update(name="Saved yard", password="s3cret", deadline=75, background="img/wall.bmp")
    first["msgs"][0] = "First words"
    first["cells"][(10, 10)] = "XX  05"
    for lvl in want + saved:
        lvl["cells"] = {k: v for k, v in lvl["cells"].items() if v != levels.BLANK_CELL}
    expect(len(saved) == 3, "saved %d levels, not 3" % len(saved))
    for n, (got, exp) in enumerate(zip(saved, want)):
        for key in exp:
            expect(got[key] == exp[key], "level %d %s: saved %r, edited %r"
                   % (n, key, got[key], exp[key]))
    with open(os.path.join(ed.data, "three.lvl"), "rb") as f:
        kept = f.read()
    with open(os.path.join(t.fixtures, "three.lvl"), "rb") as f:
        expect(kept == f.read(), "the file read at start changed")

    ed.key("q")
    status = ed.wait_exit()
    expect(status == 0, "exit status %d after q with everything saved" % status)


@case
def save_failure_and_cancel(t):
    """A file name that cannot be written gives the red "Can't save!";
    Escape in the file name entry gives "Aborted..." and keeps the name."""
    ed = start_ours(t)
    run_command(ed, SAVE)
    replace_entry(ed, t, "Enter filename:", "three.lvl", "no/such/folder/x.lvl", 255)
    ed.wait_for("Can't save!", L.status(t, "Can't save!", red=True))
    run_command(ed, SAVE)
    replace_entry(ed, t, "Enter filename:", "no/such/folder/x.lvl", "other.lvl", 255)
    ed.wait_for("Saved...", L.status(t, "Saved..."))
    ed.wait_file("other.lvl")
    run_command(ed, SAVE)
    ed.wait_for("file name prompt", L.prompt(t, "Enter filename:", "other.lvl", 255, selected=True))
    type_into(ed, t, "Enter filename:", "other.lvl", "x", 255, selected=True)
    ed.key("Escape")
    ed.wait_for("Aborted...", L.status(t, "Aborted..."))
    run_command(ed, SAVE)
    ed.wait_for("the old name kept", L.prompt(t, "Enter filename:", "other.lvl", 255, selected=True))
    ed.key("Escape")
    ed.wait_for("Aborted...", L.status(t, "Aborted..."))


def question(t, q):
    """A yes-or-no question in the prompt box, without an entry field."""
    return s.all_of(s.box(0, 160, 399, 249, L.PROMPT_BOX, what="question box"),
                    s.text(t.font, 1, 151, q, L.WHITE, L.PROMPT_BOX, what="question %r" % q))


@case
def saving_over_a_file_not_ours_asks(t):
    """Save| with the name of an existing file other than the one read asks
    "Replace FILE? (y/n)"; n writes nothing, says "Aborted..." and offers the
    old name again. A save over the file read, after it changed on disk,
    asks "File changed on disk. Overwrite? (y/n)"; y saves."""
    ed = start_ours(t)
    paint_one_cell(t, ed)
    wall_path = os.path.join(ed.data, "img", "wall.bmp")
    with open(wall_path, "rb") as f:
        wall = f.read()
    run_command(ed, SAVE)
    replace_entry(ed, t, "Enter filename:", "three.lvl", "img/wall.bmp", 255)
    ed.wait_for("the replace question", question(t, "Replace img/wall.bmp? (y/n)"))
    ed.key("n")
    ed.wait_for("Aborted...", L.status(t, "Aborted..."))
    with open(wall_path, "rb") as f:
        expect(f.read() == wall, "img/wall.bmp changed after n")

    # Another program touches the file the editor read.
    ours = os.path.join(ed.data, "three.lvl")
    with open(ours, "ab") as f:
        f.write(b"# touched by another program\n")
    run_command(ed, SAVE)
    ed.wait_for("the old name offered", L.prompt(t, "Enter filename:", "three.lvl", 255, selected=True))
    ed.key("Return")
    ed.wait_for("the changed-on-disk question",
                question(t, "File changed on disk. Overwrite? (y/n)"))
    ed.key("y")
    ed.wait_for("Saved...", L.status(t, "Saved..."))
    with open(ours, "rb") as f:
        saved = levels.parse(f.read())
    expect(len(saved) == 3, "saved %d levels, not 3" % len(saved))
    expect(saved[0]["cells"].get((10, 10), "")[:2] == "XX", "the painted wall was not saved")
    # Saved just now: the next save over it asks nothing.
    board = ed.screenshot("board before the last save")
    run_command(ed, SAVE)
    ed.wait_for("the name again", L.prompt(t, "Enter filename:", "three.lvl", 255, selected=True))
    ed.key("Return")
    ed.wait_for("saved with no question", s.all_of(L.no_prompt(board),
                                                   L.status(t, "Saved...")))
    ed.key("q")
    status = ed.wait_exit()
    expect(status == 0, "exit status %d after q with everything saved" % status)


@case
def a_read_error_is_shown_and_guards_the_file(t):
    """A read error partway through the level file (injected) is no end of
    the file: one line on standard error, "Read error!" in red, the set
    counts as unsaved, and a save over the file asks first."""
    if not t.failread:
        raise CheckFailed("the read-error shim was not given (--failread)")
    shipped = os.path.join(t.data_dir, "tavrik.lvl")
    ed = Editor(t, ["-l", "cut.lvl"], {"cut.lvl": open(shipped, "rb").read()},
                env={"LD_PRELOAD": t.failread, "FAILREAD_FILE": "cut.lvl",
                     "FAILREAD_LINES": "80"})
    ed.wait_for("the red status", L.status(t, "Read error!", red=True))
    said = ed.output()
    expect(said == "cut.lvl: cannot be read to its end: Input/output error; "
                   "the levels after it are missing\n", "standard error: %r" % said)
    run_command(ed, SAVE)
    ed.wait_for("file name prompt", L.prompt(t, "Enter filename:", "cut.lvl", 255, selected=True))
    ed.key("Return")
    ed.wait_for("the not-read-whole question",
                question(t, "File was not read whole. Overwrite? (y/n)"))
    ed.key("n")
    ed.wait_for("Aborted...", L.status(t, "Aborted..."))
    with open(os.path.join(ed.data, "cut.lvl"), "rb") as f:
        expect(f.read() == open(shipped, "rb").read(), "the file changed after n")
    ed.key("q")
    ed.wait_for("the quit question", quit_prompt(t))
    ed.key("y")
    status = ed.wait_exit()
    expect(status == 0, "exit status %d after y" % status)


# ---- the unsaved-changes guard ----

@case
def quit_guard_on_q(t):
    """q with unsaved work asks first: n goes back to editing, y ends."""
    ed = start_ours(t)
    paint_one_cell(t, ed)
    board = ed.screenshot("painted board")
    ed.key("q")
    ed.wait_for("the quit question", quit_prompt(t))
    ed.key("n")
    ed.wait_for("back to the board", L.no_prompt(board))
    ed.click(*cell_centre(3, 3))  # still editing
    ed.wait_for("another cell painted", L.cell_shows(t, 3, 3, "X"))
    ed.key("q")
    ed.wait_for("the quit question again", quit_prompt(t))
    ed.key("y")
    status = ed.wait_exit()
    expect(status == 0, "exit status %d after y" % status)


@case
def quit_guard_on_close_button(t):
    """The window's close request with unsaved work asks first: n goes on,
    y ends, and a second close request while it asks ends as well."""
    ed = start_ours(t)
    paint_one_cell(t, ed)
    board = ed.screenshot("painted board")
    ed.close_window()
    ed.wait_for("the quit question", quit_prompt(t))
    ed.key("n")
    ed.wait_for("back to the board", L.no_prompt(board))
    expect(ed.running(), "the editor ended after n")
    ed.close_window()
    ed.wait_for("the quit question again", quit_prompt(t))
    ed.key("y")
    status = ed.wait_exit()
    expect(status == 0, "exit status %d after y" % status)

    ed = start_ours(t)
    paint_one_cell(t, ed)
    ed.close_window()
    ed.wait_for("the quit question", quit_prompt(t))
    ed.close_window()
    status = ed.wait_exit()
    expect(status == 0, "exit status %d after a second close request" % status)


@case
def quit_requests_inside_an_entry(t):
    """Inside a text entry the close request and left Ctrl with c cancel
    the entry and ask before unsaved work is thrown away: n keeps editing
    with the old name, y ends."""
    ed = start_ours(t)
    paint_one_cell(t, ed)
    board = ed.screenshot("painted board")
    run_command(ed, NAME)
    ed.wait_for("name prompt", L.prompt(t, "Enter level name:", "Test yard", 50, selected=True))
    type_into(ed, t, "Enter level name:", "Test yard", "abc", 50, selected=True)
    ed.close_window()
    ed.wait_for("the quit question", quit_prompt(t))
    ed.key("n")
    ed.wait_for("back to the board", L.no_prompt(board))
    ed.wait_caption("*Ostrel: Test yard")
    run_command(ed, NAME)
    ed.wait_for("name prompt", L.prompt(t, "Enter level name:", "Test yard", 50, selected=True))
    ed.key("ctrl+c")
    ed.wait_for("the quit question", quit_prompt(t))
    ed.key("y")
    status = ed.wait_exit()
    expect(status == 0, "exit status %d after y" % status)


# ---- the overview ----

OVERVIEW_EMPTY = (20, 20, 20)    # a slot that holds no level
OVERVIEW_CURRENT = (255, 210, 0)  # the frame of the current level
OVERVIEW_LANDING = (0, 220, 255)  # where a dragged level would land


def overview_slot(n):
    """The middle of overview slot n."""
    return 40 * (n % 10) + 20, 40 * (n // 10) + 20


def overview_bar(t, text):
    """The command bar while the overview is open: what the pointer rests on,
    and nothing after it up to the status line."""
    end = 2 + 8 * len(text)
    return s.all_of(s.text(t.font, 2, 402, text, L.BAR_TEXT, what="overview bar %r" % text),
                    s.box(end, 401, 349, 408, L.GREY, what="overview bar after its text"))


@case
def overview_move_duplicate_delete_then_save(t):
    """Tab opens the overview of the shipped set; level 3 dragged onto slot
    0, duplicated, level 5 deleted with y; the saved file holds the levels in
    that order, under their names."""
    ed = Editor(t, ["-l", "tavrik.lvl"])
    shipped = levels.read(os.path.join(t.data_dir, "tavrik.lvl"))
    names = [lvl["name"] for lvl in shipped]
    # What the bar shows of each: the name, and the password in brackets.
    shown = dict((lvl["name"], lvl["name"] + (" [%s]" % lvl["password"] if lvl["password"] else ""))
                 for lvl in shipped)
    expect(len(names) == 6, "the shipped set has %d levels, not 6" % len(names))
    ed.wait_for("the first shipped level", L.level_number(t, 0))
    ed.move(*overview_slot(3))
    ed.key("Tab")
    ed.wait_for("the overview", s.all_of(
        s.pixel(0, 20, OVERVIEW_CURRENT, what="level 0 framed"),
        s.pixel(*overview_slot(6), OVERVIEW_EMPTY, what="slot 6 empty"),
        overview_bar(t, "03: " + shown[names[3]])))

    ed.press(*overview_slot(3))
    # The press is taken where it happened before the pointer moves on.
    ed.wait_for("the press on slot 3", overview_bar(t, "03: drag to move, release to go"))
    ed.move(*overview_slot(1))
    ed.move(*overview_slot(0))
    ed.wait_for("the landing place", s.all_of(
        s.pixel(2, 20, OVERVIEW_LANDING, what="slot 0 marked"),
        overview_bar(t, "Move 03 to 00")))
    ed.release()
    order = [names[3]] + names[:3] + names[4:]
    ed.wait_for("level 3 moved to slot 0", overview_bar(t, "00: " + shown[order[0]]))

    ed.key("d")
    order.insert(1, order[0])
    ed.move(*overview_slot(1))
    ed.wait_for("the copy in slot 1", s.all_of(
        overview_bar(t, "01: " + shown[order[1]]),
        s.no_colour(240, 0, 279, 39, OVERVIEW_EMPTY, what="slot 6 taken")))

    ed.move(*overview_slot(5))
    ed.wait_for("level 5", overview_bar(t, "05: " + shown[order[5]]))
    ed.key("x")
    question = "Delete level 05? (y/n)"
    ed.wait_for("the delete question", s.text(t.font, 1, 151, question, L.WHITE, L.PROMPT_BOX))
    ed.key("y")
    del order[5]
    ed.wait_for("level 5 deleted", s.all_of(
        overview_bar(t, "05: " + shown[order[5]]),
        s.pixel(*overview_slot(6), OVERVIEW_EMPTY, what="slot 6 empty again")))

    ed.key("Tab")
    # The level that was current moved with the set: slot 0 to 1, then to 2.
    ed.wait_for("the board again", s.all_of(L.command_bar(t), L.level_number(t, 2)))
    run_command(ed, SAVE)
    replace_entry(ed, t, "Enter filename:", "tavrik.lvl", "moved.lvl", 255)
    ed.wait_for("Saved...", L.status(t, "Saved..."))
    saved = [lvl["name"] for lvl in levels.parse(ed.wait_file("moved.lvl"))]
    expect(saved == order, "saved %r, not %r" % (saved, order))
    ed.key("q")
    expect(ed.wait_exit() == 0, "q after the save did not end the editor at once")


# ---- the README's picture ----

@case
def undo_redo_then_save(t):
    """A drag across three cells is one step: left Ctrl with z takes it back
    whole, left Ctrl with y brings it again, and the saved file holds it."""
    ed = start_ours(t)
    ed.click(*slot_centre(400, 1))
    ed.wait_for("wall selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 1))
    before = ed.screenshot("before the stroke")
    ed.press(*cell_centre(10, 10))
    for x in (11, 12):
        ed.move(*cell_centre(x, 10))
        ed.wait_for("stroke reached cell %d" % x, L.cell_shows(t, x, 10, "X"))
    ed.release()
    ed.wait_for("stroke painted", s.all_of(*[L.cell_shows(t, x, 10, "X") for x in (10, 11, 12)]))
    ed.key("ctrl+z")
    ed.wait_for("stroke undone", s.all_of(s.same(200, 200, 60, 20, before, what="cells 10-12"),
                                          L.status(t, "Undo")))
    ed.key("ctrl+y")
    ed.wait_for("stroke redone", s.all_of(*[L.cell_shows(t, x, 10, "X") for x in (10, 11, 12)]
                                          + [L.status(t, "Redo")]))
    run_command(ed, SAVE)
    replace_entry(ed, t, "Enter filename:", "three.lvl", "undone.lvl", 255)
    ed.wait_for("Saved...", L.status(t, "Saved..."))
    saved = levels.parse(ed.wait_file("undone.lvl"))
    want = our_levels(t)
    for x in (10, 11, 12):
        want[0]["cells"][(x, 10)] = "XX  0 "
    for lvl in want + saved:
        lvl["cells"] = {k: v for k, v in lvl["cells"].items() if v != levels.BLANK_CELL}
    expect(saved == want, "the saved set differs from the redone edit")
    ed.key("q")
    expect(ed.wait_exit() == 0, "q after the save did not end the editor at once")


# ---- what the screen keeps, where input counts ----

HALF_GREEN = (0, 128, 0)  # half see-through green over the cleared surface


def with_background(t, name):
    """Our level file with level 0's background set to name."""
    with open(os.path.join(t.fixtures, "three.lvl"), "rb") as f:
        text = f.read()
    return text.replace(b"name=Test yard\n", b"name=Test yard\nbackground=" +
                        name.encode() + b"\n", 1)


@case
def see_through_background_looks_the_same(t):
    """A half see-through background stays the same green however often it
    is composed: going to the same level again three times, and in the
    chooser's preview of the same image."""
    files = {"three.lvl": with_background(t, "half.png"), "half.png": "half-green.png",
             "bgimages.txt": b"half.png\n"}
    ed = Editor(t, ["-l", "three.lvl"], files)
    quiet = s.box(300, 300, 319, 319, HALF_GREEN, what="half green at cell (15, 15)")
    ed.wait_for("level 0 on half green", s.all_of(quiet, L.level_number(t, 0)))
    for n in range(3):
        run_command(ed, GOTO)
        replace_entry(ed, t, "Enter level no. (0-99):", "0", "0", 2)
        ed.wait_for("board without the prompt %d" % n,
                    s.box(15, 160, 399, 193, HALF_GREEN, what="half green under the prompt"))
        ed.wait_for("still half green after go-to %d" % n, quiet)
    run_command(ed, BGIMG)
    ed.wait_for("chooser on half.png", s.all_of(L.chooser(t, ["", "half.png"], 1), quiet))
    ed.key("Down")  # on the last slot: composed again, the same image
    time.sleep(0.3)
    ed.wait_for("the preview still half green", s.all_of(L.chooser(t, ["", "half.png"], 1), quiet))
    ed.key("Return")
    ed.wait_for("the board half green", s.box(15, 15, 39, 39, HALF_GREEN, what="under the panel"))


def move_root(ed, x, y):
    """Moves the pointer to (x, y) of the screen, which may lie outside the
    window."""
    ed.xdo("mousemove", "--sync", x, y)
    ed.pointer = ed.tools.pointer = ("screen", x, y)


@case
def a_drag_outside_the_window_paints_nothing(t):
    """A drag that leaves the window to the left and round over the top
    paints no edge cell the pointer never touched; back inside it paints
    again from where it re-enters."""
    ed = start_ours(t)
    ed.xdo("windowmove", "--sync", ed.window, 100, 100)
    ed.click(*slot_centre(400, 3))
    ed.wait_for("crate selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 3))
    before = ed.screenshot("before the drag")
    ed.press(*cell_centre(1, 5))
    ed.wait_for("drag start painted", L.cell_shows(t, 1, 5, "c"))
    # Left of the window (screen x 60 is window x -40), down, then over the top.
    for x, y in ((60, 210), (60, 260), (60, 320), (150, 60), (250, 60)):
        move_root(ed, x, y)
        time.sleep(0.15)  # a few passes of the editing loop at each place
    ed.move(*cell_centre(3, 8))
    ed.wait_for("painted where it came back in", L.cell_shows(t, 3, 8, "c"))
    ed.release()
    time.sleep(0.3)
    ed.wait_for("no edge cell painted", s.all_of(
        s.same(0, 0, 20, 400, before, what="the left column"),
        s.same(0, 0, 400, 20, before, what="the top row")))


@case
def a_resize_from_outside_keeps_the_whole_picture(t):
    """The window made larger from outside shows everything at once (the
    board, both palettes, the bar, the status line) with black beyond; a
    click on the black below the bar runs nothing; made its own size again
    it shows everything again, and editing goes on."""
    ed = start_ours(t)
    lvl = our_levels(t)[0]
    whole = s.all_of(L.foreground(t, lvl), L.level_number(t, 0), L.palettes_at_start(t),
                     L.command_bar(t), L.status(t, ""))
    ed.xdo("windowsize", ed.window, 600, 500)
    ed.wait_for("the whole picture in a larger window", s.all_of(
        whole, s.box(441, 0, 599, 499, (0, 0, 0), what="black right of the picture"),
        s.box(0, 411, 599, 499, (0, 0, 0), what="black under the picture")))
    board = ed.screenshot("before a click under the bar")
    ed.click(100, 450)  # under "Timer|"
    time.sleep(0.5)
    ed.wait_for("no prompt from the black", L.no_prompt(board))
    ed.xdo("windowsize", ed.window, 440, 410)
    ed.wait_for("the whole picture at its own size", whole)
    paint_one_cell(t, ed)


@case
def a_quit_during_a_held_stroke_asks_first(t):
    """q while a paint stroke is still held counts the stroke and asks; n
    goes on. The close request during a second held stroke asks too, and y
    ends."""
    ed = start_ours(t)
    ed.click(*slot_centre(400, 1))
    ed.wait_for("wall selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 1))
    ed.press(*cell_centre(2, 15))
    for x in (3, 4):
        ed.move(*cell_centre(x, 15))
        ed.wait_for("stroke painted cell %d" % x, L.cell_shows(t, x, 15, "X"))
    ed.key("q")
    ed.wait_for("the quit question", quit_prompt(t))
    ed.key("n")
    ed.release()
    ed.wait_for("back to the board", L.cell_shows(t, 2, 15, "X"))
    expect(ed.running(), "the editor ended at n")
    ed.press(*cell_centre(2, 16))
    ed.move(*cell_centre(3, 16))
    ed.wait_for("second stroke painted", L.cell_shows(t, 3, 16, "X"))
    ed.close_window()
    ed.wait_for("the quit question again", quit_prompt(t))
    ed.key("y")
    ed.release()
    status = ed.wait_exit()
    expect(status == 0, "exit status %d after y" % status)
def enlarged(img, n):
    """The picture n times as large, every pixel an n by n block."""
    rows = []
    for y in range(img.height):
        row = img.rgb[3 * img.width * y:3 * img.width * (y + 1)]
        wide = b"".join(row[i:i + 3] * n for i in range(0, len(row), 3))
        rows.extend([wide] * n)
    return s.Image(img.width * n, img.height * n, b"".join(rows))


def shrunk(img, n, x0=0, y0=0):
    """The editor's picture read back from a window showing it n times as
    large from (x0, y0) on: one pixel of each block."""
    rows = []
    for y in range(410):
        start = 3 * (img.width * (y0 + n * y) + x0)
        row = img.rgb[start:start + 3 * n * 440]
        rows.append(b"".join(row[i:i + 3] for i in range(0, len(row), 3 * n)))
    return s.Image(440, len(rows), b"".join(rows))


def same_picture(want, what):
    def check(img):
        if (img.width, img.height) != (want.width, want.height):
            return "%s: window %dx%d, not %dx%d" % (what, img.width, img.height,
                                                   want.width, want.height)
        if img.rgb != want.rgb:
            differ = sum(1 for i in range(0, len(img.rgb), 3)
                         if img.rgb[i:i + 3] != want.rgb[i:i + 3])
            return "%s: %d pixels differ from the scale-1 picture enlarged" % (what, differ)
        return None
    return check


def changed_and_settled(before):
    """The window differs from before and two screenshots in a row agree."""
    last = [None]

    def check(img):
        settled = last[0] is not None and img.rgb == last[0].rgb
        last[0] = img
        if img.rgb == before.rgb:
            return "the window has not changed"
        return None if settled else "the window is still changing"
    return check


@case
def scale_two_shows_the_scale_one_picture_enlarged(t):
    """At --scale 2 the window is 880 by 820 and shows, step by step, exactly
    the scale-1 window enlarged: after painting a cell, in a text entry and
    in the background chooser. The clicks land at the far corner of each
    enlarged pixel, so the pointer's mapping back is part of it."""
    listing = ("\n".join(CHOOSER_LIST[1:]) + "\n").encode()
    files = {"three.lvl": "three.lvl", "bgimages.txt": listing}
    steps = []  # (label, what to do at scale n)

    def click(x, y):
        return lambda ed, n: ed.click(n * x + n - 1, n * y + n - 1)

    def key(name):
        return lambda ed, n: ed.key(name)

    def typed(ch):
        return lambda ed, n: ed.type(ch)

    wall = slot_centre(400, 1)
    steps = [("wall selected", click(*wall)),
             ("cell painted", click(*cell_centre(10, 10))),
             ("name entry", click(L.bar_item_x(L.BAR_ITEMS, NAME), L.BAR_Y)),
             ("typed a", typed("a")),
             ("entry cancelled", key("Escape")),
             ("chooser", click(L.bar_item_x(L.BAR_ITEMS, BGIMG), L.BAR_Y)),
             ("chooser moved", key("Down")),
             ("chooser ended", key("Return"))]
    first = our_levels(t)[0]
    settled = [s.all_of(L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 1), L.status(t, "Wall")),
               L.cell_shows(t, 10, 10, "X"),
               "changed",
               "changed",
               "board back",
               L.chooser(t, CHOOSER_LIST, 0),
               L.chooser(t, CHOOSER_LIST, 1),
               tiled(t, CHOOSER_LIST[1])]

    ed = Editor(t, ["-l", "three.lvl"], files)
    base = [ed.wait_for("scale 1: start", s.all_of(L.foreground(t, first), L.command_bar(t)))]
    for (label, act), check in zip(steps, settled):
        if check == "changed":
            check = changed_and_settled(base[-1])
        elif check == "board back":
            check = L.no_prompt(base[2])
        act(ed, 1)
        base.append(ed.wait_for("scale 1: " + label, check))
    ed.kill()

    ed = Editor(t, ["-l", "three.lvl", "--scale", "2"], files)
    ed.wait_for("scale 2: start", same_picture(enlarged(base[0], 2), "start"))
    for i, (label, act) in enumerate(steps):
        act(ed, 2)
        ed.wait_for("scale 2: " + label, same_picture(enlarged(base[i + 1], 2), label))
    ed.kill()


@case
def a_scale_that_does_not_fit_falls_back(t):
    """On a 1000 x 900 screen, scale 4 from the command line or the settings
    file opens the window at scale 2, the largest that fits, with one line
    on standard error saying so; in full-screen, where no mode holds scale
    4, the editor runs at scale 2 too instead of ending."""
    x = XServer(t.workdir, "1000x900")
    small = copy.copy(t)
    small.x = x
    small.pointer = None
    small.new_dirs = t.new_dirs  # one count of run folders for the whole session
    try:
        for how, args, settings, line in (
                ("command line", ["--scale", "4"], None,
                 "Ostrel: scale 4 does not fit the 1000x900 desktop; using scale 2"),
                ("settings file", [], "scale=4\n",
                 "Ostrel: scale 4 does not fit the 1000x900 desktop; using scale 2"),
                ("full-screen", ["-f", "--scale", "4"], None,
                 "Ostrel: scale 4 fits no full-screen mode; using scale 2")):
            data, home = small.new_dirs()
            if settings:
                os.makedirs(os.path.join(home, ".tavrik"))
                with open(os.path.join(home, ".tavrik", "ostrel.cfg"), "w") as f:
                    f.write(settings)
            ed = Editor(small, ["-l", "three.lvl"] + args, {"three.lvl": "three.lvl"},
                        dirs=(data, home))
            geometry = ed.xdo("getwindowgeometry", ed.window)
            expect("Geometry: 880x820" in geometry,
                   "%s: the window is not 880 x 820:\n%s" % (how, geometry))
            picture = s.all_of(L.foreground(t, our_levels(t)[0]), L.command_bar(t))
            x0, y0 = 0, 0
            if how == "full-screen":
                # The picture shows in the middle of the screen, through a
                # window of the library's own: look at the whole screen.
                ed.window, x0, y0 = "root", 60, 40
            ed.wait_for(how + ": the picture at scale 2",
                        lambda img: picture(shrunk(img, 2, x0, y0)))
            lines = [l for l in ed.output().splitlines() if "scale" in l]
            expect(lines == [line], "%s: the editor said %r, not %r" % (how, lines, line))
            ed.kill()
    finally:
        for ed in t.started:
            ed.kill()
        x.stop()


@case
def stamp_captured_turned_painted_elsewhere_and_cut(t):
    """A right drag over 3 x 2 cells captures them as a stamp ("Stamp
    3x2"); z turns it ("Stamp 2x3"); painted in the next level it lands
    turned, the pressed cell under the pointer; back in the first level
    Delete cuts the original; the saved file holds both."""
    ed = start_ours(t)
    # Cells (14..16, 4..5): a blank, the explosive on the retarder, the tiny
    # wall with message 7; the row under them is blank.
    ed.press(*cell_centre(14, 4), button=3)
    for x in (15, 16):
        ed.move(*cell_centre(x, 5))
    ed.release(button=3)
    ed.wait_for("Stamp 3x2", L.status(t, "Stamp 3x2"))
    ed.key("z")
    ed.wait_for("Stamp 2x3", L.status(t, "Stamp 2x3"))

    time.sleep(0.4)
    ed.key("Up")
    ed.wait_for("level 1", L.level_number(t, 1))
    ed.click(*cell_centre(10, 10))
    # The preview lies over the cells while the pointer is there.
    ed.move(430, 405)
    turned = {"cells": {(10, 11): "OO%%0 ", (10, 12): "xx  07"}}
    ed.wait_for("the turned stamp painted", L.foreground(t, turned))
    # Delete is pressed over the board, the preview well below what is compared.
    ed.move(*cell_centre(3, 15))
    time.sleep(0.4)
    ed.key("Down")
    ed.wait_for("level 0", L.level_number(t, 0))
    before = ed.screenshot("before the cut")
    ed.key("Delete")
    ed.move(430, 405)
    ed.wait_for("the original cut", s.all_of(
        s.changed(300, 80, 40, 20, before, what="cells (15..16, 4)"),
        s.same(0, 0, 280, 80, before, what="the board left of and above the cut")))

    run_command(ed, SAVE)
    replace_entry(ed, t, "Enter filename:", "three.lvl", "stamped.lvl", 255)
    ed.wait_for("Saved...", L.status(t, "Saved..."))
    saved = levels.parse(ed.wait_file("stamped.lvl"))
    want = our_levels(t)
    del want[0]["cells"][(15, 4)]
    del want[0]["cells"][(16, 4)]
    want[1]["cells"][(10, 11)] = "OO%%0 "
    want[1]["cells"][(10, 12)] = "xx  07"
    for lvl in want + saved:
        lvl["cells"] = {k: v for k, v in lvl["cells"].items() if v != levels.BLANK_CELL}
    expect(saved == want, "the saved set differs from the stamp's edits")
    ed.key("q")
    expect(ed.wait_exit() == 0, "q after the save did not end the editor at once")


@case
def readme_screenshot(t):
    """The editor on the shipped levels with the crate selected and its
    label on the status line: the picture the README shows."""
    ed = Editor(t)
    first = levels.read(os.path.join(t.data_dir, "tavrik.lvl"))[0]
    ed.wait_for("the first shipped level", L.foreground(t, first))
    ed.click(*slot_centre(400, 3))
    img = ed.wait_for("crate selected", s.all_of(L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 3),
                                                   L.status(t, "Crate")))
    s.write_png(os.path.join(t.out, "screenshot.png"), img)
    if t.readme_shot:
        os.makedirs(os.path.dirname(t.readme_shot), exist_ok=True)
        s.write_png(t.readme_shot, img)


# ---- painting that keeps up ----

@case
def a_fast_drag_paints_every_cell_it_crosses(t):
    """A drag along row 17 from column 1 to 13 sent as 6 jumps of 2 cells
    paints all 13 cells: the start and the 12 it crossed."""
    ed = start_ours(t)
    ed.click(*slot_centre(400, 1))
    ed.wait_for("wall selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 1))
    ed.press(*cell_centre(1, 17))
    ed.wait_for("drag start painted", L.cell_shows(t, 1, 17, "X"))
    for x in range(3, 14, 2):
        ed.move(*cell_centre(x, 17))
    ed.release()
    ed.move(430, 405)
    ed.wait_for("every cell from 1 to 13 painted",
                s.all_of(*[L.cell_shows(t, x, 17, "X") for x in range(1, 14)]))
    ed.kill()


@case
def w_brings_the_stamp_back_after_a_palette_choice(t):
    """A stamp captured, then Wall chosen: w over the board brings the
    stamp back ("Stamp 3x2") and paints it; w again is the wall ("Wall")."""
    ed = start_ours(t)
    # Cells (14..16, 4..5): a blank, the explosive, the tiny wall with
    # message 7 (its label drawn over it).
    ed.press(*cell_centre(14, 4), button=3)
    for x in (15, 16):
        ed.move(*cell_centre(x, 5))
    ed.release(button=3)
    ed.wait_for("Stamp 3x2", L.status(t, "Stamp 3x2"))
    ed.click(*slot_centre(400, 1))
    ed.wait_for("wall selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 1))
    ed.move(*cell_centre(4, 10))
    ed.key("w")
    ed.wait_for("the stamp named", L.status(t, "Stamp 3x2"))
    ed.click(*cell_centre(4, 10))
    ed.move(430, 405)
    painted = {"cells": {(5, 10): "OO%%0 ", (6, 10): "xx  07"}}
    ed.wait_for("the stamp painted", L.foreground(t, painted))
    ed.move(*cell_centre(4, 15))
    ed.key("w")
    ed.wait_for("the wall named", L.status(t, "Wall"))
    ed.click(*cell_centre(4, 15))
    ed.move(430, 405)
    ed.wait_for("the wall painted", L.cell_shows(t, 4, 15, "X"))
    ed.kill()


@case
def shift_click_on_a_palette_entry_paints_one_layer(t):
    """With Wall and None selected, left Shift + a click on Ice selects it
    and keeps the foreground ("Fg kept"): a click on the crate and on a
    blank cell gives both ice under what they held; the file says so."""
    ed = start_ours(t)
    ed.click(*slot_centre(400, 1))
    ed.wait_for("wall selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 1))
    ed.key_down("Shift_L")
    ed.click(*slot_centre(420, 4))
    ed.key_up("Shift_L")
    ed.wait_for("Fg kept", L.status(t, "Fg kept"))
    ed.click(*cell_centre(6, 6))
    ed.click(*cell_centre(3, 10))
    ed.move(430, 405)
    ed.wait_for("the crate stays", L.cell_shows(t, 6, 6, "c"))
    run_command(ed, SAVE)
    replace_entry(ed, t, "Enter filename:", "three.lvl", "layer.lvl", 255)
    ed.wait_for("Saved...", L.status(t, "Saved..."))
    saved = levels.parse(ed.wait_file("layer.lvl"))[0]
    for (x, y), fg in (((6, 6), "cc"), ((3, 10), "  ")):
        chunk = levels.cell(saved, x, y)
        expect(chunk[:4] == fg + "##", "cell (%d, %d) saved as %r" % (x, y, chunk))
    ed.key("q")
    expect(ed.wait_exit() == 0, "q after the save did not end the editor at once")
