"""What the editor's window must show, region by region.

The positions and colours are the editor's fixed layout: the board at
x 0-399, y 0-399 with the level digits at (15, 384) and (26, 384) and the
time limit at (177, 383) and (191, 384); the palette columns at x 400 (Fg)
and x 420 (Bg), 20 pixels a slot; the command bar and the status line
along y 400-409; the prompt box over y 150-250 with its entry field at
(1, 195); the message list over y 0-100; the background chooser's panel
over x 0-200, y 0-200. Each function returns a check for the harness to
poll (see screen.py).
"""

import screen as s

GREY = (64, 64, 64)        # palette columns, command bar, the empty background
DARK = (32, 32, 32)        # outlines
LIGHT = (200, 200, 200)    # palette arrows and titles, grey status texts, lists
WHITE = (255, 255, 255)
BAR_TEXT = (250, 250, 250)
STATUS_BOX = (16, 16, 16)
STATUS_RED = (250, 50, 50)
PROMPT_BOX = (55, 55, 55)
FIELD = (100, 55, 55)
LIST_BOX = (100, 100, 100)
LABEL = (224, 224, 224)    # message id labels on the board, alpha 150

FG_ITEMS = [" ", "X", "x", "c", "o", "O", "B"]
FG_LABELS = ["None", "Wall", "TinyWall", "Crate", "Barrel", "HiExplosive", "BEM"]
BG_ITEMS = [" ", "*", "+", "%", "#", "&", "@", "T"]
BG_LABELS = ["None", "Start", "Exit", "Retarder", "Ice", "Flamable", "Hot! ", "Teleport"]

# The artwork of each sprite code, and the alpha it is drawn with (0 opaque).
ART = {"X": ("wall", 0), "x": ("tinywall", 0), "c": ("crate", 0), "o": ("barel", 0),
       "O": ("explosive", 0), "B": ("bem1", 0), "*": ("start", 128), "+": ("exit", 128),
       "%": ("retard", 96), "#": ("ice", 128), "&": ("flamable", 200), "@": ("hot", 200),
       "T": ("teleport", 200)}

BAR_ITEMS = ["Name|", "Pw|", "Timer|", "BgImg|", "Msg|", "GoTo|", "Save|"]
MSG_ITEMS = ["T%d|" % n for n in range(10)]


def bar_item_x(items, n):
    """An x in the middle of item n (1-based) of a bar of these items."""
    left = 2 + 8 * sum(len(i) for i in items[:n - 1])
    return left + 4 * len(items[n - 1])


BAR_Y = 405  # the middle row of the command bar


# ---- command bar and status line ----

def command_bar(t, items=BAR_ITEMS):
    """The bar: its box and outline, the items' texts from x 2, nothing after."""
    line = "".join(items)
    end = 2 + 8 * len(line)
    return s.all_of(
        s.pixel(0, 400, DARK, what="bar outline"),
        s.pixel(200, 409, DARK, what="bar outline"),
        s.text(t.font, 2, 402, line, BAR_TEXT, what="command bar"),
        s.box(end, 401, 349, 408, GREY, what="command bar after its last item"))


def status(t, text="", red=False):
    """The status line with this text (grey, or red), or blank for ""."""
    checks = [s.pixel(350, 400, DARK, what="status outline"),
              s.pixel(439, 409, DARK, what="status outline")]
    end = 351
    if text:
        colour = STATUS_RED if red else LIGHT
        shown = text[:11]  # the rest runs past the window's edge
        checks.append(s.text(t.font, 351, 401, shown, colour, STATUS_BOX,
                             what="status line %r" % text))
        end = 351 + 8 * len(shown)
    if end <= 438:
        checks.append(s.box(end, 401, 438, 408, STATUS_BOX, what="status line after its text"))
    return s.all_of(*checks)


# ---- palettes ----

def slot_art(t, code):
    """The picture a palette slot shows for a code, and its alpha."""
    if code not in ART:
        return None, 0
    name, alpha = ART[code]
    return t.art(name), alpha


