#!/usr/bin/env python3
"""Answer frames of the device link worked out from the frame definition alone, apart
from the programs: the known answers of the simulator's and the end-to-end fault tests.

  answer_frames.py erase KEY BANK CODE   the loader's answer to an erase (CODE 03: done)
  answer_frames.py ack KEY               a record's acknowledgement ("O" 01 from KEY)
  answer_frames.py command KEY PAYLOAD ANSWER   any command (hex byte strings)
"""
import sys

K = 0x4D  # the scrambler's addend


def step(state, c):
    state = (state + c) & 0xFFFF
    state = ((state << 1) | (state >> 15)) & 0xFFFF  # rotate left by one
    state ^= 0xFFFF
    return ((state & 0xFF) << 8) | (state >> 8)  # swap the bytes


def scramble(plain, state):
    out = []
    for p in plain:
        c = (p + K - (state >> 8)) & 0xFF
        state = step(state, c)
        out.append(c)
    return out, state


def frame(key, payload, answer):
    """The answer frame: header with the key in clear, then the answer scrambled from
    the state that the request's payload left."""
    _, state = scramble(payload, key)
    body, _ = scramble(answer, state)
    return [0xEE, 0xEE, 0x00, key >> 8, key & 0xFF] + body


def main(argv):
    kind, key = argv[1], int(argv[2], 16)
    if kind == "erase":
        bank, code = int(argv[3], 16), int(argv[4], 16)
        out = frame(key, [bank], [bank, code])
    elif kind == "ack":
        body, _ = scramble([0x4F, 0x01], key)  # from the record's key again
        out = [0xEE, 0xEE, 0x00, key >> 8, key & 0xFF] + body
    else:
        out = frame(key, list(bytes.fromhex(argv[3])), list(bytes.fromhex(argv[4])))
    print(" ".join(f"{b:02X}" for b in out))


if __name__ == "__main__":
    main(sys.argv)
