#!/usr/bin/env python3
"""Which source files of the product call each other, read from the symbols
of the built libraries.

Every object file of the layer libraries defines some symbols and uses
others; a file that uses a symbol another file defines depends on it. Two
files that depend on each other are a circle: neither can be read, tested
or replaced without the other. The layers are kept one way by the linker;
this keeps the files inside each layer one way too.

A global variable that no other file uses belongs to its file alone and is
static there: with --sources TOP it also prints each global of the
libraries that no other source file of the repository at TOP names (the
tests, tools and benchmarks count), whether or not they are built.

Usage: symgraph.py [--check] [--allow A:B ...] [--sources TOP] LIB.a ...
  prints every pair of files that depend on each other, with the symbols
  each takes from the other; with --check exits 1 when there is a pair
  not named by an --allow (folder/file.cpp:folder/file.cpp, either order),
  or a global of one file.
"""
import glob
import os
import re
import subprocess
import sys
from collections import defaultdict

# The folder of each layer library's sources, for names a reader knows.
FOLDERS = {"level": "level", "platform": "platform", "render": "render", "ui": "ui",
           "program": "app"}

LINE = re.compile(r"^(.*\.a):([^:]+)\.o:\s*[0-9a-fA-F]*\s+(\S)\s+(.*)$")


def file_name(lib, obj):
    m = re.search(r"libostrel_(\w+)\.a$", lib)
    folder = FOLDERS.get(m.group(1), m.group(1)) if m else lib
    return folder + "/" + obj


def read_symbols(libs, data=None):
    """(defined, used): symbol -> defining file, file -> symbols it uses.
    data, when given, gets each global variable -> its defining file."""
    out = subprocess.run(["nm", "-A", "-C"] + libs, check=True, capture_output=True,
                         text=True).stdout
    defined = {}
    used = defaultdict(set)
    for line in out.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        lib, obj, kind, name = m.groups()
        if name.startswith("__") or name.startswith("_GLOBAL_"):
            continue  # made by the compiler or a sanitizer, of no file's writing
        f = file_name(lib, obj)
        if kind == "U":
            used[f].add(name)
        # Weak definitions (W, V) are inline functions of a header, made
        # in every file that uses them: they belong to no file.
        elif kind.isupper() and kind not in "WV":
            defined[name] = f
            if data is not None and kind in "BDR":
                data[name] = f
    return defined, used


def words_of_sources(top):
    """file -> the words of its code (comments and texts left out), for every
    C and C++ source file the repository keeps."""
    listed = subprocess.run(["git", "-C", top, "ls-files", "*.cpp", "*.c"], check=True,
                            capture_output=True, text=True).stdout.split()
    words = {}
    for name in listed:
        path = os.path.join(top, name)
        if not os.path.isfile(path):
            continue
        code = open(path, encoding="utf-8", errors="replace").read()
        code = re.sub(r"/\*.*?\*/|//[^\n]*|\"(?:\\.|[^\"\\])*\"", " ", code, flags=re.S)
        words[name] = set(re.findall(r"[A-Za-z_]\w*", code))
    return words


def one_file_globals(libs, top):
    """Globals of the libraries that no other source file (of the product,
    its tests, tools or benchmarks) uses: (file, name)."""
    data = {}
    read_symbols(libs, data)
    words = words_of_sources(top)
    found = []
    for name, f in sorted(data.items(), key=lambda x: (x[1], x[0])):
        plain = re.sub(r"\W.*", "", name)  # a C++ name without its scope or type
        if not any(plain in w for g, w in words.items() if g != f):
            found.append((f, name))
    return found


def pairs(libs):
    """Every two-way pair as ((a, b), symbols a takes from b, symbols b takes from a)."""
    defined, used = read_symbols(libs)
    takes = defaultdict(lambda: defaultdict(set))  # takes[a][b]: symbols a uses from b
    for f, names in used.items():
        for name in names:
            owner = defined.get(name)
            if owner and owner != f:
                takes[f][owner].add(name)
    found = []
    for a in sorted(takes):
        for b in sorted(takes[a]):
            if a < b and a in takes[b]:
                found.append(((a, b), sorted(takes[a][b]), sorted(takes[b][a])))
    return found


def main(argv):
    check = False
    users = None
    allowed = set()
    libs = []
    args = iter(argv)
    for arg in args:
        if arg == "--check":
            check = True
        elif arg == "--sources":
            users = next(args)
        elif arg == "--allow":
            a, b = next(args).split(":")
            allowed.add(tuple(sorted((a, b))))
        else:
            libs.append(arg)
    if not libs:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    bad = 0
    found = pairs(libs)
    for (a, b), ab, ba in found:
        known = (a, b) in allowed
        bad += not known
        print("%s <-> %s%s" % (a, b, "  (known, tolerated)" if known else ""))
        print("    %s uses %s" % (a, ", ".join(ab)))
        print("    %s uses %s" % (b, ", ".join(ba)))
    if not found:
        print("no two files call each other")
    if users:
        private = one_file_globals(libs, users)
        for f, name in private:
            print("%s: the global %s is used in this file alone: make it static" % (f, name))
        bad += len(private)
    return 1 if check and bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
