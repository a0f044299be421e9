"""The harness: one X server for the run, and the editor in a real window.

Each case starts the built editor afresh inside its own copy of the data
directory, with HOME pointed at an empty folder so that no real per-user
settings are read, finds its window and talks to it as a person does:
xdotool moves the pointer, holds buttons for about a tenth of a second and
presses keys through the X server's test extension, and a small Xlib tool
sends the window manager's close request. Checks look at screenshots taken
with ImageMagick's import and never trust a fixed pause: every wait polls
the screen, the caption, the process or a file until what it waits for is
there, with time-outs generous enough for a loaded two-core machine.

OSTREL_E2E_WRAPPER, when set, is put in front of the editor's command line
(for example "valgrind --error-exitcode=9 -q"); the time-outs then grow by
OSTREL_E2E_SLOWDOWN (8 unless set), since such a wrapper slows everything.
"""

import os
import shlex
import shutil
import subprocess
import tempfile
import time

import screen

HOLD_SECONDS = 0.1  # how long a person holds a mouse button for a click
KEY_HOLD_SECONDS = 0.08
KEY_GAP_SECONDS = 0.03
PARKED = (1100, 950)  # a pointer position outside the editor's window, even at scale 2
POLL_SECONDS = 0.05


class CheckFailed(Exception):
    """A case saw something else than it expected."""


def slowdown():
    """How much longer every time-out is in this run."""
    if os.environ.get("OSTREL_E2E_SLOWDOWN"):
        return float(os.environ["OSTREL_E2E_SLOWDOWN"])
    return 8.0 if os.environ.get("OSTREL_E2E_WRAPPER") else 1.0


def wrapper():
    return shlex.split(os.environ.get("OSTREL_E2E_WRAPPER", ""))


class XServer:
    """An Xvfb of its own: a 24-bit screen (1280 x 1024 unless told) on a
    display number it picks."""

    def __init__(self, workdir, size="1280x1024"):
        read_end, write_end = os.pipe()
        self.log = open(os.path.join(workdir, "xvfb-%s.log" % size), "w")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=self.log, stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30 * slowdown()
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("Xvfb did not start (see %s)" % self.log.name)
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb closed its display pipe (see %s)" % self.log.name)
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def env(self):
        """The environment for a client of this server."""
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        # ctest may hand the dummy driver down; the editor must use the window.
        env.pop("SDL_VIDEODRIVER", None)
        env["SDL_AUDIODRIVER"] = "dummy"
        # Whatever draws over the board unmarked stops the editor at the next redraw.
        env["OSTREL_BOARD_CHECKS"] = "1"
        return env

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


class Tools:
    """What every case needs: the server, the binaries and the folders."""

    def __init__(self, xserver, ostrel, closewin, data_dir, fixtures, font, workdir,
                 failread=None):
        self.x = xserver
        self.ostrel = ostrel
        self.failread = failread  # the read-error shim for LD_PRELOAD, if built
        self.closewin = closewin
        self.data_dir = data_dir
        self.fixtures = fixtures
        self.font = font
        self.workdir = workdir
        self.runs = 0
        self.editors_started = 0
        self.art_cache = {}
        self.started = []  # the editors of the case that runs now
        self.pointer = None  # where the server's pointer is, when known

    def art(self, name):
        """An image of the shipped artwork, e.g. art("wall")."""
        if name not in self.art_cache:
            self.art_cache[name] = screen.read_bmp(
                os.path.join(self.data_dir, "img", name + ".bmp"))
        return self.art_cache[name]

    def new_dirs(self):
        """A fresh copy of the data directory and an empty home folder."""
        self.runs += 1
        base = os.path.join(self.workdir, "run%03d" % self.runs)
        data = os.path.join(base, "data")
        shutil.copytree(self.data_dir, data)
        home = os.path.join(base, "home")
        os.makedirs(home)
        return data, home

    def run_plain(self, args, timeout=30):
        """Runs the editor to its end without looking for a window; returns
        (status, stdout, stderr)."""
        data, home = self.new_dirs()
        env = self.x.env()
        env["HOME"] = home
        proc = subprocess.run(wrapper() + [self.ostrel] + args, cwd=data, env=env,
                              capture_output=True, text=True,
                              timeout=timeout * slowdown())
        return proc.returncode, proc.stdout, proc.stderr