def palette(t, x, title, codes, top, sel):
    """A palette column: its buttons, the items from top on, the frame on
    the selected one (when it is in view), the empty slots after them."""
    checks = [
        s.pixel(x, 19, DARK, what="%s top button outline" % title),
        s.pixel(x + 19, 200, DARK, what="%s right edge line" % title),
        s.pixel(x + 10, 0, LIGHT, what="%s up arrow" % title),
        s.pixel(x + 10, 399, LIGHT, what="%s down arrow" % title),
        s.pixel(x, 380, DARK, what="%s bottom button outline" % title),
        s.text(t.font, x + 1, 10, title, LIGHT, what="%s title" % title),
    ]
    for slot in range(18):
        index = top + slot
        y = 20 + 20 * slot
        if index >= len(codes):
            checks.append(s.box(x, y, x + 18, y + 19, GREY, what="%s empty slot %d" % (title, slot)))
            continue
        art, alpha = slot_art(t, codes[index])
        checks.append(slot_check(x, y, art, alpha, index == sel,
                                 "%s slot %d (item %d)" % (title, slot, index)))
    return s.all_of(*checks)


def slot_check(x, y, art, alpha, framed, what):
    """One slot: its picture over the column's grey, and on its left edge
    either the picture itself or the half-white frame over it. The frame's
    corners are left out: the outline's lines meet there."""
    def under(sx, sy):
        if art is None:
            return GREY
        p = art.pixel(sx, sy)
        if p is None or p == s.MAGENTA:
            return GREY
        return s.blend(GREY, p, alpha) if alpha else p

    def check(img):
        for sy in range(1, 19):
            want = under(0, sy)
            if framed:
                want = s.blend(want, WHITE, 128)
            got = img.pixel(x, y + sy)
            if not s.close(got, want, 3 if (alpha or framed) else 0):
                return "%s: left edge (%d, %d) is %s, not %s (%s)" % (
                    what, x, y + sy, got, want, "framed" if framed else "no frame")
        for sy in range(2, 18):
            for sx in range(2, 18):
                want = under(sx, sy)
                got = img.pixel(x + sx, y + sy)
                if not s.close(got, want, 3 if alpha else 0):
                    return "%s: pixel (%d, %d) is %s, not %s" % (what, x + sx, y + sy, got, want)
        return None
    return check


def palettes_at_start(t):
    return s.all_of(palette(t, 400, "Fg", FG_ITEMS, 0, 0), palette(t, 420, "Bg", BG_ITEMS, 0, 0))


# ---- board ----

def digits(t, x, y, value, count):
    """count digits of the strip, the first with its left edge at x."""
    strip = t.art("numbers")
    checks = []
    for n in range(count):
        d = value // 10 ** (count - 1 - n) % 10
        checks.append(s.sprite(x + 11 * n, y, strip.crop(11 * d, 0, 11, 15),
                               what="digit %d of %d" % (d, value)))
    return s.all_of(*checks)


def level_number(t, level):
    """The level label and two digits; the digits lie over the label's
    right part when the label is wide."""
    return s.all_of(s.sprite(1, 384, t.art("level"), what="level label",
                             skip=[(15, 384, 36, 398)]),
                    digits(t, 15, 384, level, 2))


def time_limit(t, seconds):
    return s.all_of(s.sprite(177, 383, t.art("time"), what="time label",
                             skip=[(191, 384, 223, 398)]),
                    digits(t, 191, 384, seconds, 3))


def foreground(t, level):
    """Every opaque foreground element of a level shows in its cell (labels
    and the status row, which lie over parts of cells, left out)."""
    checks = []
    for (x, y), chunk in sorted(level["cells"].items()):
        code = chunk[1]
        if code not in ART or ART[code][1] != 0 or y >= 19:
            continue
        skip = []
        if chunk[5].isdigit():
            skip.append((20 * x + 2, 20 * y + 6, 20 * x + 17, 20 * y + 13))
        checks.append(s.sprite(20 * x, 20 * y, t.art(ART[code][0]),
                               what="%r at cell (%d, %d)" % (code, x, y), skip=skip))
    return s.all_of(*checks)


def cell_shows(t, x, y, code):
    """Cell (x, y) shows the opaque foreground element of this code."""
    return s.sprite(20 * x, 20 * y, t.art(ART[code][0]), what="%r at cell (%d, %d)" % (code, x, y))


def label(t, x, y, text, before):
    """A message id label over cell (x, y): light grey at alpha 150 over
    what the cell showed before, every other pixel unchanged."""
    px, py = 20 * x + 2, 20 * y + 6
    pixels = list(t.font.pixels(text))

    def check(img):
        for dx, dy, on in pixels:
            under = before.pixel(px + dx, py + dy)
            want = s.blend(under, LABEL, 150) if on else under
            got = img.pixel(px + dx, py + dy)
            if not s.close(got, want, 3):
                return "label %r on cell (%d, %d): pixel (%d, %d) is %s, not %s" % (
                    text, x, y, px + dx, py + dy, got, want)
        return None
    return check


