#!/usr/bin/env python3
"""Every command the README shows works, in the order a newcomer runs them.

The commands are read from the README itself: each line of an indented code
block, and each inline code span that starts like a command. Every one of
them must have an entry in COMMANDS below, which says how it is exercised:
run here, in a copy of the tree as a fresh clone has it, or by a named test
or the test command. A command the README gains without an entry, or an
entry whose command the README lost, fails the test, so the table and the
README stay one.

Usage: readme_test.py <repo-top> <build-folder-of-this-run>
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# How each README command is exercised:
#   ("here", order)   run by this test, in the copy, in that order
#   ("test", NAME)    run by the ctest test NAME, which must exist
#   ("suite", WORD)   run by tools/test.sh, whose text must hold WORD
#   ("form", None)    a synopsis or a mention of a command run elsewhere here
COMMANDS = {
    "./tools/run.sh": ("here", 1),
    "./tools/run.sh -l my.lvl": ("here", 2),
    "(cd build && ctest -R e2e --output-on-failure)": ("here", 3),
    "ctest -R e2e -N -V": ("here", 4),
    "./tools/test.sh": ("suite", "ctest --output-on-failure"),  # CI's .ci/run runs the test command
    "./tools/fuzz.sh 300": ("suite", "tools/fuzz.sh"),  # run there for 5 s a target
    "./tools/format.sh": ("suite", "tools/format.sh"),  # run there with --check
    "./tools/memcheck.sh": ("here", 5),
    'OSTREL_E2E_WRAPPER="valgrind --error-exitcode=9 -q" ctest -R e2e': ("here", 6),
    "./tools/package.sh --install": ("test", "package"),
    "./tools/package.sh": ("test", "package"),
    "./tools/package.sh --remove": ("test", "package"),
    "cmake --install": ("form", None),
    "cmake -S . -B build-install -DOSTREL_SYSTEM_INSTALL=ON -DCMAKE_INSTALL_PREFIX=/usr/local": ("here", 7),
    "cmake --build build-install --target ostrel": ("here", 8),
    "cmake --install build-install": ("here", 9),
    "sudo cmake --install build-install": ("here", 10),
    "build/tools/mklevels data/tavrik.lvl": ("here", 12),
    "build/tools/artgen data": ("here", 13),
    "build/tools/keytable --write README.md dist/ostrel.6": ("here", 13.5),
    "(cd build && OSTREL_UPDATE_GOLDEN=1 ./tests/screen_tests --gtest_filter=Golden.*)": ("here", 14),
    "OSTREL_SHOTS=<dir>": ("here", 15),
    "ostrel --check FILE": ("form", None),
    "ostrel --version": ("test", "script.cli"),
    "ostrel --render FILE -o OUT.png [--level N] [--shades none|transparent|solid] [--scale N]": ("form", None),
    "./tools/run.sh --scale 2": ("here", 2.5),
    "ostrel --scale 2": ("test", "package"),  # the installed editor, on the path
    "cd data && ../build/ostrel --check tavrik.lvl": ("here", 16),
    "cd data && ../build/ostrel --render tavrik.lvl -o /tmp/levels.png": ("here", 17),
    "bench/render_bench.sh": ("here", 18),
    "ostrel --export-tmx DIR [-l FILE]": ("form", None),
    "ostrel --import-tmx DIR -o FILE": ("form", None),
    "ostrel --export-json [-l FILE] [-o OUT]": ("form", None),
    "ostrel --import-json IN -o FILE": ("form", None),
    "cd data && ../build/ostrel --export-tmx ../maps -l tavrik.lvl": ("here", 17.1),
    "tiled maps/level-01.tmx": ("form", None),  # Tiled's window; its tools run in TiledTools.*
    "cd data && ../build/ostrel --import-tmx ../maps -o ../edited.lvl": ("here", 17.2),
    "cd data && ../build/ostrel --check ../edited.lvl": ("here", 17.3),
    "cd data && ../build/ostrel --export-json -l tavrik.lvl -o ../levels.json": ("here", 17.4),
    "cd data && ../build/ostrel --import-json ../levels.json -o ../from-json.lvl": ("here", 17.5),
    "bench/interchange_bench.sh": ("here", 18.5),
    "man -l dist/ostrel.6": ("here", 19),
    "./tools/bench.sh": ("here", 20),
    "bench/firstscreen_bench.sh": ("form", None),  # tools/bench.sh runs it, above
    "LD_DEBUG=statistics": ("form", None),  # bench/render_bench.sh sets it, above
    "IDLE_SECONDS=5 ./tools/bench.sh": ("form", None),  # the same script, run above
    "IDLE_SCALES=1": ("form", None),  # a setting of the same script, run above
}

# An inline code span is a command when it starts like one.
COMMAND_START = re.compile(r"^(\./tools/|\(cd |cd |build/|bench/|cmake |ctest |man |sudo |"
                           r"ostrel |[A-Z][A-Z0-9_]*=)")


def readme_commands(path):
    """The README's commands, in the order they appear."""
    found = []
    lines = open(path, encoding="utf-8").read().split("\n")
    in_block = False
    for i, line in enumerate(lines):
        if line.startswith("    ") and line.strip() and (in_block or i == 0 or not lines[i - 1].strip()):
            in_block = True
            found.append(line.strip())
            continue
        in_block = in_block and line.startswith("    ")
        if line.startswith("|"):
            continue  # the tables hold keys and tags, not commands
        for span in re.findall(r"`([^`]+)`", line):
            # A word alone is a path (build/e2e/shots/CASE/), unless it is
            # a script or a setting.
            alone = " " not in span and not span.endswith(".sh") and "=" not in span
            if COMMAND_START.match(span) and not alone:
                found.append(span)
    # A span broken across two lines is not caught above; none should be.
    return found


