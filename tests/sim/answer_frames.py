#!/usr/bin/env python3
"""Answer frames of the device link for the simulator's and the end-to-end fault tests,
worked out from the frame definition by tests/protocol/answer_frames.py, apart from the
programs.

  answer_frames.py erase KEY BANK CODE   the loader's answer to an erase (CODE 03: done)
  answer_frames.py ack KEY               a record's acknowledgement ("O" 01 from KEY)
"""
import importlib.util
import pathlib
import sys

_spec = importlib.util.spec_from_file_location(
    "frame_definition",
    pathlib.Path(__file__).resolve().parents[1] / "protocol" / "answer_frames.py")
frames = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(frames)


def main(argv):
    kind, key = argv[1], int(argv[2], 16)
    if kind == "erase":
        bank, code = int(argv[3], 16), int(argv[4], 16)
        out = frames.answer(key, [bank], [bank, code])
    else:
        out = frames.answer(key, [], frames.RECORD_ACK)  # from the record's key itself
    print(" ".join(f"{b:02X}" for b in out))


if __name__ == "__main__":
    main(sys.argv)
