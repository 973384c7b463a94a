#!/usr/bin/env python3
"""Checks that each folder includes only the headers of the folders it uses.

README.md's layout table is the one statement of the order: its rows are the folders in
build order and its "uses" column names what each may reach. A folder may include its
own headers and those of every folder it uses, and of what those use in turn (what a
library links, it links publicly); a part of a folder ("app's exit codes") gives that
folder's own headers alone. Prints each include that breaks the rule; exit code 1
if there is one, 2 if the table cannot be read.

    scripts/check-layers.py [ROOT]
"""

import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
ROW = re.compile(r"^\|\s*`([^`]+)`\s*\|[^|]*\|([^|]*)\|\s*$")


class TableError(Exception):
    pass


def short_name(folder):
    """`src/link` -> link, `tests/` -> tests: how the "uses" column names a folder."""
    return folder.rstrip("/").split("/")[-1]


def read_table(readme):
    """[(folder, uses text)] of the layout table, in its order."""
    rows = []
    in_layout = False
    for line in readme.splitlines():
        if line.startswith("## "):
            in_layout = line.strip() == "## Layout"
            continue
        match = ROW.match(line) if in_layout else None
        if match:
            rows.append((match.group(1).rstrip("/"), match.group(2).strip()))
    if not rows:
        raise TableError("README.md has no layout table under '## Layout'")
    return rows


def direct_uses(rows):
    """{folder: (folders it names, folders of which it names a part)}, each name resolved
    against the rows above it."""
    order = [folder for folder, _ in rows]
    by_name = {short_name(folder): folder for folder in order}
    uses = {}
    for index, (folder, text) in enumerate(rows):
        above = order[:index]

        def resolve(name):
            name = name.strip().strip("`").rstrip("/")
            found = by_name.get(name)
            if found is None or found not in above:
                raise TableError(f"{folder}: '{name}' is not a folder above it in the table")
            return found

        named = set()
        parts = set()
        for item in re.split(r",|\bor\b", text):
            item = item.strip()
            if item in ("", "—", "-"):
                continue
            if "'s " in item:  # "app's start-up"
                parts.add(resolve(item.split("'s ", 1)[0]))
                continue
            if item == "all of the above":
                named.update(above)
            elif item.startswith("src up to "):
                last = resolve(item[len("src up to "):])
                named.update(f for f in above[: above.index(last) + 1] if f.startswith("src/"))
            elif " to " in item:
                first, last = (resolve(part) for part in item.split(" to ", 1))
                named.update(above[above.index(first) : above.index(last) + 1])
            else:
                named.add(resolve(item))
        uses[folder] = (named, parts)
    return uses


def reachable(uses):
    """{folder: folders whose headers it may include}: itself and what it uses, transitively."""
    result = {}
    for folder, (named, parts) in uses.items():
        seen = {folder}
        todo = list(named)
        while todo:
            other = todo.pop()
            if other not in seen:
                seen.add(other)
                todo.extend(uses[other][0])
        result[folder] = seen | parts
    return result


def violations(root):
    rows = read_table((root / "README.md").read_text(encoding="utf-8"))
    allowed = reachable(direct_uses(rows))
    by_name = {short_name(folder): folder for folder, _ in rows}
    found = []
    for folder in allowed:
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            # A folder nested in another row's folder (tests/support in tests) is its own row.
            owner = max((f for f in allowed if path.is_relative_to(root / f)), key=len)
            if owner != folder:
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                header = match.group(1)
                if "/" not in header:
                    continue  # a header beside the file, or one the build generates
                target = by_name.get(header.split("/", 1)[0])
                if target is not None and target not in allowed[folder]:
                    line = text.count("\n", 0, match.start(1)) + 1
                    found.append(
                        f"{path.relative_to(root)}:{line}: includes \"{header}\", "
                        f"but {folder} does not use {target} (README.md, Layout)")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    try:
        found = violations(root)
    except TableError as error:
        print(f"check-layers: {error}", file=sys.stderr)
        return 2
    for line in found:
        print(line, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
