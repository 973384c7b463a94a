#!/usr/bin/env python3
"""Known answer frames for the receive-path table in datamod_test.cpp.

Written from the frame definition alone (scrambler addend K = 0x4D):
  scramble p with state S:  c = (p + K - (S >> 8)) mod 256
                            S = S + c; rotate left by 1 in 16 bits; complement; swap bytes
A command frame is EE EE 00 kh kl + payload scrambled from the key; the loader answers
EE EE 00 kh kl + its answer bytes scrambled on from the state the payload left (a record
is answered with "O" 1 scrambled from the key itself).

Run it and paste what it prints; it also checks that each frame holds no FF FF.
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "support"))
from scrambler import scramble_on  # noqa: E402


def scramble(plain, state):
    out, state = scramble_on(plain, state)
    return list(out), state


def answer(key, payload, reply):
    _, state = scramble(payload, key)
    body, _ = scramble(reply, state)
    return [0xEE, 0xEE, 0x00, key >> 8, key & 0xFF] + body


def readable(frame):
    return all(not (a == 0xFF and b == 0xFF) for a, b in zip(frame, frame[1:]))


PROBE = [0x5A, 0xC3, 0x96]
RECORD_ACK = [0x4F, 0x01]

# Record keys a run draws for the table's three records; record 0's key bytes in clear are
# the two bytes record 2's acknowledgement is recognised by.
R2 = 0x2468
R0 = (answer(R2, [], RECORD_ACK)[5] << 8) | answer(R2, [], RECORD_ACK)[6]
R1 = 0x5A5A

# Command keys of the table (drawn after the records).
COMMANDS = {
    "kProbeA": (0x0A0B, PROBE, PROBE[::-1]),
    "kProbeB": (0x0C0D, PROBE, PROBE[::-1]),
    "kEntryA": (0x0E0F, PROBE, PROBE[::-1]),
    "kErase1A": (0x3C3C, [0x01], [0x01, 0x03]),
    "kErase1B": (0x4B4B, [0x01], [0x01, 0x03]),
    "kErase2A": (0x1D2E, [0x02], [0x02, 0x03]),
    "kStartA": (0x6F10, [0x12], [0x12]),
    "kEndA": (0x7172, [0x45, 0x4E], [0x45, 0x4E]),
    "kEndB": (0x8283, [0x45, 0x4E], [0x45, 0x4E]),
    "kFinal": (0x2F71, [0x10], [0x10]),
}


def first_erase_key_whose_failure_old_search_took():
    """A bank-1 key whose failure answer (01 then 00) holds, somewhere from the sync on,
    the one byte the erase used to be recognised by (scrambled 03)."""
    for key in range(0x0100, 0xFFFF):
        ok = answer(key, [0x01], [0x01, 0x03])
        failed = answer(key, [0x01], [0x01, 0x00])
        if ok[6] in failed and readable(ok) and readable(failed):
            return key
    raise SystemExit("none")


def c_bytes(frame):
    return "{" + ", ".join("0x%02X" % b for b in frame) + "}"


def main():
    for name, key in (("kRecord0", R0), ("kRecord1", R1), ("kRecord2", R2)):
        frame = answer(key, [], RECORD_ACK)
        assert readable(frame), name
        print("// %s key 0x%04X: %s" % (name, key, c_bytes(frame)))
    for name, (key, payload, reply) in COMMANDS.items():
        frame = answer(key, payload, reply)
        assert readable(frame), name
        print("// %s key 0x%04X: %s" % (name, key, c_bytes(frame)))
    fail_key = first_erase_key_whose_failure_old_search_took()
    print("// kEraseFail key 0x%04X: ok %s failed %s" % (
        fail_key, c_bytes(answer(fail_key, [0x01], [0x01, 0x03])),
        c_bytes(answer(fail_key, [0x01], [0x01, 0x00]))))
    # The loader's failure answers (the bank, then 04): each erase key of the table; and
    # an answer whose first byte is not the bank's echo.
    for name, key, bank in (("kErase1A", 0x3C3C, 1), ("kErase1B", 0x4B4B, 1),
                            ("kErase2A", 0x1D2E, 2)):
        frame = answer(key, [bank], [bank, 0x04])
        assert readable(frame), name
        print("// %s failed: %s" % (name, c_bytes(frame)))
    print("// kErase1A answered 02 03: %s" % c_bytes(answer(0x3C3C, [0x01], [0x02, 0x03])))
    # Records 0 and 1 of the table as the run sends them: the same plain bodies (command
    # 57, address, length, data, checksum) scrambled with the run's keys.
    for name, key, body in (("record 0", R0, [0x57, 0x01, 0x00, 0x04, 1, 2, 3, 4]),
                            ("record 1", R1, [0x57, 0x02, 0x00, 0x02, 9, 9])):
        body = body + [sum(body) & 0xFF]
        frame = [0xEE, 0xEE, 0x00, key >> 8, key & 0xFF] + scramble(body, key)[0]
        print("// %s frame: %s" % (name, c_bytes(frame)))
    # The erase frame the programmer writes with kErase1A, and the device's echo of it.
    print("// erase 1 frame, key 0x3C3C: %s" % c_bytes(
        [0xEE, 0xEE, 0x00, 0x3C, 0x3C] + scramble([0x01], 0x3C3C)[0]))


if __name__ == "__main__":
    main()