class Failure(Exception):
    pass


def run(cmd, cwd, env=None, timeout=1800, ok=(0,)):
    """Runs a shell command line as the README gives it; returns its output."""
    p = subprocess.run(["bash", "-c", cmd], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    out = p.stdout.decode(errors="replace")
    if p.returncode not in ok:
        raise Failure("'%s' ended with status %d:\n%s" % (cmd, p.returncode, out[-3000:]))
    return out


def copy_tree(top, to):
    """The tree as a fresh clone has it: the files git keeps, and new ones."""
    listed = subprocess.run(["git", "-C", top, "ls-files", "-co", "--exclude-standard", "-z"],
                            stdout=subprocess.PIPE, check=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        src = os.path.join(top, name)
        if not os.path.isfile(src):
            continue  # removed in the work tree, not yet in git
        dst = os.path.join(to, name)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copy2(src, dst)


class Display:
    """An X server of our own for the commands that open the editor's window,
    with a screen that holds the window at scale 2 (a larger scale than fits
    gives way to a smaller one)."""

    def __init__(self, work):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = os.read(r, 64).decode().strip()
        os.close(r)
        self.name = ":" + number

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)


def window_name(display, pid, wait_s):
    """The caption and size ("WxH") of the window of the editor with process
    id pid once it is open, or None. Only its own window counts: another
    test's editor must never be taken for it."""
    env = dict(os.environ, DISPLAY=display)
    end = time.monotonic() + wait_s
    while time.monotonic() < end:
        p = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", "^Ostrel"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ids = p.stdout.split()
        if ids:
            name = subprocess.run(["xdotool", "getwindowname", ids[0]], env=env,
                                  stdout=subprocess.PIPE).stdout.decode().strip()
            geometry = subprocess.run(["xdotool", "getwindowgeometry", ids[0]], env=env,
                                      stdout=subprocess.PIPE).stdout.decode()
            size = re.search(r"Geometry: (\d+x\d+)", geometry)
            return name, size.group(1) if size else ""
        time.sleep(0.2)
    return None


def window_gone(display, pid, wait_s=10):
    """Waits until the window of the editor with process id pid is gone: the
    server may take a moment to drop the window of a client that ended."""
    env = dict(os.environ, DISPLAY=display)
    end = time.monotonic() + wait_s
    while time.monotonic() < end:
        p = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", "^Ostrel"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if not p.stdout.split():
            return
        time.sleep(0.1)


def start_editor(cmd, cwd, env, display, expect_caption, expect_size="440x410"):
    """Runs a command that ends in the editor, checks its window, and ends it
    as the library's own signal handler would turn it into a quit request."""
    env = dict(env, DISPLAY=display)
    env.pop("SDL_VIDEODRIVER", None)
    p = subprocess.Popen(["bash", "-c", cmd], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        # Only the editor's own window counts: wait until the command has
        # become the editor (run.sh ends in exec), then for its window.
        deadline = time.monotonic() + 900
        while p.poll() is None and time.monotonic() < deadline:
            try:
                if os.path.basename(os.readlink("/proc/%d/exe" % p.pid)) == "ostrel":
                    break
            except OSError:
                pass
            time.sleep(0.2)
        if p.poll() is not None:
            out = p.communicate()[0].decode(errors="replace")
            raise Failure("'%s' ended with status %d before its window:\n%s"
                          % (cmd, p.returncode, out[-3000:]))
        found = window_name(display, p.pid, max(1, deadline - time.monotonic()))
        if found is None:
            raise Failure("'%s' opened no editor window" % cmd)
        name, size = found
        if not name.startswith(expect_caption):
            raise Failure("'%s' shows '%s', not '%s'" % (cmd, name, expect_caption))
        if size != expect_size:
            raise Failure("'%s' opened a window of %s, not %s" % (cmd, size, expect_size))
        p.send_signal(signal.SIGTERM)  # run.sh has become the editor (exec)
        out = p.communicate(timeout=60)[0].decode(errors="replace")
        if p.returncode != 0:
            raise Failure("'%s' ended with status %d:\n%s" % (cmd, p.returncode, out[-3000:]))
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        window_gone(display, p.pid)


def same_files(a, b, what):
    for root, _, files in os.walk(a):
        for f in files:
            x = os.path.join(root, f)
            y = os.path.join(b, os.path.relpath(x, a))
            if open(x, "rb").read() != open(y, "rb").read():
                raise Failure("%s changed %s" % (what, os.path.relpath(x, a)))


def first_level_name(path):
    for line in open(path, encoding="latin-1"):
        if line.startswith("name="):
            return line[5:].rstrip("\n")
    return ""


def exercise(tree, top, work, display):
    """Runs the 'here' commands in their order; each step checks its result."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    # Never the real HOME: the editor keeps journals and locks under it.
    env["HOME"] = os.path.join(work, "home")
    env.setdefault("OSTREL_JOBS", "2")
    os.makedirs(env["HOME"], exist_ok=True)
    data = os.path.join(tree, "data")
    steps = sorted((order, cmd) for cmd, (how, order) in COMMANDS.items() if how == "here")
    # The benchmarks build a tree of their own and take the longest: they
    # run beside the other commands, in a copy of their own, which the
    # commands that write data/ cannot disturb.
    beside = {}
    bench_tree = os.path.join(work, "bench-tree")
    copy_tree(top, bench_tree)
    bench = threading.Thread(target=exercise_beside, args=(
        BENCH_COMMAND, bench_tree, top, work, display, env, beside))
    bench.start()
    try:
        for _, cmd in steps:
            if cmd == BENCH_COMMAND:
                continue
            began = time.monotonic()
            print("== " + cmd, flush=True)
            try:
                exercise_one(cmd, tree, top, work, display, env, data)
            finally:
                print("   %.1f s" % (time.monotonic() - began), flush=True)
    finally:
        bench.join()
    print("== %s (beside the others)\n   %.1f s" % (BENCH_COMMAND, beside.get("took", 0)),
          flush=True)
    if "failure" in beside:
        raise beside["failure"]


BENCH_COMMAND = "./tools/bench.sh"


def exercise_beside(cmd, tree, top, work, display, env, result):
    """exercise_one on a thread of its own: its failure, and how long it took,
    go into result."""
    began = time.monotonic()
    try:
        exercise_one(cmd, tree, top, work, display, env, os.path.join(tree, "data"))
    except Failure as e:
        result["failure"] = e
    except Exception as e:  # a fault of the step itself still fails the test
        result["failure"] = Failure("'%s': %r" % (cmd, e))
    result["took"] = time.monotonic() - began


def exercise_one(cmd, tree, top, work, display, env, data):
    """Runs one 'here' command and checks its result."""
    if cmd == "./tools/run.sh":
        start_editor(cmd, tree, env, display, "Ostrel: " + first_level_name(os.path.join(data, "tavrik.lvl")))
    elif cmd == "./tools/run.sh -l my.lvl":
        # A level file of the user's own, in data/ as the README says.
        text = open(os.path.join(data, "tavrik.lvl"), encoding="latin-1").read()
        text = text.replace("name=" + first_level_name(os.path.join(data, "tavrik.lvl")),
                            "name=Mine", 1)
        open(os.path.join(data, "my.lvl"), "w", encoding="latin-1").write(text)
        start_editor(cmd, tree, env, display, "Ostrel: Mine")
        os.remove(os.path.join(data, "my.lvl"))
    elif cmd == "./tools/run.sh --scale 2":
        start_editor(cmd, tree, env, display, "Ostrel: ", "880x820")
    elif cmd.startswith("(cd build && ctest -R e2e"):
        # The whole session is the suite's own e2e test; here one case shows
        # that the command builds what the session needs and runs it.
        out = run(cmd, tree, dict(env, OSTREL_E2E_ONLY="help_and_version"))
        if "100% tests passed" not in out:
            raise Failure("'%s' ran no case:\n%s" % (cmd, out[-3000:]))
    elif cmd.startswith("ctest -R e2e -N"):
        out = run(cmd, os.path.join(tree, "build"), env)
        if "--closewin" not in out:
            raise Failure("'%s' shows no options of e2e/run.py" % cmd)
    elif cmd == "./tools/memcheck.sh" or cmd.startswith("OSTREL_E2E_WRAPPER"):
        # The whole session under valgrind takes half an hour: one case.
        quick = dict(env, OSTREL_E2E_ONLY="help_and_version")
        run(cmd, tree if cmd.startswith("./") else os.path.join(tree, "build"), quick)
    elif cmd.startswith("cmake -S . -B build-install"):
        run(cmd, tree, env)
    elif cmd in ("cmake --install build-install", "sudo cmake --install build-install"):
        # Into a scratch root: the line works, and this machine stays clean.
        root = os.path.join(work, "root-" + cmd.split()[0])
        line = cmd
        if cmd.startswith("sudo "):
            if os.getuid() == 0 and shutil.which("sudo") is None:
                line = cmd[len("sudo "):]  # root without sudo: the line without it
            elif subprocess.run(["sudo", "-n", "true"], stderr=subprocess.DEVNULL).returncode != 0:
                print("   (skipped: sudo asks for a password)")
                return
            else:
                line = "sudo -n env DESTDIR=%s %s" % (root, cmd[len("sudo "):])
        run(line, tree, dict(env, DESTDIR=root))
        if not os.access(os.path.join(root, "usr/local/games/ostrel"), os.X_OK):
            raise Failure("'%s' installed no /usr/local/games/ostrel" % cmd)
    elif cmd == "build/tools/mklevels data/tavrik.lvl":
        # The tools come with the test command's build; this is that build.
        run("cmake --build build -j%s" % env["OSTREL_JOBS"], tree, env)
        run(cmd, tree, env)
        same_files(os.path.join(top, "data"), data, cmd)
    elif cmd == "build/tools/artgen data":
        run(cmd, tree, env)
        same_files(os.path.join(top, "data"), data, cmd)
    elif cmd.startswith("build/tools/keytable --write"):
        # The key tables are written from the code: nothing may change.
        run(cmd, tree, env)
        for name in ("README.md", "dist/ostrel.6"):
            if open(os.path.join(top, name), "rb").read() != open(os.path.join(tree, name), "rb").read():
                raise Failure("'%s' changed %s" % (cmd, name))
    elif "OSTREL_UPDATE_GOLDEN" in cmd:
        run(cmd, tree, dict(env, SDL_VIDEODRIVER="dummy"))
        same_files(os.path.join(top, "tests/fixtures/render"),
                   os.path.join(tree, "tests/fixtures/render"), cmd)
    elif cmd == "OSTREL_SHOTS=<dir>":
        shots = os.path.join(work, "shots")
        os.makedirs(shots)
        run("OSTREL_SHOTS=%s ./tests/screen_tests --gtest_filter=Golden.*" % shots,
            os.path.join(tree, "build"), dict(env, SDL_VIDEODRIVER="dummy"))
        if not os.listdir(shots):
            raise Failure("OSTREL_SHOTS wrote no pictures")
    elif cmd.startswith("cd data && ../build/ostrel --check"):
        run(cmd, tree, env)
    elif cmd.startswith("cd data && ../build/ostrel --render"):
        # The picture goes to this run's own folder: another run of the
        # test may be writing the same name under /tmp at the moment.
        line = cmd.replace(" /tmp/", " %s/" % work)
        run(line, tree, env)
        out = re.search(r"-o (\S+)", line).group(1)
        if open(out, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
            raise Failure("'%s' wrote no PNG" % cmd)
    elif cmd == "bench/render_bench.sh":
        # Status 1 is a missed goal, which a busy test machine may show.
        out = run(cmd, tree, dict(env, RENDER_ROUNDS="3"), ok=(0, 1))
        if "render one level" not in out:
            raise Failure("'%s' measured nothing:\n%s" % (cmd, out))
    elif cmd == "bench/interchange_bench.sh":
        out = run(cmd, tree, dict(env, INTERCHANGE_ROUNDS="3"), ok=(0, 1))
        if "--import-json of 100 dense levels" not in out:
            raise Failure("'%s' measured nothing:\n%s" % (cmd, out))
    elif cmd == "man -l dist/ostrel.6":
        out = run(cmd, tree, dict(env, MANPAGER="cat", MANWIDTH="80"))
        if "ostrel - level editor" not in out.replace("\u2010", "-"):
            raise Failure("'%s' shows no manual page:\n%s" % (cmd, out[:500]))
    elif cmd == "./tools/bench.sh":
        # Every figure measured; on a busy test machine a budget may be
        # missed (status 1), which is the benchmark's business, not ours.
        # Its quickest form: the idle measurement at one scale, for a second.
        quick = dict(env, IDLE_SECONDS="1", IDLE_SCALES="1", RENDER_ROUNDS="3", STARTUP_ROUNDS="3",
                     INTERCHANGE_ROUNDS="3",
                     BENCH_MIN_TIME="0.05")
        out = run(cmd, tree, quick, ok=(0, 1))
        if "| Figure |" not in out or "could not be measured" in out:
            raise Failure("'%s' did not measure every figure:\n%s" % (cmd, out[-3000:]))
    else:
        run(cmd, tree, env)


def main():
    top, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = []
    shown = readme_commands(os.path.join(top, "README.md"))
    for cmd in shown:
        if cmd not in COMMANDS:
            failures.append("the README shows '%s', which no test runs: give it an entry in %s"
                            % (cmd, __file__))
    for cmd in COMMANDS:
        if cmd not in shown:
            failures.append("'%s' has an entry here but is not in the README" % cmd)
    tests = subprocess.run(["ctest", "-N"], cwd=build, stdout=subprocess.PIPE).stdout.decode()
    suite = open(os.path.join(top, "tools/test.sh")).read()
    for cmd, (how, what) in COMMANDS.items():
        if how == "test" and not re.search(r"Test +#\d+: %s$" % re.escape(what), tests, re.M):
            failures.append("'%s' is to be run by the test %s, which does not exist" % (cmd, what))
        if how == "suite" and what not in suite:
            failures.append("'%s' is to be run by tools/test.sh, which has no %s" % (cmd, what))
    if failures:
        print("\n".join("FAIL: " + f for f in failures))
        return 1

    work = tempfile.mkdtemp(prefix="ostrel-readme-")
    display = None
    try:
        tree = os.path.join(work, "tree")
        copy_tree(top, tree)
        display = Display(work)
        exercise(tree, top, work, display.name)
    except Failure as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        if display:
            display.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("readme: every command works")
    return 0


if __name__ == "__main__":
    sys.exit(main())
