"""Pictures for the end-to-end tests: screenshots, the artwork, the font.

A screenshot arrives as a PPM from ImageMagick's import and is kept as raw
RGB bytes; failing cases write theirs out as PNG. The artwork (BMP files
under data/img) and the 8 by 8 font of the graphics library are read here
too, so that a check can say exactly what a region must look like instead
of only that it changed.

Every check is a function that takes an Image and returns None when the
picture is right, or a short text that says what is wrong; the harness
polls screenshots until a check passes or its time runs out.
"""

import re
import struct
import zlib


class Image:
    """An RGB picture: width, height and 3 bytes a pixel, rows top down."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb

    def pixel(self, x, y):
        """The (r, g, b) at (x, y); None outside the picture."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, w, h):
        """The rectangle as its own Image (the part inside the picture)."""
        x1, y1 = min(x + w, self.width), min(y + h, self.height)
        x, y = max(x, 0), max(y, 0)
        rows = [self.rgb[3 * (r * self.width + x):3 * (r * self.width + x1)]
                for r in range(y, y1)]
        return Image(max(x1 - x, 0), max(y1 - y, 0), b"".join(rows))


def parse_ppm(data):
    """Decodes a binary PPM (P6, maxval 255) as import writes it."""
    m = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not m:
        raise ValueError("not a binary PPM")
    width, height, maxval = (int(g) for g in m.groups())
    if maxval != 255:
        raise ValueError("PPM with maxval %d" % maxval)
    body = data[m.end():m.end() + 3 * width * height]
    if len(body) != 3 * width * height:
        raise ValueError("PPM cut short")
    return Image(width, height, body)


