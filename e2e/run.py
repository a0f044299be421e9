"""Runs the end-to-end cases against the built editor in a real X window.

    python3 run.py --ostrel BUILD/ostrel --closewin BUILD/e2e/closewin
                   --data REPO/data --fixtures REPO/e2e/fixtures
                   --font /usr/include/SDL/SDL_gfxPrimitives_font.h
                   --out BUILD/e2e/shots [--readme-shot REPO/docs/screenshot.png]
                   [--keep-shots] [-k WORD ...]

The cases run in two parts side by side, each with an Xvfb of its own: the
recovery cases (which spend their time waiting on the journal's second)
and the rest; --jobs 1 runs them one after the other, in one part. Each
case starts its own editor; a failing case leaves its screenshots in
OUT/CASE/ (with --keep-shots every case does). The last line says how many
passed and failed; the exit status is 1 when any failed.

OSTREL_E2E_WRAPPER="valgrind --error-exitcode=9 ..." runs every editor of
the session under that command; OSTREL_E2E_SLOWDOWN scales the time-outs
(8 by default when a wrapper is set). See harness.py.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

# Keep the source tree clean: no __pycache__ beside the cases.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases  # noqa: E402
import recovery  # noqa: E402,F401  (its cases join cases.CASES)
import cells  # noqa: E402,F401  (its cases join cases.CASES)
import overview  # noqa: E402,F401  (its cases join cases.CASES)
import harness  # noqa: E402
import screen  # noqa: E402


def parse_args():
    p = argparse.ArgumentParser(description="End-to-end cases of the editor")
    p.add_argument("--ostrel", required=True)
    p.add_argument("--closewin", required=True)
    p.add_argument("--data", required=True)
    p.add_argument("--fixtures", required=True)
    p.add_argument("--font", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--readme-shot", default=None)
    p.add_argument("--failread", default=None,
                   help="the shim that injects read errors (LD_PRELOAD)")
    p.add_argument("--keep-shots", action="store_true",
                   help="keep the screenshots of passing cases too")
    # Through ctest the words come from OSTREL_E2E_ONLY (blank-separated).
    p.add_argument("-k", dest="only", action="append",
                   default=os.environ.get("OSTREL_E2E_ONLY", "").split(),
                   help="run only the cases whose name holds this word")
    p.add_argument("--jobs", type=int, default=2,
                   help="parts run side by side (1 under OSTREL_E2E_WRAPPER)")
    p.add_argument("--part", choices=PARTS, default=None, help=argparse.SUPPRESS)
    return p.parse_args()


# The parts of a run: the recovery cases, and the others.
PARTS = ("recovery", "board")


def in_part(fn, part):
    return part is None or (fn.__module__ == "recovery") == (part == "recovery")


def run_parts(args):
    """Runs each part in a process of its own, side by side; shows each
    part's output whole once it ends, then the sum of them."""
    argv = [a for a in sys.argv[1:]]
    procs = [subprocess.Popen([sys.executable, os.path.abspath(__file__)] + argv +
                              ["--jobs", "1", "--part", part],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
             for part in PARTS]
    passed = failed = 0
    status = 0
    try:
        for proc in procs:
            out = proc.communicate()[0].decode(errors="replace")
            sys.stdout.write(out)
            sys.stdout.flush()
            for line in out.splitlines():
                if line.startswith("e2e part:"):
                    words = line.split()
                    passed += int(words[2])
                    failed += int(words[4])
            status |= proc.returncode not in (0, 3)
    finally:
        # Also on an interrupt: no part outlives the run.
        for proc in procs:
            if proc.poll() is None:
                proc.terminate()
                proc.wait()
    print("e2e: %d passed, %d failed" % (passed, failed))
    return 1 if status or failed or passed == 0 else 0


def run_case(tools, fn):
    """Runs one case; returns (None or the reason it failed, its editors)."""
    tools.started = []
    try:
        fn(tools)
        why = None
    except harness.CheckFailed as e:
        why = str(e)
    except Exception:  # a fault of the case itself still names the case
        why = traceback.format_exc()
    finally:
        # Also on an interrupt: no editor outlives the run.
        for ed in tools.started:
            ed.kill()
    return why, tools.started


def main():
    args = parse_args()
    if args.part is None and args.jobs > 1 and not os.environ.get("OSTREL_E2E_WRAPPER"):
        return run_parts(args)
    os.makedirs(args.out, exist_ok=True)
    # Screenshots of an earlier run would be taken for this run's failures;
    # a part leaves the other part's alone.
    mine = set(name for name, fn in cases.CASES if in_part(fn, args.part))
    for entry in os.listdir(args.out):
        path = os.path.join(args.out, entry)
        if os.path.isdir(path) and (args.part is None or entry in mine):
            shutil.rmtree(path)
    font = screen.Font(args.font)
    workdir = tempfile.mkdtemp(prefix="ostrel-e2e-")
    xserver = harness.XServer(workdir)
    tools = harness.Tools(xserver, os.path.abspath(args.ostrel), os.path.abspath(args.closewin),
                          os.path.abspath(args.data), os.path.abspath(args.fixtures),
                          font, workdir,
                          os.path.abspath(args.failread) if args.failread else None)
    tools.readme_shot = args.readme_shot
    tools.out = args.out
    passed = failed = 0
    began = time.monotonic()
    try:  # from here on the server is stopped whatever happens
        for name, fn in cases.CASES:
            if args.only and not any(word in name for word in args.only):
                continue
            if not in_part(fn, args.part):
                continue
            t0 = time.monotonic()
            why, editors = run_case(tools, fn)
            took = time.monotonic() - t0
            folder = os.path.join(args.out, name)
            if why is None or args.keep_shots:
                for n, ed in enumerate(editors if args.keep_shots else []):
                    ed.keep_shots(os.path.join(folder, "editor%d" % n))
            if why is None:
                passed += 1
                print("ok     %-36s %5.1f s" % (name, took), flush=True)
            else:
                failed += 1
                for n, ed in enumerate(editors):
                    ed.keep_shots(os.path.join(folder, "editor%d" % n))
                    with open(os.path.join(folder, "editor%d.out" % n), "w") as f:
                        f.write(ed.output_text)
                print("FAILED %-36s %5.1f s\n    %s\n    screenshots: %s"
                      % (name, took, why.replace("\n", "\n    "), folder), flush=True)
    finally:
        xserver.stop()
        shutil.rmtree(workdir, ignore_errors=True)
    print("took %.0f s" % (time.monotonic() - began))
    if args.part:
        # A part may hold none of the cases asked for: the sum decides (3).
        print("e2e part: %d passed, %d failed (%s)" % (passed, failed, args.part))
        return 1 if failed else 0 if passed else 3
    print("e2e: %d passed, %d failed" % (passed, failed))
    return 1 if failed or passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