class Editor:
    """One running editor and its window.

    Keeps the screenshots it took, labelled, so that a failing case can
    leave them behind."""

    def __init__(self, tools, args=(), files=None, env=None, dirs=None):
        """Starts the editor with the arguments in a new data copy; files maps
        names inside the data copy to the fixtures (or texts) put there first;
        env adds variables to the editor's environment. dirs, an earlier
        editor's (data, home), starts it there instead, as the same user
        starting the editor again."""
        self.tools = tools
        self.x = tools.x
        self.data, self.home = dirs if dirs else tools.new_dirs()
        for name, source in (files or {}).items():
            target = os.path.join(self.data, name)
            if isinstance(source, bytes):
                with open(target, "wb") as f:
                    f.write(source)
            else:
                shutil.copyfile(os.path.join(tools.fixtures, source), target)
        extra = env or {}
        env = self.x.env()
        env["HOME"] = self.home
        env.update(extra)
        self.park_pointer()
        tools.editors_started += 1
        self.out = open(os.path.join(os.path.dirname(self.data),
                                     "editor%d.out" % tools.editors_started), "w+")
        self.proc = subprocess.Popen(wrapper() + [tools.ostrel] + list(args), cwd=self.data,
                                     env=env, stdout=self.out, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL)
        self.output_text = ""
        self.shots = []
        self.pointer = None
        tools.started.append(self)
        self.window = None
        self.window = self.find_window()

    # ---- processes and the window ----

    def xdo(self, *args, check=True, stdin=None):
        """Runs xdotool on this server; returns its output."""
        proc = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.x.env(),
                              input=stdin, capture_output=True, text=True,
                              timeout=30 * slowdown())
        if check and proc.returncode != 0:
            raise CheckFailed("xdotool %s failed: %s" % (" ".join(map(str, args)),
                                                          proc.stderr.strip()))
        return proc.stdout

    def find_window(self, timeout=30):
        """Waits until the editor's window is on the screen; returns its id."""
        deadline = time.monotonic() + timeout * slowdown()
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise CheckFailed("the editor ended (status %d) before its window showed:\n%s"
                                  % (self.proc.returncode, self.output()))
            ids = self.xdo("search", "--onlyvisible", "--name", "^\\*?Ostrel",
                           check=False).split()
            # Another editor of the case may have its window open too (a
            # window of one that ended may come back as this one's id).
            others = {ed.window for ed in self.tools.started
                      if ed is not self and ed.running()}
            ids = [i for i in ids if i not in others]
            if ids:
                return ids[0]
            time.sleep(POLL_SECONDS)
        raise CheckFailed("no window named Ostrel within %d s" % timeout)

    def output(self):
        """What the editor wrote on its standard output and error streams."""
        self.out.flush()
        self.out.seek(0)
        return self.out.read()

    def caption(self):
        return self.xdo("getwindowname", self.window).rstrip("\n")

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=30):
        """Waits for the editor to end; returns its exit status."""
        try:
            return self.proc.wait(timeout * slowdown())
        except subprocess.TimeoutExpired:
            raise CheckFailed("the editor did not end within %d s" % timeout)

    def kill(self):
        """Ends the editor if it still runs and keeps what it wrote. It is
        asked first (the library turns SIGTERM into a close request; a second
        one passes the unsaved-changes question), so that a memory checker
        in front of it gets to write its summary; only then is it killed."""
        for seconds in (1, 5):  # the first may only bring up the question
            if self.proc.poll() is None:
                self.proc.terminate()
                try:
                    self.proc.wait(seconds * slowdown())
                except subprocess.TimeoutExpired:
                    pass
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        # The server may take a moment to drop the window of a client that
        # ended, and the next editor's window gets the same id: wait, so
        # that the next search cannot find this one.
        deadline = time.monotonic() + 10 * slowdown()
        while self.window and time.monotonic() < deadline:
            ids = self.xdo("search", "--name", "^\\*?Ostrel", check=False).split()
            if self.window not in ids:
                break
            time.sleep(POLL_SECONDS)
        if not self.out.closed:
            self.output_text = self.output()
            self.out.close()

    # ---- input, as a person gives it ----

    def park_pointer(self):
        """Puts the pointer outside where the window will open; the last case
        may have left it inside. A window that opens under the pointer takes
        its position from the crossing, and the library then drops a first
        motion to that same spot, so a click there would find no position."""
        if self.tools.pointer != PARKED:
            self.xdo("mousemove", "--sync", *PARKED)
            self.tools.pointer = PARKED
        self.pointer = None

    def move(self, x, y):
        """Moves the pointer to (x, y) of the window (which lies at the
        screen's top-left corner). A move to where the pointer already is
        does nothing (xdotool's --sync would wait for a motion that never
        comes)."""
        if self.tools.pointer == (x, y):
            return
        self.xdo("mousemove", "--window", self.window, "--sync", x, y)
        self.pointer = self.tools.pointer = (x, y)

    def click(self, x, y, button=1):
        """Moves there, presses the button, holds it a moment, releases it."""
        self.move(x, y)
        self.xdo("mousedown", button)
        time.sleep(HOLD_SECONDS)
        self.xdo("mouseup", button)

    def press(self, x, y, button=1):
        """Moves there and presses the button, leaving it held."""
        self.move(x, y)
        self.xdo("mousedown", button)

    def release(self, button=1):
        self.xdo("mouseup", button)

    def key(self, *names):
        """Taps keys one after the other, each held for a moment as a person
        holds it (xdotool names: q, Return, Escape, BackSpace, Up, ctrl+z
        ...). A tap whose press and release the editor takes in one go
        would lose what the key held means (Escape's cancel, an arrow).
        Without a window manager keys go to the window under the pointer,
        so the pointer is brought into the window first when it is not
        there yet."""
        if self.pointer is None:
            self.move(430, 405)  # over the palettes' dead strip: changes nothing
        for name in names:
            self.xdo("keydown", name)
            time.sleep(KEY_HOLD_SECONDS)
            self.xdo("keyup", name)
            # A release and a press of the same key within 2 ms look
            # like the keyboard's auto-repeat to the library, which drops
            # both: a person leaves a gap between two taps.
            time.sleep(KEY_GAP_SECONDS)

    def key_down(self, name):
        if self.pointer is None:
            self.move(430, 405)
        self.xdo("keydown", name)

    def key_up(self, name):
        self.xdo("keyup", name)

    def type(self, text):
        """Types a text at a person's pace."""
        if self.pointer is None:
            self.move(430, 405)
        # From standard input, so that a text such as "-5" is no option.
        self.xdo("type", "--delay", 60, "--file", "-", stdin=text)

    def close_window(self):
        """Asks the window to close, as the close button of a frame does."""
        subprocess.run([self.tools.closewin, self.window], env=self.x.env(), check=True,
                       timeout=30 * slowdown())

    # ---- looking ----

    def screenshot(self, label):
        """A screenshot of the window, kept under the label."""
        proc = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"], env=self.x.env(),
                              capture_output=True, timeout=30 * slowdown())
        if proc.returncode != 0:
            raise CheckFailed("import failed: %s" % proc.stderr.decode(errors="replace"))
        img = screen.parse_ppm(proc.stdout)
        if self.shots and self.shots[-1][0] == label:
            self.shots[-1] = (label, img)
        else:
            self.shots.append((label, img))
        return img

    def wait_for(self, label, check, timeout=30):
        """Polls screenshots until the check passes; returns the picture."""
        began = time.monotonic()
        deadline = began + timeout * slowdown()
        while True:
            if self.proc.poll() is not None:
                raise CheckFailed("waiting for %s: the editor ended with status %d:\n%s"
                                  % (label, self.proc.returncode, self.output()))
            img = self.screenshot(label)
            why = check(img)
            if not why:
                took = time.monotonic() - began
                if took > 5 * slowdown():
                    print("    (%s took %.1f s)" % (label, took), flush=True)
                return img
            if time.monotonic() > deadline:
                raise CheckFailed("no %s within %d s: %s" % (label, timeout, why))
            time.sleep(POLL_SECONDS)

    def wait_caption(self, want, timeout=30):
        deadline = time.monotonic() + timeout * slowdown()
        while True:
            got = self.caption()
            if got == want:
                return
            if time.monotonic() > deadline:
                raise CheckFailed("caption is %r, not %r" % (got, want))
            time.sleep(POLL_SECONDS)

    def wait_file(self, name, timeout=30):
        """Waits until a file of the data copy exists and has stopped
        growing; returns its bytes."""
        path = os.path.join(self.data, name)
        deadline = time.monotonic() + timeout * slowdown()
        last = None
        while True:
            if os.path.exists(path):
                with open(path, "rb") as f:
                    now = f.read()
                if now == last:
                    return now
                last = now
            elif time.monotonic() > deadline:
                raise CheckFailed("no file %s within %d s" % (name, timeout))
            time.sleep(POLL_SECONDS * 4)

    def keep_shots(self, folder):
        """Writes the screenshots taken so far as numbered PNG files."""
        os.makedirs(folder, exist_ok=True)
        for n, (label, img) in enumerate(self.shots):
            safe = "".join(c if c.isalnum() else "-" for c in label)[:60]
            screen.write_png(os.path.join(folder, "%02d-%s.png" % (n, safe)), img)