def write_png(path, image):
    """Writes an Image as an 8-bit RGB PNG. The bytes depend on the pixels
    alone (no time stamp), so the same picture gives the same file."""
    raw = b"".join(b"\0" + image.rgb[3 * image.width * y:3 * image.width * (y + 1)]
                   for y in range(image.height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_bmp(path):
    """Reads an uncompressed BMP of 8, 24 or 32 bits a pixel as an Image."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError("%s: not a BMP" % path)
    offset, = struct.unpack_from("<I", data, 10)
    header_size, width, height, planes, bits, compression = struct.unpack_from(
        "<IiiHHI", data, 14)
    if compression not in (0, 3) or bits not in (8, 24, 32):
        raise ValueError("%s: %d-bit BMP with compression %d" % (path, bits, compression))
    top_down = height < 0
    height = abs(height)
    palette = []
    if bits == 8:
        colours, = struct.unpack_from("<I", data, 46)
        colours = colours or 256
        base = 14 + header_size
        palette = [tuple(data[base + 4 * i + 2 - c] for c in range(3)) for i in range(colours)]
    stride = (width * bits // 8 + 3) & ~3
    out = bytearray()
    for row in range(height):
        src = row if top_down else height - 1 - row
        line = data[offset + src * stride:offset + src * stride + stride]
        for x in range(width):
            if bits == 8:
                out += bytes(palette[line[x]])
            else:
                step = bits // 8
                b, g, r = line[x * step:x * step + 3]
                out += bytes((r, g, b))
    return Image(width, height, bytes(out))


MAGENTA = (255, 0, 255)


def load_font(header_path):
    """The graphics library's built-in 8 by 8 font, from its installed
    header: 256 glyphs of 8 rows, the high bit the leftmost pixel."""
    with open(header_path, encoding="latin-1") as f:
        text = f.read()
    body = text[text.index("{"):text.index("};")]
    body = re.sub(r"/\*.*?\*/", "", body, flags=re.S)
    values = [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]{2}", body)]
    if len(values) != 8 * 256:
        raise ValueError("%s: %d font bytes" % (header_path, len(values)))
    return values


class Font:
    """Knows where the pixels of a text drawn at (x, y) fall."""

    def __init__(self, header_path):
        self.bits = load_font(header_path)

    def pixels(self, text):
        """(dx, dy, on) for every pixel of the text's 8·n by 8 cells."""
        for n, ch in enumerate(text.encode("latin-1")):
            for row in range(8):
                byte = self.bits[8 * ch + row]
                for col in range(8):
                    yield 8 * n + col, row, bool(byte & (0x80 >> col))


def close(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def blend(under, over, alpha):
    """The graphics library's blend of a colour drawn with alpha over
    another (its own rounding may differ by a step or two)."""
    return tuple(u + ((o - u) * alpha >> 8) for u, o in zip(under, over))


# ---- Checks: each returns None when the picture is right, else a reason ----


def all_of(*checks):
    """Passes when every check passes; the reason is the first failure's."""
    def check(img):
        for c in checks:
            why = c(img)
            if why:
                return why
        return None
    return check


def box(x0, y0, x1, y1, colour, tolerance=0, what="box"):
    """Every pixel from (x0, y0) to (x1, y1), corners inclusive, has the colour."""
    def check(img):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                p = img.pixel(x, y)
                if p is None or not close(p, colour, tolerance):
                    return "%s: pixel (%d, %d) is %s, not %s" % (what, x, y, p, colour)
        return None
    return check


def pixel(x, y, colour, tolerance=0, what="pixel"):
    return box(x, y, x, y, colour, tolerance, what)


def text(font, x, y, s, colour, background=None, what=None, right=None):
    """The text drawn at (x, y) in the built-in font: every pixel of a glyph
    has the colour; every other pixel of its cells differs from it (or has
    the background colour, when one is given). Columns past right (the edge
    of what the window was given) are not looked at."""
    what = what or "text %r at (%d, %d)" % (s, x, y)
    pixels = list(font.pixels(s))

    def check(img):
        for dx, dy, on in pixels:
            p = img.pixel(x + dx, y + dy)
            if p is None or (right is not None and x + dx > right):
                continue  # cut off at the window's edge
            if on and p != colour:
                return "%s: glyph pixel (%d, %d) is %s, not %s" % (what, x + dx, y + dy, p, colour)
            if not on and (p == colour or (background and p != background)):
                return "%s: pixel (%d, %d) between glyphs is %s" % (what, x + dx, y + dy, p)
        return None
    return check


def no_colour(x0, y0, x1, y1, colour, what="region"):
    """No pixel of the region has the colour (no text drawn in it)."""
    def check(img):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if img.pixel(x, y) == colour:
                    return "%s: pixel (%d, %d) has %s" % (what, x, y, colour)
        return None
    return check


def sprite(x, y, art, what="sprite", skip=()):
    """The opaque picture drawn with its top-left corner at (x, y): each of
    its pixels but the magenta (transparent) ones shows unchanged. Pixels
    inside a rectangle (x0, y0, x1, y1) of skip, or outside the window, are
    not looked at."""
    def check(img):
        for sy in range(art.height):
            for sx in range(art.width):
                a = art.pixel(sx, sy)
                if a == MAGENTA:
                    continue
                px, py = x + sx, y + sy
                if any(x0 <= px <= x1 and y0 <= py <= y1 for x0, y0, x1, y1 in skip):
                    continue
                p = img.pixel(px, py)
                if p is not None and p != a:
                    return "%s at (%d, %d): pixel (%d, %d) is %s, not %s" % (
                        what, x, y, px, py, p, a)
        return None
    return check


def same(x, y, w, h, ref, what="region"):
    """The rectangle shows exactly what it showed in the picture ref."""
    want = ref.crop(x, y, w, h).rgb

    def check(img):
        if img.crop(x, y, w, h).rgb != want:
            return "%s (%d, %d, %dx%d) differs from before" % (what, x, y, w, h)
        return None
    return check


def changed(x, y, w, h, ref, what="region"):
    """The rectangle shows something else than in the picture ref."""
    want = ref.crop(x, y, w, h).rgb

    def check(img):
        if img.crop(x, y, w, h).rgb == want:
            return "%s (%d, %d, %dx%d) has not changed" % (what, x, y, w, h)
        return None
    return check
