"""Reads a level definition file, so that a case knows what the editor must
show for a level and can compare a saved file with what it edited.

Only what the cases need: markers, the key lines, messages and the 20 rows
of 20 chunks ",FfBbXT". Lines that fit none of them are passed over, as
the editor's own reader does.
"""

BLANK_CELL = "    0 "  # FgType, FgSprite, BgType, BgSprite, effector, message


def new_level():
    return {"name": "", "password": "", "background": "", "deadline": 0,
            "msgs": [""] * 10, "cells": {}, "rows": 0}


def parse(data):
    """The levels of a file's bytes, in file order. A level is a dict:
    name, password, background, deadline, msgs (10 texts) and cells, which
    maps (x, y) to the six characters after the comma of its chunk."""
    levels = []
    for raw in data.split(b"\n"):
        line = raw.decode("latin-1")
        while line and (ord(line[-1]) < 32 or ord(line[-1]) >= 128):
            line = line[:-1]
        if len(line) >= 2 and line[0] == ">" and line[-1] == "-":
            levels.append(new_level())
            continue
        if not levels or not line:
            continue
        lvl = levels[-1]
        for key in ("name", "password", "background"):
            if line.startswith(key + "="):
                lvl[key] = line[len(key) + 1:]
                break
        else:
            if line.startswith("deadline="):
                lvl["deadline"] = int(line[len("deadline="):] or 0)
            elif len(line) >= 2 and line[0].isdigit() and line[1] == "=":
                lvl["msgs"][int(line[0])] = line[2:]
            elif len(line) >= 140 and line[0] == "," and lvl["rows"] < 20:
                y = lvl["rows"]
                for x in range(20):
                    lvl["cells"][(x, y)] = line[7 * x + 1:7 * x + 7]
                lvl["rows"] += 1
    return levels


def read(path):
    with open(path, "rb") as f:
        return parse(f.read())


def cell(level, x, y):
    """The chunk of a cell: a blank one where the file gave none."""
    return level["cells"].get((x, y), BLANK_CELL)