# ---- prompt box and text entry ----

CURSOR = (255, 255, 255)   # the entry's cursor bar
SELECTED = (250, 250, 250)  # behind a selected entry text
SELECTED_TEXT = (101, 56, 56)  # the field's colour drawn over it: the library's blend rounds up


def prompt(t, question, entry, maximum, selected=False):
    """The prompt box with its question and the entry field showing the text:
    selected (as the entry opens), drawn inverted, its last characters when
    it is longer than the field; or with the cursor after its last character
    as a bar in the column before the next one, the text scrolled so the
    bar shows. Nothing else is in the field. The box's last row and the
    field's last row are drawn but lie outside the rectangles pushed to the
    window, so they never show."""
    width = min(maximum, 50)
    right = 8 * width + 1  # the field's last column, its right edge
    if selected:
        shown = entry[-width:] if len(entry) > width else entry
    else:
        shown = entry[len(entry) - width:] if len(entry) > width else entry
    end = 2 + 8 * len(shown)  # the first column after the text
    checks = [
        s.box(0, 160, 399, 193, PROMPT_BOX, what="prompt box"),
        s.box(0, 206, 399, 249, PROMPT_BOX, what="prompt box"),
        s.text(t.font, 1, 151, question, WHITE, PROMPT_BOX, what="prompt %r" % question),
        s.box(1, 195, right, 195, FIELD, what="entry field"),
        s.box(1, 204, right, 204, FIELD, what="entry field"),
    ]
    if selected and shown:
        checks.append(s.text(t.font, 2, 196, shown, SELECTED_TEXT, SELECTED,
                             what="selected entry %r" % entry))
    elif shown:
        checks.append(s.text(t.font, 2, 196, shown, BAR_TEXT, FIELD, what="entry %r" % entry,
                             right=end - 2))
    if not selected or not shown:
        checks.append(s.box(end - 1, 196, end - 1, 203, CURSOR, what="cursor after %r" % entry))
    if end <= right:
        checks.append(s.box(end, 196, right, 203, FIELD, what="entry field after the text"))
    if right < 399:
        checks.append(s.box(right + 1, 195, 399, 205, PROMPT_BOX, what="beside the field"))
    return s.all_of(*checks)


def no_prompt(before):
    """The prompt box is gone: the board shows what it showed before it."""
    return s.same(0, 150, 400, 101, before, what="board under the prompt box")


# ---- message list ----

def message_list(t, msgs):
    # The box reaches y 100, but only rows 0-99 are pushed to the window.
    checks = [s.box(0, 99, 399, 99, LIST_BOX, what="message list")]
    for i, m in enumerate(msgs):
        line = "%d:%s" % (i, m)
        checks.append(s.text(t.font, 0, 10 * i, line, LIGHT, LIST_BOX, what="message line %d" % i))
        checks.append(s.box(8 * len(line), 10 * i, 399, 10 * i + 7, LIST_BOX,
                            what="message line %d after its text" % i))
    return s.all_of(*checks)


# ---- background chooser ----

def chooser(t, names, selected, band=9):
    """The chooser's panel with the selected slot on the highlighted line
    band (the middle one, 9, until a click moves the highlight) and the list
    scrolled to match; names[0] is the empty slot 0."""
    # The boxes reach x 200 and y 200, but only 200 by 200 pixels are pushed
    # to the window.
    checks = [s.box(0, 0, 199, 0, DARK, what="chooser panel"),
              s.box(0, 198, 199, 199, DARK, what="chooser panel"),
              s.box(0, 18 + 10 * band, 199, 19 + 10 * band, GREY, what="highlight band"),
              s.text(t.font, 1, 1, "Select BgImage:", WHITE, DARK, what="chooser title")]
    for k in range(19):
        index = selected - band + k
        y = 10 + 10 * k
        # The band (y 100-110 on line 9) holds its line and the top row of
        # the next one.
        back = GREY if k == band else None if k == band + 1 else DARK
        name = names[index] if 0 <= index < len(names) else ""
        shown = name[:24]
        if shown:
            checks.append(s.text(t.font, 1, y, shown, LIGHT, back, what="chooser line %d" % k))
        top = y + 1 if k == band + 1 else y
        checks.append(s.box(1 + 8 * len(shown), top, 199, y + 7, back or DARK,
                            what="chooser line %d after its text" % k))
    return s.all_of(*checks)
