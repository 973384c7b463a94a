#!/usr/bin/env python3
"""man_tidy.py PAGE: mends in place what help2man makes of CLI11's help.

Each line of the examples is kept on a line of its own (help2man runs an indented block
into one paragraph), and the commands of a --help-all get a section with a heading for
each command instead of CLI11's "Subcommands:", "Positionals:" and "Options:" run into
the text.
"""
import re
import sys


def tidy(lines):
    out = []
    section = ""
    command_next = False
    for line in lines:
        if line.startswith(".SH"):
            section = line
        if section == ".SH EXAMPLES" and not line.startswith("."):
            out += [line, ".br"]
            continue
        if line == "Subcommands:":
            out.append(".SH COMMANDS")
            section = ".SH COMMANDS"
            command_next = True
            continue
        if section == ".SH COMMANDS":
            if line in ("Positionals:", "Options:"):
                if out and out[-1] == ".IP":
                    out.pop()
                continue
            if command_next or (out and out[-1] == ".PP" and re.fullmatch(r"[a-z][a-z-]*", line)):
                if out and out[-1] == ".PP":
                    out.pop()
                out.append(".SS " + line)
                command_next = False
                continue
            if line == ".IP" and out and out[-1].startswith(".SS "):
                out.append(".PP")
                continue
        out.append(line)
    return out


def main():
    path = sys.argv[1]
    with open(path, encoding="utf-8") as page:
        lines = page.read().split("\n")
    with open(path, "w", encoding="utf-8") as page:
        page.write("\n".join(tidy(lines)))


if __name__ == "__main__":
    main()
