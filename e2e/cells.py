"""The end-to-end cases of what a cell carries besides its elements: its
message typed with m over the cell and read on the command bar, its
effector set with left Alt and a digit and shown with v, both saved.
"""

from cases import SAVE, case, cell_centre, expect, our_levels, replace_entry, run_command, \
    start_ours, type_into
import layout as L
import levels
import screen as s

EFFECTOR = (255, 176, 32)  # the effector's own colour, on the bar and on the board
DOOR = "The door is behind you"


def free_message(level):
    """The first message of a level with no text that no cell points to."""
    used = {int(c[5]) for c in level["cells"].values() if c[5].isdigit()}
    return next(i for i in range(10) if not level["msgs"][i] and i not in used)


def tinted_text(font, x, y, text, colour, what):
    """Text drawn in a colour that the library's glyph blit may round by a
    step in the window's pixel format: every glyph pixel within 2 of it,
    every other pixel of its cells far from it."""
    pixels = list(font.pixels(text))

    def check(img):
        for dx, dy, on in pixels:
            p = img.pixel(x + dx, y + dy)
            if on != s.close(p, colour, 2):
                return "%s: pixel (%d, %d) is %s" % (what, x + dx, y + dy, p)
        return None
    return check


def bar_note(t, note, tag=""):
    """The command bar showing a note from x 2 (and a tag in the effector
    colour ending at the status line) in place of its items."""
    checks = [s.text(t.font, 2, 402, note, L.BAR_TEXT, what="bar note %r" % note)]
    if tag:
        checks.append(tinted_text(t.font, 348 - 8 * len(tag), 402, tag, EFFECTOR,
                                  "bar tag %r" % tag))
    return s.all_of(*checks)


def effector_mark(x, y, lit):
    """The small digit of the effector view at cell (x, y)'s top right
    corner: a black box with the lit pixels (dx, dy inside the 3x5 glyph)."""
    left, top = 20 * x + 15, 20 * y
    checks = []
    for dy in range(7):
        for dx in range(5):
            on = (dx - 1, dy - 1) in lit
            checks.append(s.pixel(left + dx, top + dy, EFFECTOR if on else (0, 0, 0),
                                  what="effector mark pixel (%d, %d)" % (dx, dy)))
    return s.all_of(*checks)


THREE = {(0, 0), (1, 0), (2, 0), (2, 1), (1, 2), (2, 2), (2, 3), (0, 4), (1, 4), (2, 4)}


def message_on_a_cell(t, ed, level, x, y, text):
    """m over cell (x, y), which has no message id: the entry for the
    level's first free message opens, the text typed and accepted shows on
    the bar while the pointer rests there, and the cell gets its label.
    Returns the id the cell was given."""
    msg = free_message(level)
    question = "Enter message T%d:" % msg
    ed.move(*cell_centre(x, y))
    before = ed.screenshot("before m")
    ed.key("m")
    ed.wait_for("message entry", L.prompt(t, question, "", 50))
    type_into(ed, t, question, "", text, 50)
    ed.key("Return")
    ed.wait_for("label and note", s.all_of(
        L.label(t, x, y, "T%d" % msg, before), bar_note(t, "T%d: %s" % (msg, text))))
    return msg


def save_as(t, ed, old, name):
    """Save| under a new name in place of the one offered; the saved file's
    bytes."""
    run_command(ed, SAVE)
    replace_entry(ed, t, "Enter filename:", old, name, 255)
    ed.wait_for("Saved...", L.status(t, "Saved..."))
    return ed.wait_file(name)


@case
def a_message_and_an_effector_typed_on_the_cell_are_saved(t):
    """m over a cell types a message the bar then shows; left Alt with 3
    gives the cell effector 3 ("E3" on the bar); v shows its digit on the
    board and v again hides it; the saved file holds the message and the
    cell's chunk both."""
    ed = start_ours(t)
    first = our_levels(t)[0]
    msg = message_on_a_cell(t, ed, first, 10, 10, DOOR)

    plain = ed.screenshot("before the effector")
    ed.key_down("Alt_L")
    ed.key("3")
    ed.key_up("Alt_L")
    ed.wait_for("E3 on the bar", bar_note(t, "T%d: %s" % (msg, DOOR), "E3"))
    ed.key("v")
    ed.wait_for("the effector view", s.all_of(effector_mark(10, 10, THREE),
                                              L.status(t, "E view on")))
    ed.key("v")
    ed.wait_for("the view off again", s.all_of(s.same(200, 200, 20, 20, plain, what="cell"),
                                               L.status(t, "E view off")))

    ed.move(430, 405)  # off the board: the bar shows its items again
    ed.wait_for("command bar", L.command_bar(t))
    data = save_as(t, ed, "three.lvl", "saved.lvl")
    expect(("\n%d=%s\n" % (msg, DOOR)).encode() in data,
           "the message line is not in the saved file")
    saved = levels.parse(data)
    chunk = levels.cell(saved[0], 10, 10)
    expect(chunk[4:] == "3%d" % msg, "cell (10, 10) saved as %r" % chunk)
