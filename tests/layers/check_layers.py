#!/usr/bin/env python3
"""Checks that the folders under src/ include each other only downwards.

Each folder has a layer; a file may include headers of its own folder and of
folders in lower layers, never of its own layer's other folders or of a layer
above. Subfolders belong to their top folder (src/commands/menu is commands).
Prints every include that breaks the order and exits 1 if there is one.
"""
import pathlib
import re
import sys

# Top to bottom. Folders on one line are one layer and do not use each other.
LAYERS = [
    ["app"],
    ["mainwindow", "traymenu", "session", "instance"],
    ["opener", "webview", "commands", "clipboard", "downloads"],
    ["shell"],
    ["bridge"],
    ["permissions"],
    ["url"],
    ["base"],
]
# Used by tests only; it may use base.
TEST_ONLY = {"testsupport": len(LAYERS) - 1}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/', re.MULTILINE)


def layer_of(folder):
    for rank, layer in enumerate(LAYERS):
        if folder in layer:
            return rank
    return None


def breaches(src):
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.name.endswith("_test.cpp") or path.name.endswith("_test.h"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder in TEST_ONLY:
            continue
        rank = layer_of(folder)
        if rank is None:
            found.append(f"{path.relative_to(src)}: the folder {folder} has no layer")
            continue
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if included == folder:
                continue
            other = layer_of(included)
            if other is None:
                if (src / included).is_dir():
                    found.append(f"{path.relative_to(src)}: includes {included}/, which has no layer")
                continue  # outside src (the art library's headers)
            if other <= rank:
                found.append(f"{path.relative_to(src)}: {folder} must not include {included}/")
    return found


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "src")
    problems = breaches(src)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("the layers of", src, "hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
