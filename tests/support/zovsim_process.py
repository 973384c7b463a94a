"""The simulator started as a child process, and the port that it prints first."""

import pathlib
import subprocess
import time


def start_zovsim(bin_dir, out_path, options, seconds=10):
    """Starts zovsim with options, its standard output in out_path and its standard error
    beside it (.err); returns the process and its port ("" when none came within seconds)."""
    out = open(out_path, "w+")
    with open(pathlib.Path(out_path).with_suffix(".err"), "w") as err:
        proc = subprocess.Popen([str(bin_dir / "zovsim")] + options, stdout=out, stderr=err)
    deadline = time.monotonic() + seconds
    port = ""
    while not port and time.monotonic() < deadline:
        out.seek(0)
        port = out.readline().strip()
        if not port:
            time.sleep(0.025)
    out.close()
    return proc, port
