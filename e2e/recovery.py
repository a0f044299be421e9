"""The end-to-end cases of recovery: an editor killed or ended by a signal
in the middle of its work, started again by the same user on the same
file, and what it offers to take back.

Each case keeps one data copy and one home folder for all the editors it
starts, as one user at one desk would.
"""

import glob
import os
import random
import signal
import subprocess
import time

from cases import (GOTO, NAME, SAVE, case, cell_centre, expect, our_levels, overview_bar,
                   overview_slot, replace_entry, run_command, slot_centre, start_ours)
from harness import CheckFailed, Editor, slowdown
import layout as L
import levels
import screen as s

RESTORE = "Restore unsaved changes? (y/n)"
JOURNAL_SECONDS = 1.0  # a change reaches the journal on disk within this


def restore_prompt(t):
    return s.all_of(s.box(0, 160, 399, 249, L.PROMPT_BOX, what="restore prompt box"),
                    s.text(t.font, 1, 151, RESTORE, L.WHITE, L.PROMPT_BOX,
                           what="restore prompt"))


def journals(ed):
    return sorted(glob.glob(os.path.join(ed.home, ".tavrik", "recovery", "*.journal")))


def file_bytes(ed, name="three.lvl"):
    with open(os.path.join(ed.data, name), "rb") as f:
        return f.read()


def fixture_bytes(t):
    with open(os.path.join(t.fixtures, "three.lvl"), "rb") as f:
        return f.read()


def again(t, ed):
    """The same user starts the editor again on the same file."""
    return Editor(t, ["-l", "three.lvl"], dirs=(ed.data, ed.home))


def kill_hard(ed):
    ed.proc.kill()
    ed.proc.wait()
    ed.kill()  # waits until the window has gone


def wait_for_journal(ed):
    """Waits until a journal is on disk and has taken the last change."""
    deadline = time.monotonic() + 10 * slowdown()
    while not journals(ed):
        if time.monotonic() > deadline:
            raise CheckFailed("no journal in %s" % os.path.join(ed.home, ".tavrik", "recovery"))
        time.sleep(0.05)
    time.sleep(JOURNAL_SECONDS + 0.3)


