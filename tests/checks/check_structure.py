#!/usr/bin/env python3
"""Checks that the tree's files follow its layers.

  check_structure.py includes ROOT
      every source file includes only its own folder and the folders below
      it: sonarith, then shell, then widgets, then dialogs, then app.
  check_structure.py calls ARCHIVE...
      no source file calls into another that calls back into it, directly or
      round a longer circle; the files of the main window, one class split by
      concern, count as one.
"""
import collections
import pathlib
import re
import subprocess
import sys

LAYERS = ["sonarith", "shell", "widgets", "dialogs", "app"]
# Files of one class split by concern: <stem>.cpp and <stem>_<concern>.cpp.
SPLIT_CLASSES = ["ostrelaudio"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/', re.M)


def check_includes(root):
    bad = []
    for rank, folder in enumerate(LAYERS):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            for top in INCLUDE.findall(path.read_text(errors="replace")):
                if top in LAYERS and LAYERS.index(top) > rank:
                    bad.append(f"{path.relative_to(root)} includes {top}/, a folder above it")
    return bad


def unit_of(member):
    name = member.removesuffix(".o")
    for stem in SPLIT_CLASSES:
        if name == stem + ".cpp" or name.startswith(stem + "_"):
            return stem + "*.cpp"
    return name


def object_symbols(archives):
    """(defined, undefined) symbol sets of each source file's object."""
    defined = collections.defaultdict(set)
    undefined = collections.defaultdict(set)
    for archive in archives:
        out = subprocess.run(["nm", "-A", "--format=posix", archive], check=True,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            m = re.match(r"^[^\[]*\[([^\]]+)\]: (\S+) ([A-Za-z])", line)
            if not m:
                continue
            member, symbol, kind = m.groups()
            # Generated code (moc, resources) belongs to no hand-written file.
            if "mocs_compilation" in member or member.startswith(("qrc_", "moc_")):
                continue
            unit = unit_of(member)
            if kind == "U":
                undefined[unit].add(symbol)
            elif kind in "TDBR":  # strong definitions; inline and template copies are weak
                defined[unit].add(symbol)
    return defined, undefined


def circles(archives):
    defined, undefined = object_symbols(archives)
    owner = {}
    for unit, symbols in defined.items():
        for s in symbols:
            owner.setdefault(s, unit)
    calls = collections.defaultdict(dict)
    for unit, symbols in undefined.items():
        for s in symbols:
            target = owner.get(s)
            if target and target != unit:
                calls[unit].setdefault(target, s)
    # Strongly connected groups (Tarjan, iterative).
    index, low, on_stack, stack, groups, counter = {}, {}, set(), [], [], [0]
    for start in sorted(set(defined) | set(undefined)):
        if start in index:
            continue
        work = [(start, iter(sorted(calls[start])))]
        index[start] = low[start] = counter[0]; counter[0] += 1
        stack.append(start); on_stack.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]; counter[0] += 1
                    stack.append(nxt); on_stack.add(nxt)
                    work.append((nxt, iter(sorted(calls[nxt]))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    w = stack.pop(); on_stack.discard(w); group.append(w)
                    if w == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    bad = []
    for group in groups:
        lines = [f"{a} -> {b} ({calls[a][b]})" for a in group for b in sorted(calls[a]) if b in group]
        bad.append("files calling each other in a circle:\n    " + "\n    ".join(lines))
    return bad


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("includes", "calls"):
        print(__doc__)
        return 2
    if sys.argv[1] == "includes":
        bad = check_includes(pathlib.Path(sys.argv[2]))
    else:
        bad = circles(sys.argv[2:])
    for line in bad:
        print("FAIL:", line)
    print("ok" if not bad else f"{len(bad)} fault(s)")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
