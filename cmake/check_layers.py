#!/usr/bin/env python3
"""Checks every #include "..." under libs/, zelvo/, lathe/ and apps/ against
the library table (cmake/layers.cmake, whose comment gives the rules).

    check_layers.py <source root>

Prints file:line and the reason for every include the table does not allow,
and exits with status 1 when there is one.
"""

import os
import re
import sys

ROOTS = ("libs", "zelvo", "lathe", "apps")
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc", ".inc")
TEST_FOLDERS = ("tests", "bench", "fuzz", "tools")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]*)"')


class Library:
    def __init__(self, target, folder, uses):
        self.target = target
        self.folder = folder
        self.uses = uses
        self.allowed = set()  # every library it may use, through the rows it names
        self.testing = folder.startswith("libs/testing/")
        self.feature = folder.startswith("zelvo/")


def read_table(path):
    """The rows of the table, in order, keyed by target."""
    with open(path, encoding="utf-8") as f:
        text = "\n".join(line.split("#", 1)[0] for line in f)
    table = {}
    for call in re.finditer(r"\bmw_layer\s*\(([^)]*)\)", text):
        words = call.group(1).split()
        lib = Library(words[0], words[1].rstrip("/"), words[2:])
        for use in lib.uses:
            lib.allowed |= {use} | table[use].allowed
        table[lib.target] = lib
    return table


class Place:
    """Which library a file belongs to, and which part of it."""

    def __init__(self, lib, part, integration_of=None):
        self.lib = lib  # a Library
        self.part = part  # "code", "src" (a feature's own), "tests"
        self.integration_of = integration_of  # feature Library holding an integration


def integration_owner(name, table):
    """The target an integration named `name` is compiled into: the target
    itself, or marblewick_<name>, where a zv_ prefix names the tiled
    renderer's integrations (zv_vector is marblewick_vector's)."""
    for candidate in (name, f"marblewick_{name}", f"marblewick_{re.sub(r'^zv_', '', name)}"):
        if candidate in table:
            return candidate
    return None


def place_of(path, table):
    """The Place of a repository path, or an error text."""
    by_folder = sorted(table.values(), key=lambda lib: len(lib.folder), reverse=True)
    for lib in by_folder:
        if not path.startswith(lib.folder + "/"):
            continue
        rest = path[len(lib.folder) + 1:].split("/")
        if lib.feature and rest[0] == "integrations" and len(rest) > 1:
            name = re.sub(r"\..*$", "", rest[1])
            owner = integration_owner(name, table)
            if owner is None:
                return f"{path} is an integration for {name}, which has no row in cmake/layers.cmake"
            return Place(table[owner], "code", integration_of=lib)
        if rest[0] in TEST_FOLDERS and len(rest) > 1:
            return Place(lib, "tests")
        if lib.feature and rest[0] == "src" and len(rest) > 1:
            return Place(lib, "src")
        return Place(lib, "code")
    return f"{path} lies in no library folder of cmake/layers.cmake"


def kit_of(testing_lib, table):
    """The library a test kit libs/testing/<name>/ serves, if any."""
    name = testing_lib.folder.rsplit("/", 1)[-1]
    for lib in table.values():
        if lib.folder in (f"libs/{name}", f"zelvo/zelvo-{name}"):
            return lib
    return None


def refusal(src, dst, table):
    """Why a file at Place `src` may not include one at Place `dst`, or None."""
    me, them = src.lib, dst.lib
    if me is them:
        if dst.part == "tests" and src.part != "tests":
            return "library code includes its own tests"
        return None
    if dst.part == "tests":
        return f"{them.folder}/ test files belong to {them.target}; shared test support lives in libs/testing/"
    if src.part == "tests" and them.testing:
        outside = sorted(them.allowed - me.allowed - {me.target} -
                         {t for t, lib in table.items() if lib.testing})
        if outside:
            return f"test kit {them.target} uses {', '.join(outside)}, which {me.target} may not use"
        return None
    if them.target not in me.allowed:
        if them.testing:
            return f"{them.target} is test support, for tests, bench and fuzz only"
        return f"{me.target} may not use {them.target} (cmake/layers.cmake)"
    if dst.part == "src":
        if src.integration_of is them:
            return None
        if me.testing and kit_of(me, table) is them:
            return None
        return (f"{them.folder}/src/ is internal to {them.target}; "
                f"include the headers at the top of {them.folder}/")
    return None


def source_files(root):
    for top in ROOTS:
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if d != "testdata")
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def check(root):
    """Every problem found, as "file:line: text" lines."""
    table = read_table(os.path.join(root, "cmake", "layers.cmake"))
    problems = []
    for path in source_files(root):
        src = place_of(path, table)
        if isinstance(src, str):
            problems.append(f"{path}:1: {src}")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                where = f"{path}:{number}: #include \"{included}\": "
                if included.split("/", 1)[0] not in ROOTS:
                    problems.append(where + "include paths start at the repository root")
                    continue
                dst = place_of(included, table)
                if isinstance(dst, str):
                    problems.append(where + dst)
                    continue
                why = refusal(src, dst, table)
                if why:
                    problems.append(where + why)
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) the library table does not allow")
        return 1
    print("every include is allowed by the library table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
