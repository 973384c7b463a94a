#!/usr/bin/env python3
"""Writes demo_firmware.hex, the demo firmware packed into the default image.

Deterministic: the same file on every run. Three separate address runs: a vector
table with code, a block of texts, and a calibration table.
"""
import pathlib
import sys


def lcg(seed):
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield state >> 16


def code_block(start, size, seed):
    # Instruction-like bytes: opcodes from a small set, operands near the code.
    opcodes = [0x02, 0x12, 0x74, 0x75, 0x78, 0x80, 0x90, 0xA3, 0xC2, 0xD2, 0xE4, 0xE5, 0xF0, 0xF5]
    numbers = lcg(seed)
    out = bytearray()
    while len(out) < size - 1:
        op = opcodes[next(numbers) % len(opcodes)]
        out.append(op)
        if op in (0x02, 0x12, 0x90):  # jumps, calls and pointer loads take an address
            target = start + next(numbers) % size
            out += bytes([target >> 8, target & 0xFF])
        elif op not in (0xA3, 0xE4, 0xF0):
            out.append(next(numbers) & 0xFF)
    out = out[: size - 1]
    out.append(0x22)  # return
    return bytes(out)


def vector_table(code_start, count):
    out = bytearray()
    for i in range(count):
        target = code_start + 0x10 * i
        out += bytes([0x02, target >> 8, target & 0xFF, 0x00])
    return bytes(out)


def texts():
    lines = [
        "ZOV-100",
        "Firmware 2.05 PL",
        "Czujnik: OK",
        "Czujnik: BLAD",
        "Zasilanie niskie",
        "Kalibracja...",
        "Gotowy",
    ]
    return b"".join(line.encode("ascii") + b"\0" for line in lines)


def calibration():
    # A gentle curve of 128 big-endian words.
    out = bytearray()
    for i in range(128):
        value = 1000 + i * 37 + (i * i) // 16
        out += bytes([value >> 8, value & 0xFF])
    return bytes(out)


def hex_lines(runs):
    for start, data in runs:
        for done in range(0, len(data), 16):
            chunk = data[done : done + 16]
            address = start + done
            record = bytes([len(chunk), address >> 8, address & 0xFF, 0x00]) + chunk
            checksum = (-sum(record)) & 0xFF
            yield ":" + (record + bytes([checksum])).hex().upper()
    yield ":00000001FF"


def main():
    target = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).with_name(
        "demo_firmware.hex"))
    vectors = vector_table(0x0040, 16)
    runs = [
        (0x0000, vectors + code_block(0x0040, 2048, 205)),  # 2112 bytes: not a multiple of 256
        (0x4000, texts()),
        (0x7F00, calibration()),
    ]
    target.write_text("\n".join(hex_lines(runs)) + "\n", newline="\n")


if __name__ == "__main__":
    main()
