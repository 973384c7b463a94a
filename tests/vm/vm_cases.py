#!/usr/bin/env python3
"""zovflash inside a VM on real serial drivers, programming zovsim on this machine.

`images DIR` writes the image files that the guest gets (called by scripts/test-vm.sh
before it packs the initramfs); without it the cases run (scripts/test-vm.sh gives the
kernel, the initramfs and the tools). Each case is checked here, against the simulator's
memory dump and report: exit codes, memory, record sends, time against the line model
of docs/PERFORMANCE.md, what the guest's driver says of the modem lines and the port's
holder, the port list, the station under USB plug and unplug, and the station on the UART
with its boards changed at the line's end.
"""
import argparse
import json
import os
import pathlib
import signal
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from vm_machine import Machine, Simulator, VmError, read_intel_hex  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
BAUD = 9600
BIG_RECORDS, BIG_LENGTH = 240, 256
GUEST_IMAGES = "/zov/img"
# The device's span against the line model: within 5 % on an otherwise idle 2-core
# machine (+1.7 to +3.7 %), up to +9 % with other work beside the VM, whose guest turns
# then run long. A run can never be much quicker than the line; the bound above catches
# a write that waits wrongly (a frame's line time too many is +87 %).
TIME_TARGET = 0.05
TIME_BOUNDS = (-0.05, 0.15)
FTDI_IDS = ("0403", "6001")        # what QEMU's usb-serial presents
USB_SERIAL = "ZOV0001"
FAILED_TEXT = "Nie udało się zaprogramować urządzenia!"
# udev's name for it: usb-<manufacturer>_<product>_<serial>-if<interface>-port<port>.
BY_ID = f"/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_{USB_SERIAL}-if00-port0"
# The worker's first erase waits until the machine has been up 20 s (its tick count
# starts at boot): the runs begin after that.
UPTIME_BEFORE_RUNS_S = 21


def big_image_bytes():
    """240 × 256 bytes, each address's byte known by definition."""
    return bytes(((a * 7) ^ (a >> 8)) & 0xFF for a in range(BIG_RECORDS * BIG_LENGTH))


def write_intel_hex(data, path):
    lines = []
    for offset in range(0, len(data), 16):
        chunk = data[offset:offset + 16]
        raw = bytes([len(chunk), offset >> 8, offset & 0xFF, 0]) + chunk
        lines.append(":" + (raw + bytes([(-sum(raw)) & 0xFF])).hex().upper())
    lines.append(":00000001FF")
    path.write_text("\n".join(lines) + "\n")


def make_images(zovimg, folder):
    folder.mkdir(parents=True, exist_ok=True)
    write_intel_hex(big_image_bytes(), folder / "big.hex")
    subprocess.run([zovimg, "pack", str(folder / "big.hex"), "-o", str(folder / "big.zov"),
                    "--version", "205"], check=True, stdout=subprocess.DEVNULL)
    (folder / "big.hex").unlink()


def line_model_ms(lengths, lumps_ms=0):
    """docs/PERFORMANCE.md: 980 + 59 + N × ((L + 10) / 0.96 + 40 + MS) ms."""
    return 980 + 59 + sum((length + 10) / (BAUD / 10 / 1000) + 40 + lumps_ms for length in lengths)