def edit_three_ways(t, ed):
    """Paints a wall into level 0 and renames it, goes to level 1 and paints
    a crate there, then moves level 2 ("Third") onto slot 0 in the overview:
    the set is Third, Kept yard, Second, with Second current in slot 2."""
    ed.click(*slot_centre(400, 1))
    ed.wait_for("wall selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 1))
    ed.click(*cell_centre(10, 10))
    ed.wait_for("wall painted", L.cell_shows(t, 10, 10, "X"))
    run_command(ed, NAME)
    replace_entry(ed, t, "Enter level name:", "Test yard", "Kept yard", 50)
    ed.wait_caption("*Ostrel: Kept yard")
    run_command(ed, GOTO)
    replace_entry(ed, t, "Enter level no. (0-99):", "0", "1", 2)
    ed.wait_for("level 1", L.level_number(t, 1))
    ed.click(*slot_centre(400, 3))
    ed.wait_for("crate selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 3))
    ed.click(*cell_centre(4, 5))
    ed.wait_for("crate painted", L.cell_shows(t, 4, 5, "c"))
    ed.wait_caption("*Ostrel: Second [pw1]")
    ed.move(*overview_slot(2))
    ed.key("Tab")
    ed.wait_for("the overview", overview_bar(t, "02: Third"))
    ed.press(*overview_slot(2))
    ed.wait_for("the press on slot 2", overview_bar(t, "02: drag to move, release to go"))
    ed.move(*overview_slot(1))
    ed.move(*overview_slot(0))
    ed.wait_for("the landing place", overview_bar(t, "Move 02 to 00"))
    ed.release()
    ed.wait_for("level 2 moved to slot 0", overview_bar(t, "00: Third"))
    ed.key("Tab")
    ed.wait_for("the board again", s.all_of(L.command_bar(t), L.level_number(t, 2),
                                            L.cell_shows(t, 4, 5, "c")))


def check_restored(t, ed):
    """After y: Second with its crate is current in slot 2, Kept yard with
    its wall in slot 1, Third in slot 0; every caption says unsaved."""
    ed.wait_for("restored level 2", s.all_of(L.level_number(t, 2), L.cell_shows(t, 4, 5, "c"),
                                             L.status(t, "Restored...")))
    ed.wait_caption("*Ostrel: Second [pw1]")
    time.sleep(0.4)  # a person's pace after a level change
    ed.key("Down")
    ed.wait_for("restored level 1", s.all_of(L.level_number(t, 1),
                                             L.cell_shows(t, 10, 10, "X")))
    ed.wait_caption("*Ostrel: Kept yard")
    time.sleep(0.4)
    ed.key("Down")
    ed.wait_for("restored level 0", L.level_number(t, 0))
    ed.wait_caption("*Ostrel: Third")


@case
def kill_9_then_restore_or_not(t):
    """Edits of two levels and a level moved in the overview, then kill -9:
    the next start shows the file and asks; y brings every change back
    (screen, caption), marked unsaved, and a save writes them, keeping the
    old file as a backup; n in another run leaves the file as it was before
    the edits and removes the journal."""
    ed = start_ours(t)
    edit_three_ways(t, ed)
    wait_for_journal(ed)
    kill_hard(ed)
    expect(file_bytes(ed) == fixture_bytes(t), "the level file changed before any save")

    ed2 = again(t, ed)
    first = our_levels(t)[0]
    # The first screen is the file as it is, nothing unsaved yet.
    ed2.wait_for("the file's level 0 and the question", s.all_of(
        L.level_number(t, 0), restore_prompt(t)))
    ed2.wait_caption("Ostrel: Test yard")
    ed2.key("y")
    check_restored(t, ed2)
    expect(file_bytes(ed2) == fixture_bytes(t), "the level file changed on restore")

    run_command(ed2, SAVE)
    replace_entry(ed2, t, "Enter filename:", "three.lvl", "three.lvl", 255)
    ed2.wait_for("Saved...", L.status(t, "Saved..."))
    ed2.wait_caption("Ostrel: Third")
    saved = levels.parse(ed2.wait_file("three.lvl"))
    names = [lvl["name"] for lvl in saved]
    expect(names == ["Third", "Kept yard", "Second"], "saved levels %s" % names)
    expect(levels.cell(saved[1], 10, 10)[:2] == "XX", "Kept yard's wall was not saved")
    expect(levels.cell(saved[2], 4, 5)[:2] == "cc", "Second's crate was not saved")
    expect(not journals(ed2), "the journal outlived the save: %s" % journals(ed2))
    backups = glob.glob(os.path.join(ed2.home, ".tavrik", "backup", "three.lvl-*"))
    expect(len(backups) == 1, "backups: %s" % backups)
    with open(backups[0], "rb") as f:
        expect(f.read() == fixture_bytes(t), "the backup does not hold the replaced file")
    ed2.key("q")
    expect(ed2.wait_exit() == 0, "q after the save did not end the editor")

    # Again from the fixture; this time the answer is n.
    ed3 = start_ours(t)
    edit_three_ways(t, ed3)
    wait_for_journal(ed3)
    kill_hard(ed3)
    ed4 = again(t, ed3)
    ed4.wait_for("the question", restore_prompt(t))
    ed4.key("n")
    ed4.wait_for("the file's level 0", s.all_of(L.foreground(t, first), L.level_number(t, 0),
                                               L.status(t, "")))
    ed4.wait_caption("Ostrel: Test yard")
    expect(not journals(ed4), "n kept the journal: %s" % journals(ed4))
    expect(file_bytes(ed4) == fixture_bytes(t), "the level file changed")
    ed4.key("q")
    expect(ed4.wait_exit() == 0, "q with nothing unsaved did not end the editor")


@case
def end_signals_write_the_journal_and_ask_nothing(t):
    """SIGTERM, SIGHUP and SIGINT right after a change: the editor ends
    within a second with status 0, asks nothing, leaves the level file as
    it was and the journal on disk; the next start offers it."""
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        ed = start_ours(t)
        ed.click(*slot_centre(400, 1))
        ed.wait_for("wall selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 1))
        ed.click(*cell_centre(3, 3))
        ed.wait_for("wall painted", L.cell_shows(t, 3, 3, "X"))
        # A second change at once: within the second after the first write.
        ed.click(*cell_centre(4, 3))
        ed.wait_for("second wall painted", L.cell_shows(t, 4, 3, "X"))
        if sig == signal.SIGTERM:
            # A stroke still held down is a change made, too.
            ed.press(*cell_centre(5, 3))
            ed.wait_for("held stroke painted", L.cell_shows(t, 5, 3, "X"))
        began = time.monotonic()
        ed.proc.send_signal(sig)
        try:
            status = ed.proc.wait(1.0 * slowdown() + 0.2)
        except subprocess.TimeoutExpired:
            raise CheckFailed("%s: still running after a second" % sig.name)
        took = time.monotonic() - began
        if sig == signal.SIGTERM:
            ed.release()
        expect(status == 0, "%s: status %d" % (sig.name, status))
        expect(len(journals(ed)) == 1, "%s: journals %s" % (sig.name, journals(ed)))
        expect(file_bytes(ed) == fixture_bytes(t), "%s: the level file changed" % sig.name)
        print("    %s ended the editor in %.2f s" % (sig.name, took), flush=True)
        ed.kill()
        if sig == signal.SIGTERM:
            ed2 = again(t, ed)
            ed2.wait_for("the question", restore_prompt(t))
            ed2.key("y")
            ed2.wait_for("the walls back", s.all_of(L.cell_shows(t, 3, 3, "X"),
                                                   L.cell_shows(t, 4, 3, "X"),
                                                   L.cell_shows(t, 5, 3, "X")))
            ed2.wait_caption("*Ostrel: Test yard")


@case
def crash_signals_write_nothing(t):
    """A crash signal (SIGSEGV, SIGABRT) ends the editor without a word to
    the journal: what was on the disk before stays, the change still
    waiting for its second is not written."""
    for sig in (signal.SIGSEGV, signal.SIGABRT):
        ed = start_ours(t)
        ed.click(*slot_centre(400, 1))
        ed.click(*cell_centre(3, 3))
        ed.wait_for("first wall", L.cell_shows(t, 3, 3, "X"))
        wait_for_journal(ed)
        # Written at once (a second after the last write), and the next
        # one within the second after it, which must wait.
        ed.click(*cell_centre(4, 3))
        ed.click(*cell_centre(5, 3))
        ed.wait_for("third wall", L.cell_shows(t, 5, 3, "X"))
        ed.proc.send_signal(sig)
        status = ed.wait_exit()
        expect(status != 0, "%s: status 0" % sig.name)
        ed.kill()
        ed2 = again(t, ed)
        ed2.wait_for("the question", restore_prompt(t))
        ed2.key("y")
        img = ed2.wait_for("the first wall back", s.all_of(L.status(t, "Restored..."),
                                                           L.cell_shows(t, 3, 3, "X")))
        expect(L.cell_shows(t, 5, 3, "X")(img),
               "%s: the change made after the crash's last write was written" % sig.name)
        ed2.kill()


@case
def a_second_editor_on_the_file_keeps_no_journal(t):
    """A second editor on a file that one already has open says "Open
    elsewhere!" (red) and offers nothing; the first keeps its journal."""
    ed = start_ours(t)
    ed.click(*slot_centre(400, 1))
    ed.click(*cell_centre(3, 3))
    ed.wait_for("wall painted", L.cell_shows(t, 3, 3, "X"))
    wait_for_journal(ed)
    other = again(t, ed)
    other.wait_for("File in use", s.all_of(L.status(t, "File in use", red=True),
                                               L.foreground(t, our_levels(t)[0])))
    other.key("q")
    expect(other.wait_exit() == 0, "the second editor did not end on q")
    expect(len(journals(ed)) == 1, "the first editor's journal went: %s" % journals(ed))


RESTORE_CHANGED = "File changed since. Restore? (y/n)"


@case
def a_save_as_a_file_open_elsewhere_keeps_the_journal(t):
    """Editor A saves as b.lvl (y to the replace question) while editor B
    has b.lvl open: A says "File in use" in red and keeps journalling under
    three.lvl's journal, so after kill -9 the next start on three.lvl
    restores the change made after the save."""
    ed = start_ours(t, {"b.lvl": "three.lvl"})
    other = Editor(t, ["-l", "b.lvl"], dirs=(ed.data, ed.home))
    other.wait_for("b.lvl open", s.all_of(L.level_number(t, 0), L.status(t, "")))
    # Side by side: with no window manager the second opens over the first.
    subprocess.run(["xdotool", "windowmove", other.window, "640", "0"], env=other.x.env(),
                   check=True, capture_output=True)
    ed.click(*slot_centre(400, 1))
    ed.wait_for("wall selected", L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 1))
    ed.click(*cell_centre(3, 3))
    ed.wait_for("wall painted", L.cell_shows(t, 3, 3, "X"))
    run_command(ed, SAVE)
    replace_entry(ed, t, "Enter filename:", "three.lvl", "b.lvl", 255)
    ed.wait_for("the replace question", s.text(t.font, 1, 151, "Replace b.lvl? (y/n)",
                                                L.WHITE, L.PROMPT_BOX))
    ed.key("y")
    ed.wait_for("File in use", L.status(t, "File in use", red=True))
    ed.wait_caption("Ostrel: Test yard")
    ed.click(*cell_centre(4, 3))
    ed.wait_for("a wall after the save", L.cell_shows(t, 4, 3, "X"))
    wait_for_journal(ed)
    kill_hard(ed)
    expect(len(journals(ed)) == 1, "journals: %s" % journals(ed))

    again_ed = again(t, ed)
    # The journal was made against b.lvl's version, not three.lvl's.
    again_ed.wait_for("the question", s.text(t.font, 1, 151, RESTORE_CHANGED, L.WHITE,
                                              L.PROMPT_BOX))
    again_ed.key("y")
    again_ed.wait_for("both walls back", s.all_of(L.status(t, "Restored..."),
                                                  L.cell_shows(t, 3, 3, "X"),
                                                  L.cell_shows(t, 4, 3, "X")))
    again_ed.wait_caption("*Ostrel: Test yard")
    again_ed.kill()
    other.kill()


@case
def no_home_no_journal_one_line(t):
    """Without a usable HOME the editor keeps no journal and says so once on
    its standard error stream; it edits as usual."""
    ed = Editor(t, ["-l", "three.lvl"], {"three.lvl": "three.lvl"}, env={"HOME": ""})
    ed.wait_for("level 0", L.level_number(t, 0))
    ed.click(*slot_centre(400, 1))
    ed.click(*cell_centre(3, 3))
    ed.wait_for("wall painted", L.cell_shows(t, 3, 3, "X"))
    ed.key("q")
    ed.wait_for("the quit question", s.text(t.font, 1, 151, "Quit without saving? (y/n)",
                                            L.WHITE, L.PROMPT_BOX))
    ed.key("y")
    expect(ed.wait_exit() == 0, "the editor did not end on y")
    said = [line for line in ed.output().splitlines() if "journal" in line]
    expect(len(said) == 1, "said about the journal: %r" % said)


ROUNDS = 50


class Clicker:
    """Paints cells as fast as a busy person clicks, noting when each click
    was sent, until the editor is killed under it."""

    def __init__(self, ed):
        self.ed = ed
        self.sent = []  # (time the press was sent, time the release was sent)

    def paint(self, x, y):
        began = time.monotonic()
        cx, cy = cell_centre(x, y)
        proc = subprocess.run(["xdotool", "mousemove", "--window", self.ed.window, str(cx), str(cy),
                               "mousedown", "1", "sleep", "0.02", "mouseup", "1"],
                              env=self.ed.x.env(), capture_output=True, text=True)
        self.ed.tools.pointer = None
        if proc.returncode == 0:
            self.sent.append((began, time.monotonic()))
        return proc.returncode == 0


@case
def random_kills_lose_at_most_a_second(t):
    """kill -9 at random moments of a stream of edits, 50 times over: each
    start offers the journal, and what y restores is always a state the
    editor showed (the first k cells of the stream painted, no other), at
    most one second of changes behind the kill."""
    rng = random.Random(18)
    first = our_levels(t)[0]
    # Blank cells, away from the level number and time limit of row 19.
    cells = [(x, y) for y in range(19) for x in range(20)
             if levels.cell(first, x, y)[:2] == "  "]
    rng.shuffle(cells)
    ed = start_ours(t)
    dirs = (ed.data, ed.home)
    kept = []  # the cells every later start must still show painted
    lost = []
    for round_no in range(ROUNDS):
        if round_no > 0:
            ed = Editor(t, ["-l", "three.lvl"], dirs=dirs)
            if journals(ed):
                ed.wait_for("round %d: the question" % round_no, restore_prompt(t))
                ed.key("y")
                ed.wait_for("round %d: restored" % round_no, L.status(t, "Restored..."))
            img = ed.wait_for("round %d: the board" % round_no, L.level_number(t, 0))
            painted = restored_count(t, img, cells, sent, round_no)
            gone = [c for c in kept if L.cell_shows(t, c[0], c[1], "X")(img)]
            expect(not gone, "round %d: cells restored before are gone: %s" % (round_no, gone))
            kept += cells[:painted]
            needed = sum(1 for _, up in sent if up < killed_at - JOURNAL_SECONDS - 0.3)
            expect(painted >= needed,
                   "round %d: %d cells restored, but %d were painted more than a second "
                   "before the kill" % (round_no, painted, needed))
            lost.append(len(sent) - painted)
            cells = cells[painted:]
        ed.click(*slot_centre(400, 1))
        ed.wait_for("round %d: wall selected" % round_no,
                    L.palette(t, 400, "Fg", L.FG_ITEMS, 0, 1))
        clicker = Clicker(ed)
        kill_after = rng.uniform(0.05, 1.6)
        began = time.monotonic()
        for x, y in cells:
            if time.monotonic() - began >= kill_after or not clicker.paint(x, y):
                break
            time.sleep(rng.uniform(0.0, 0.08))
        killed_at = time.monotonic()
        ed.proc.kill()
        ed.proc.wait()
        ed.kill()
        sent = clicker.sent
    print("    cells lost by each kill: %s" % lost, flush=True)


def restored_count(t, img, cells, sent, round_no):
    """How many cells of the last round's stream the board shows painted;
    they must be the first ones, in order, with no gap."""
    shown = [not L.cell_shows(t, x, y, "X")(img) for x, y in cells[:len(sent) + 1]]
    count = shown.index(False) if False in shown else len(shown)
    expect(count <= len(sent), "round %d: more cells painted than were clicked" % round_no)
    expect(not any(shown[count:]),
           "round %d: cells %s painted after a gap at %d: not a state the editor showed"
           % (round_no, [i for i, v in enumerate(shown) if v], count))
    return count
