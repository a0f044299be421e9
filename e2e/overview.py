"""End-to-end cases of the overview beyond one level at a time: a block of
levels selected with left Shift and a click, dragged whole, and saved."""

import os

from cases import (OVERVIEW_EMPTY, OVERVIEW_LANDING, SAVE, case, expect, overview_bar,
                   overview_slot, replace_entry, run_command)
from cells import DOOR, message_on_a_cell, save_as
from harness import Editor
import layout as L
import levels
import screen as s

OVERVIEW_SELECTED = (60, 140, 255)  # the frame of a selected slot


def shift_click(ed, slot):
    """A left click on an overview slot with left Shift held."""
    ed.move(*overview_slot(slot))
    ed.key_down("Shift_L")
    ed.press(*overview_slot(slot))
    ed.release()
    ed.key_up("Shift_L")


def framed(slot, colour, what):
    """The slot's frame, two pixels in from its edge, in colour."""
    x, y = 40 * (slot % 10), 40 * (slot // 10)
    return s.all_of(s.pixel(x + 1, y + 20, colour, what=what + " left"),
                    s.pixel(x + 38, y + 20, colour, what=what + " right"))


@case
def a_block_selected_with_shift_moves_whole_and_is_saved_in_that_order(t):
    """Levels 2 to 4 of the shipped set selected with left Shift and two
    clicks, dragged by level 2 onto slot 0: the block lands in slots 0 to 2,
    the levels it passed follow it, and the saved file holds that order.
    Then m over a cell of the level shown types a message, which the file
    saved next holds, the cell pointing to it."""
    ed = Editor(t, ["-l", "tavrik.lvl"])
    names = [lvl["name"] for lvl in levels.read(os.path.join(t.data_dir, "tavrik.lvl"))]
    expect(len(names) == 6, "the shipped set has %d levels, not 6" % len(names))
    ed.wait_for("the first shipped level", L.level_number(t, 0))
    ed.move(*overview_slot(2))
    ed.key("Tab")
    ed.wait_for("the overview", s.pixel(*overview_slot(6), OVERVIEW_EMPTY, what="slot 6 empty"))

    shift_click(ed, 2)
    shift_click(ed, 4)
    ed.wait_for("levels 2-4 selected", s.all_of(
        *[framed(n, OVERVIEW_SELECTED, "slot %d" % n) for n in (2, 3, 4)]
        + [s.no_colour(40, 0, 79, 39, OVERVIEW_SELECTED, what="slot 1 not selected"),
           s.no_colour(200, 0, 239, 39, OVERVIEW_SELECTED, what="slot 5 not selected")]))

    ed.press(*overview_slot(2))
    ed.move(*overview_slot(1))
    ed.move(*overview_slot(0))
    ed.wait_for("where the block lands", s.all_of(
        *[framed(n, OVERVIEW_LANDING, "slot %d" % n) for n in (0, 1, 2)]
        + [overview_bar(t, "Move 02-04 to 00-02")]))
    ed.release()
    order = names[2:5] + names[:2] + names[5:]
    ed.wait_for("the block moved", s.all_of(
        *[framed(n, OVERVIEW_SELECTED, "slot %d" % n) for n in (0, 1, 2)]))

    ed.key("Tab")
    # Level 0 was current; it moved with the block's passing to slot 3.
    ed.wait_for("the board again", s.all_of(L.command_bar(t), L.level_number(t, 3)))
    run_command(ed, SAVE)
    replace_entry(ed, t, "Enter filename:", "tavrik.lvl", "block.lvl", 255)
    ed.wait_for("Saved...", L.status(t, "Saved..."))
    saved = [lvl["name"] for lvl in levels.parse(ed.wait_file("block.lvl"))]
    expect(saved == order, "saved %r, not %r" % (saved, order))

    # Then m on a cell of that level, a message typed, saved, in the file.
    first = levels.read(os.path.join(t.data_dir, "tavrik.lvl"))[0]
    msg = message_on_a_cell(t, ed, first, 5, 5, DOOR)
    data = save_as(t, ed, "block.lvl", "door.lvl")
    expect(("\n%d=%s\n" % (msg, DOOR)).encode() in data,
           "the message line is not in the saved file")
    chunk = levels.cell(levels.parse(data)[3], 5, 5)
    expect(chunk[5] == str(msg), "cell (5, 5) of level 3 saved as %r" % chunk)
    ed.key("q")
    expect(ed.wait_exit() == 0, "q after the save did not end the editor at once")


@case
def the_find_entry_on_the_windows_lowest_rows_shows_its_field(t):
    """/ in the overview opens the find entry on the bar along the window's
    foot. Its field is a row taller than the bar and reaches past the
    window's last row; it still shows whole, down to that last row, and the
    letters typed into it."""
    field = (100, 55, 55)
    ed = Editor(t, ["-l", "tavrik.lvl"])
    ed.wait_for("the first shipped level", L.level_number(t, 0))
    ed.move(*overview_slot(6))
    ed.key("Tab")
    ed.wait_for("the overview", s.pixel(*overview_slot(6), OVERVIEW_EMPTY, what="slot 6 empty"))
    ed.key("slash")
    ed.wait_for("the find field", s.all_of(
        s.pixel(100, 401, field, what="the field's top row"),
        s.pixel(100, 409, field, what="the window's last row of the field")))
    ed.type("Ice")
    ed.wait_for("the letters in the field", s.all_of(
        s.text(t.font, 45, 401, "Ice", (250, 250, 250), what="typed letters"),
        s.pixel(100, 409, field, what="the window's last row of the field")))