class Cases:
    def __init__(self, args):
        self.args = args
        self.work = pathlib.Path(args.work)
        self.failures = []
        self.plugs = 0
        self.figures = []
        self.vm = Machine(args.arch, args.kernel, args.initrd, str(self.work),
                          str(self.work / "console.log"))
        self.uart = self.vm.uart_port
        print(f"vm: {args.arch} kernel {self.vm.kernel_release} booted in {self.vm.boot_s:.1f} s")
        demo = (ROOT / "resources" / "demo_firmware.hex").read_text()
        self.images = {
            "embedded": ("", read_intel_hex(demo)),
            "240x256": (f"--image {GUEST_IMAGES}/big.zov",
                        dict(enumerate(big_image_bytes()))),
        }

    # ---- helpers ----

    def check(self, case, condition, what):
        if not condition:
            self.failures.append(f"{case}: {what}")
            print(f"  FAILED: {what}")
        return condition

    def sim(self, name, options=()):
        return Simulator(self.args.sim, str(self.work / name), ["--baud", str(BAUD)] + list(options))

    def plug(self, sim):
        """A fresh FTDI adapter leading to sim; waits until the guest's driver has made
        ttyUSB0 and returns the adapter's name."""
        self.plugs += 1
        name = f"ftdi{self.plugs}"
        self.vm.plug(name, sim, USB_SERIAL)
        rc, out = self.vm.run("for i in $(seq 300); do [ -e /dev/ttyUSB0 ] && exit 0; "
                              "sleep 0.1; done; ls /dev; exit 1")
        if rc != 0:
            raise VmError(f"no /dev/ttyUSB0 after plugging {name}: {out}")
        return name

    def unplug(self, name):
        self.vm.unplug(name)
        rc, _ = self.vm.run("for i in $(seq 300); do [ -e /dev/ttyUSB0 ] || exit 0; "
                            "sleep 0.1; done; exit 1")
        if rc != 0:
            raise VmError(f"/dev/ttyUSB0 stayed after unplugging {name}")

    def guest_results(self, out):
        """KEY=VALUE words of the guest's "result PORT ..." lines, by port."""
        results = {}
        for line in out:
            words = line.split()
            if words and words[0] == "result":
                results[words[1]] = dict(w.split("=", 1) for w in words[2:])
        return results

    def run_both(self, flash_options, extra="", seconds=300):
        """zovflash on the UART and on ttyUSB0 at once; extra runs while both hold their
        ports. Gives each port's exit code and run time (guest clock), and the output."""
        script = f"""
up() {{ cut -d' ' -f1 /proc/uptime; }}
for p in {self.uart} /dev/ttyUSB0; do
    n=$(basename $p)
    (t0=$(up); zovflash --port $p {flash_options} > /tmp/$n.out 2>&1; rc=$?
     echo "result $p rc=$rc t0=$t0 t1=$(up)" > /tmp/$n.res) &
done
{extra}
wait
for p in {self.uart} /dev/ttyUSB0; do
    n=$(basename $p); cat /tmp/$n.res; sed "s|^|out $p |" /tmp/$n.out
done
zovflash --list-ports
for p in {self.uart} /dev/ttyUSB0; do port_lines $p | sed "s|^|after $p |"; done
"""
        rc, out = self.vm.run(script, seconds)
        if rc != 0:
            raise VmError(f"guest script failed ({rc}): {out}")
        return self.guest_results(out), out

    def port_given_back(self, case, out, ports):
        for port in ports:
            listed = [l for l in out if l.startswith(port + "  ")]
            self.check(case, listed and listed[0].split("  ")[1] == "free",
                       f"{port} not listed free after the run: {listed}")
            after = [l for l in out if l.startswith(f"after {port} ")]
            self.check(case, after and "held=0" in after[0], f"{port} still held: {after}")

    def program_checks(self, case, port, result, sim, expected):
        self.check(case, result.get("rc") == "0", f"{port}: exit {result.get('rc')}")
        report = sim.report()
        records = report["records"]
        memory = sim.memory()
        self.check(case, memory == expected,
                   f"{port}: memory differs from the image ({len(memory)} bytes against "
                   f"{len(expected)})")
        sends = [r["times_sent"] for r in records]
        self.check(case, sends and all(s == 1 for s in sends),
                   f"{port}: records sent {sends} times")
        self.check(case, report["final"], f"{port}: no final command")
        # The device's span (its first received frame to the final command, on the
        # simulator's clock) against the model less its 40 ms of turns before the first
        # request: the program's start under emulation is the VM's cost, not the line's.
        received = [f for f in report["frames"] if f["dir"] == "rx"]
        final = [f["t_ms"] for f in received if f["kind"] == "final"]
        span_ms = final[-1] - received[0]["t_ms"] if final else 0
        wall_ms = (float(result["t1"]) - float(result["t0"])) * 1000
        model = line_model_ms([r["length"] for r in records]) - 40
        off = span_ms / model - 1
        self.figures.append(f"{case} {port}: span {span_ms:.0f} ms, model {model:.0f} ms, "
                            f"{off * 100:+.1f} %, wall {wall_ms:.0f} ms")
        print(f"  {port}: {len(records)} records, device span {span_ms:.0f} ms against the "
              f"line model's {model:.0f} ms ({off * 100:+.1f} %); zovflash ran {wall_ms:.0f} ms")
        if abs(off) > TIME_TARGET:
            print(f"  {port}: outside the 5 % target (a loaded machine slows the guest)")
        self.check(case, TIME_BOUNDS[0] <= off <= TIME_BOUNDS[1],
                   f"{port}: span {span_ms:.0f} ms is off the line model's {model:.0f} ms "
                   f"by {off * 100:+.1f} %")

    # ---- the cases ----

    def case_list_ports(self):
        """ttyUSB0 with its USB ids and by-id link, beside the UART."""
        case = "list-ports"
        sim = self.sim(case)
        name = self.plug(sim)
        rc, out = self.vm.run("by-id; ls /dev/serial/by-id; zovflash --list-ports; "
                              "zovflash --list-ports --json")
        self.unplug(name)
        sim.stop()
        self.check(case, rc == 0, f"exit {rc}")
        entries = {}
        for line in out:
            if line.startswith("{"):
                entry = json.loads(line)
                entries[entry["port"]] = entry
        usb = entries.get("/dev/ttyUSB0", {})
        self.check(case, (usb.get("vendor_id"), usb.get("product_id")) == FTDI_IDS,
                   f"ttyUSB0 ids: {usb}")
        self.check(case, usb.get("serial") == USB_SERIAL, f"ttyUSB0 serial: {usb}")
        self.check(case, usb.get("by_id") == BY_ID, f"ttyUSB0 by-id {usb.get('by_id')}, not {BY_ID}")
        plain = [l for l in out if l.startswith("/dev/ttyUSB0  ")]
        self.check(case, plain and f"USB {FTDI_IDS[0]}:{FTDI_IDS[1]}" in plain[0] and BY_ID in plain[0],
                   f"plain line: {plain}")
        self.check(case, self.uart in entries, f"{self.uart} not listed")
        print(f"  {plain[0] if plain else out}")

    def wait_uptime(self):
        self.vm.run(f"while [ $(cut -d. -f1 /proc/uptime) -lt {UPTIME_BEFORE_RUNS_S} ]; do "
                    "sleep 0.5; done", 60)

    def case_program(self, image):
        """Through both drivers at once: exit 0, memory, each record once, time. While
        both run: DTR and RTS as the guest's driver reports them, and a second zovflash
        refused with its reason."""
        case = f"program-{image}"
        option, expected = self.images[image]
        uart_sim = self.sim(f"{case}-uart")
        usb_sim = self.sim(f"{case}-usb")
        self.vm.wire_uart(uart_sim)
        name = self.plug(usb_sim)
        extra = f"""
for p in {self.uart} /dev/ttyUSB0; do
    port_lines $p --wait-held 60 | sed "s|^|lines $p |"
    zovflash --port $p --yes > /tmp/second.out 2>&1
    echo "second $p rc=$? $(tr '\\n' ' ' < /tmp/second.out)"
done
"""
        results, out = self.run_both(f"{option} --yes --timeout 300", extra)
        self.unplug(name)
        self.vm.wire_uart(None)
        uart_sim.stop()
        usb_sim.stop()
        for port, sim in ((self.uart, uart_sim), ("/dev/ttyUSB0", usb_sim)):
            self.program_checks(case, port, results.get(port, {}), sim, expected)
            lines = [l for l in out if l.startswith(f"lines {port} ")]
            self.check(case, lines and "dtr=1 rts=1 held=1" in lines[0],
                       f"{port}: modem lines while held: {lines}")
            second = [l for l in out if l.startswith(f"second {port} ")]
            self.check(case, second and "rc=4" in second[0] and "zovflash (pid" in second[0],
                       f"{port}: second zovflash: {second}")
        self.port_given_back(case, out, (self.uart, "/dev/ttyUSB0"))

    def case_fault(self, case, sim_options, expect_rc, expect_text, record=None, sends=None):
        """A device that fails mid-run: the documented exit code and message, and the
        port given back."""
        uart_sim = self.sim(f"{case}-uart", sim_options)
        usb_sim = self.sim(f"{case}-usb", sim_options)
        self.vm.wire_uart(uart_sim)
        name = self.plug(usb_sim)
        results, out = self.run_both("--yes --timeout 120", seconds=200)
        rc, after = self.vm.run("ls /dev/ttyUSB* 2>/dev/null; true")
        if after:
            self.unplug(name)
        else:
            self.vm.unplug(name)
        self.vm.wire_uart(None)
        uart_sim.stop()
        usb_sim.stop()
        ports = (self.uart, "/dev/ttyUSB0")
        for port in ports:
            result = results.get(port, {})
            messages = [l for l in out if l.startswith(f"out {port} ")]
            print(f"  {port}: exit {result.get('rc')}, "
                  f"{messages[-1][len(port) + 5:] if messages else 'no output'}")
            self.check(case, result.get("rc") == str(expect_rc),
                       f"{port}: exit {result.get('rc')}, expected {expect_rc}")
            self.check(case, any(expect_text in m for m in messages),
                       f"{port}: no '{expect_text}' in {messages[-3:]}")
            if record is not None:
                records = (uart_sim if port == self.uart else usb_sim).report()["records"]
                got = records[record]["times_sent"] if len(records) > record else 0
                self.check(case, got == sends, f"{port}: record {record} sent {got} times, not {sends}")
        self.port_given_back(case, out, [p for p in ports if p != "/dev/ttyUSB0" or after])

    def case_unplug(self):
        """The adapter pulled out in the middle of the records: the driver hangs the
        port up under zovflash, which ends with exit 1 and its reason."""
        case = "unplug"
        sim = self.sim(case)
        name = self.plug(sim)
        self.vm.run("rm -f /tmp/u.json; (zovflash --port /dev/ttyUSB0 --yes --json --timeout 120 "
                    "> /tmp/u.json 2>&1; echo $? > /tmp/u.rc) > /dev/null 2>&1 &")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            _, found = self.vm.run("grep -c '\"done\":3,' /tmp/u.json; true")
            if found and found[0] != "0":
                break
            time.sleep(0.2)
        self.vm.unplug(name)
        rc, out = self.vm.run("while [ ! -s /tmp/u.rc ]; do sleep 0.1; done; cat /tmp/u.rc; "
                              "grep '\"event\":\"result\"' /tmp/u.json", 120)
        sim.stop()
        result = json.loads(out[1]) if len(out) > 1 else {}
        print(f"  exit {out[0] if out else '?'}: {result.get('message')}")
        self.check(case, out and out[0] == "1", f"exit {out[:1]}, expected 1")
        self.check(case, result.get("result") == "failed" and result.get("message"),
                   f"result {result}")
        sends = [r["times_sent"] for r in sim.report()["records"]]
        self.check(case, 3 <= len(sends) < 11, f"the device received {len(sends)} records")

    # ---- a station in the guest, its files under /tmp/NAME.* ----

    def station_start(self, name, port):
        self.vm.run(f"rm -f /tmp/{name}.json /tmp/{name}.log; (zovflash --station --port {port} "
                    f"--yes --json --log /tmp/{name}.log > /tmp/{name}.json 2> /tmp/{name}.err "
                    f"& echo $! > /tmp/{name}.pid)")

    def station_log(self, name, sessions=False):
        """The boards' record lines, or with sessions=True the station's own at its end."""
        _, lines = self.vm.run(f"cat /tmp/{name}.log 2>/dev/null; true")
        records = [json.loads(l) for l in lines if l.startswith("{")]
        return [r for r in records if bool(r.get("session")) == sessions]

    def station_stuck(self, name, what):
        """What the station showed and where its threads wait, then the failure."""
        _, seen = self.vm.run(
            f"tail -n 15 /tmp/{name}.json; cat /tmp/{name}.err; ls -l /dev/ttyUSB* "
            f"/proc/$(cat /tmp/{name}.pid)/fd; for t in /proc/$(cat /tmp/{name}.pid)/task/*; do "
            "echo $t $(cat $t/wchan); cat $t/stack; done; dmesg | tail -n 25; true")
        print("\n".join("  | " + l for l in seen))
        raise VmError(what)

    def station_wait_log(self, name, count, seconds=120):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            lines = self.station_log(name)
            if len(lines) >= count:
                return lines
            time.sleep(0.5)
        self.station_stuck(name, f"the station logged {len(self.station_log(name))} boards, "
                                 f"not {count}")

    def station_wait_event(self, name, pattern, seconds=60):
        """Waits for a line of the station's --json output that holds pattern."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            _, found = self.vm.run(f"grep -c -F '{pattern}' /tmp/{name}.json; true")
            if found and found[0] != "0":
                return
            time.sleep(0.2)
        self.station_stuck(name, f"the station never showed {pattern}")

    def station_stop(self, name):
        _, out = self.vm.run(f"kill -TERM $(cat /tmp/{name}.pid); "
                             f"while kill -0 $(cat /tmp/{name}.pid) 2>/dev/null; do sleep 0.1; "
                             f"done; cat /tmp/{name}.err; tail -n 1 /tmp/{name}.json", 60)
        return out

    def case_station(self):
        """The station on ttyUSB0 under real plug and unplug: each plugged board
        programmed once, an unplug mid-run a failure with its reason, the re-plug the next
        board, and the vanished port never held."""
        case = "station"
        self.station_start("st", "/dev/ttyUSB0")
        boards = []

        def waiting_for_port(device):
            # The operator takes the board away and plugs the next once the station has
            # seen it go: a re-plug quicker than the station's look is another matter.
            self.station_wait_event("st", f'"device":{device},"text":"waiting for the port"')

        def held_usb():
            _, lines = self.vm.run("ls -l /proc/$(cat /tmp/st.pid)/fd | grep ttyUSB; true")
            return lines

        def programmed_and_unplugged(number):
            """Board number plugged, on record once programmed, then unplugged."""
            sim = self.sim(f"{case}-{number}")
            name = self.plug(sim)
            lines = self.station_wait_log("st", number)
            self.unplug(name)
            sim.stop()
            boards.append(("programmed", sim, lines[number - 1]))

        programmed_and_unplugged(1)
        waiting_for_port(2)
        # Board 2: unplugged while its records are being written.
        sim = self.sim(f"{case}-2")
        name = self.plug(sim)
        self.station_wait_event("st", '"event":"progress","port":"/dev/ttyUSB0","device":2,"done":3,')
        self.vm.unplug(name)
        lines = self.station_wait_log("st", 2)
        sim.stop()
        boards.append(("failed", sim, lines[1]))
        held_after_unplug = held_usb()
        rc, gone = self.vm.run("for i in $(seq 300); do [ -e /dev/ttyUSB0 ] || exit 0; "
                               "sleep 0.1; done; exit 1")
        self.check(case, rc == 0, "ttyUSB0 stayed after the unplug")
        waiting_for_port(3)
        # Board 3: the re-plug is the next board, on ttyUSB0 again (nothing held the old).
        programmed_and_unplugged(3)
        out = self.station_stop("st")
        lines = self.station_log("st")
        self.check(case, len(lines) == 3, f"{len(lines)} boards logged, not 3")
        sessions = self.station_log("st", sessions=True)
        self.check(case, len(sessions) == 1 and sessions[0].get("programmed") == 2 and
                   sessions[0].get("failed") == 1, f"the station's own line: {sessions}")
        for number, (expected, sim, line) in enumerate(boards, 1):
            records = sim.report()["records"]
            print(f"  board {number}: {line['result']} ({line['message']}), "
                  f"{line['record_sends']} record sends")
            self.check(case, line["device"] == number, f"board {number} logged as {line['device']}")
            self.check(case, line["result"] == expected,
                       f"board {number}: {line['result']}, expected {expected}")
            if expected == "programmed":
                self.check(case, sim.memory() == self.images["embedded"][1],
                           f"board {number}: memory differs from the image")
                self.check(case, all(r["times_sent"] == 1 for r in records),
                           f"board {number}: records sent {[r['times_sent'] for r in records]}")
            else:
                self.check(case, line["message"], f"board {number}: failed without a reason")
        self.check(case, not held_after_unplug,
                   f"the station held the vanished port: {held_after_unplug}")
        print(f"  station: {out[-1] if out else 'no summary'}")

    def case_station_uart(self):
        """The station on the UART with the line kept and the boards changed at its end,
        as at a fixture's cable: board 1 pulled mid-run with board 2 on half a second
        later, before the run has given up; board 3 on right after the third probe that
        found no board. Boards 2 and 3 programmed once each, board 1 failed with its
        reason."""
        case = "station-uart"
        self.station_start("su", self.uart)
        self.station_wait_event("su", '"device":1,"text":"waiting for a device"')
        sim = self.sim(case, ["--boards", "3", "--pull-after-record", "5", "--pull-gap", "500",
                              "--swap-after-requests", "3", "--exit-after-final"])
        self.vm.wire_uart(sim)
        lines = self.station_wait_log("su", 3)
        sim.stop()
        self.vm.wire_uart(None)
        out = self.station_stop("su")
        self.check(case, len(lines) == 3, f"{len(lines)} boards logged, not 3")
        sessions = self.station_log("su", sessions=True)
        self.check(case, len(sessions) == 1 and sessions[0].get("programmed") == 2 and
                   sessions[0].get("failed") == 1, f"the station's own line: {sessions}")
        folder = pathlib.Path(sim.folder)
        for number, line in enumerate(lines[:3], 1):
            with open(folder / f"report-{number}.json") as f:
                records = json.load(f)["records"]
            print(f"  board {number}: {line['result']} ({line['message']}), "
                  f"{line['record_sends']} record sends")
            self.check(case, line["device"] == number, f"board {number} logged as {line['device']}")
            if number == 1:
                self.check(case, line["result"] == "failed" and
                           line["message"] == FAILED_TEXT + " (rekord 6 z 11)",
                           f"board 1: {line['result']} ({line['message']})")
                self.check(case, len(records) == 5, f"board 1 received {len(records)} records")
                continue
            self.check(case, line["result"] == "programmed",
                       f"board {number}: {line['result']}, expected programmed")
            memory = read_intel_hex((folder / f"memory-{number}.hex").read_text())
            self.check(case, memory == self.images["embedded"][1],
                       f"board {number}: memory differs from the image")
            self.check(case, all(r["times_sent"] == 1 for r in records),
                       f"board {number}: records sent {[r['times_sent'] for r in records]}")
        print(f"  station: {out[-1] if out else 'no summary'}")

    def run(self, selected):
        started = time.monotonic()
        try:
            plan = [("list-ports", self.case_list_ports),
                    ("wait", self.wait_uptime),
                    ("program-embedded", lambda: self.case_program("embedded")),
                    ("program-240x256", lambda: self.case_program("240x256")),
                    # The record's 12th send unanswered ends the run.
                    ("silent", lambda: self.case_fault(
                        "silent", ["--withhold-record", "3:1000"], 1, FAILED_TEXT, 3, 12)),
                    ("hangup", lambda: self.case_fault(
                        "hangup", ["--hangup-after-record", "4"], 1, FAILED_TEXT)),
                    ("unplug", self.case_unplug),
                    ("station", self.case_station),
                    ("station-uart", self.case_station_uart)]
            for name, step in plan:
                if selected and name not in selected and name != "wait":
                    continue
                t = time.monotonic()
                if name != "wait":
                    print(f"vm case {name}")
                step()
                if name != "wait":
                    print(f"  ({time.monotonic() - t:.1f} s)")
        except VmError as error:
            self.failures.append(f"harness: {error}")
            print(f"  FAILED: {error}")
        finally:
            whole = self.vm.power_off()
        print(f"vm: powered off {whole:.1f} s after start ({time.monotonic() - started:.1f} s of cases)")
        if self.args.keep:
            subprocess.run(["cp", "-r", str(self.work) + "/.", self.args.keep], check=False)
        for f in self.failures:
            print(f"FAILED {f}")
        print(f"vm: {len(self.failures)} failed checks")
        return 1 if self.failures else 0


def main():
    # A SIGTERM (a timeout's) ends the program through its exit handlers, VM included.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if len(sys.argv) == 3 and sys.argv[1] == "images":
        make_images(os.environ.get("ZOVIMG", "zovimg"), pathlib.Path(sys.argv[2]))
        return 0
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--arch", default="amd64")
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--initrd", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--keep")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    return Cases(args).run(args.cases)


if __name__ == "__main__":
    sys.exit(main())
