#!/usr/bin/env python3
"""Lists, from the scrambler's definition alone, the record keys whose acknowledgement
EE EE 00 kh kl + scrambled "O" 1 holds FF FF. record_ack_test.cpp holds the output."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from scrambler import scramble  # noqa: E402


def ack(key):
    return [0xEE, 0xEE, 0x00, key >> 8, key & 0xFF] + list(scramble([0x4F, 0x01], key))


def holds(frame, part):
    return any(frame[i:i + len(part)] == part for i in range(len(frame) - len(part) + 1))


def main():
    unreadable = [k for k in range(0x10000) if holds(ack(k), [0xFF, 0xFF])]
    print("unreadable:", ", ".join(f"0x{k:04X}" for k in unreadable))


if __name__ == "__main__":
    main()
