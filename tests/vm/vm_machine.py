"""The VM of the real-driver cases: QEMU under software emulation with Debian's kernel and
the busybox initramfs of scripts/test-vm.sh, its control line (the guest's agent runs the
commands sent here), its monitor (USB plug and unplug, the UART's wiring), and the
simulators on this machine that its serial devices lead to."""

import atexit
import base64
import json
import os
import queue
import select
import signal
import socket
import subprocess
import threading
import time
import tty

BOOT_S = 120  # a generous bound: the boot takes a few seconds under emulation


class VmError(Exception):
    pass


class Simulator:
    """zovsim on a pseudo-terminal of this machine, with its memory dump and report."""

    def __init__(self, zovsim, folder, options):
        os.makedirs(folder, exist_ok=True)
        self.folder = folder
        self.dump = os.path.join(folder, "memory.hex")
        self.report_path = os.path.join(folder, "report.json")
        out_path = os.path.join(folder, "sim.out")
        self.out = open(out_path, "w+")
        self.proc = subprocess.Popen(
            [zovsim, "--report", self.report_path, "--dump", self.dump] + options,
            stdout=self.out, stderr=subprocess.STDOUT)
        # A case that fails half-way leaves none behind.
        atexit.register(self._kill)
        deadline = time.monotonic() + 10
        self.port = ""
        while not self.port and time.monotonic() < deadline:
            self.out.seek(0)
            self.port = self.out.readline().strip()
            if not self.port:
                time.sleep(0.02)
        if not self.port:
            self.proc.kill()
            raise VmError("zovsim gave no port")

    def _kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def stop(self):
        """Ends the simulator (its dump and report are written on the way out)."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(timeout=20)
        self.out.close()

    def report(self):
        with open(self.report_path) as f:
            return json.load(f)

    def memory(self):
        with open(self.dump) as f:
            return read_intel_hex(f.read())


def read_intel_hex(text):
    """Address -> byte of an Intel HEX text (data and extended address records)."""
    memory = {}
    base = 0
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith(":"):
            continue
        raw = bytes.fromhex(line[1:])
        if sum(raw) & 0xFF:
            raise VmError(f"bad checksum in {line}")
        count, address, kind = raw[0], (raw[1] << 8) | raw[2], raw[3]
        data = raw[4:4 + count]
        if kind == 0:
            for i, b in enumerate(data):
                memory[base + address + i] = b
        elif kind == 2:
            base = ((data[0] << 8) | data[1]) << 4
        elif kind == 4:
            base = ((data[0] << 8) | data[1]) << 16
        elif kind == 1:
            break
    return memory


class UartRelay(threading.Thread):
    """Carries a UART's bytes between QEMU's socket and the pseudo-terminal of the
    simulator of the moment, for a UART whose chardev cannot be changed under it (the
    PL011). Bytes with no simulator behind them are dropped, as on an open line."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.sock = socket.socket(socket.AF_UNIX)
        for _ in range(200):
            try:
                self.sock.connect(path)
                break
            except OSError:
                time.sleep(0.05)
        self.fd = None
        self.lock = threading.Lock()
        self.start()

    def lead_to(self, port):
        fd = None
        if port:
            fd = os.open(port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
            tty.setraw(fd)
        with self.lock:
            old, self.fd = self.fd, fd
        if old is not None:
            os.close(old)

    def run(self):
        while True:
            with self.lock:
                fd = self.fd
            ready, _, _ = select.select([self.sock] + ([fd] if fd is not None else []), [], [], 0.05)
            try:
                if self.sock in ready:
                    data = self.sock.recv(4096)
                    if not data:
                        return
                    if fd is not None:
                        os.write(fd, data)
                if fd is not None and fd in ready:
                    self.sock.sendall(os.read(fd, 4096))
            except OSError:
                # The simulator hung up, or was changed meanwhile: nothing behind the line.
                with self.lock:
                    if self.fd == fd:
                        self.fd = None
                        os.close(fd)


class Machine:
    """One QEMU guest. Its UART under test is wired to a null device until a case gives
    it a simulator; USB adapters are plugged per case."""

    def __init__(self, arch, kernel, initrd, work, log_path):
        self.arch = arch
        self.work = work
        self.monitor_path = os.path.join(work, "monitor")
        self.log = open(log_path, "w", buffering=1)
        self.lines = queue.Queue()
        self.tag = 0
        self.uart_port = "/dev/ttyS1" if arch == "amd64" else "/dev/ttyAMA0"
        self.lock = threading.Lock()
        common = ["-m", "512", "-smp", "2", "-nodefaults", "-no-user-config", "-display", "none",
                  "-no-reboot", "-kernel", kernel, "-initrd", initrd,
                  "-device", "qemu-xhci,id=xhci",
                  "-monitor", f"unix:{self.monitor_path},server=on,wait=off"]
        if arch == "amd64":
            # The 16550 takes a new chardev under it: its line leads straight to each
            # simulator's pseudo-terminal.
            command = ["qemu-system-x86_64", "-accel", "tcg", "-M", "pc", "-chardev", "null,id=uart",
                       "-append", "console=ttyS0 loglevel=3 zov.ctl=ttyS0 panic=-1",
                       "-chardev", "stdio,id=ctl,signal=off",
                       "-device", "isa-serial,chardev=ctl,index=0",
                       "-device", "isa-serial,chardev=uart,index=1"] + common
        else:
            uart_socket = os.path.join(work, "uart")
            command = ["qemu-system-aarch64", "-accel", "tcg", "-M", "virt", "-cpu", "cortex-a53",
                       "-chardev", f"socket,id=uart,path={uart_socket},server=on,wait=off",
                       "-append", "console=hvc0 loglevel=3 zov.ctl=hvc0 panic=-1",
                       "-serial", "chardev:uart",
                       "-chardev", "stdio,id=ctl,signal=off",
                       "-device", "virtio-serial-device", "-device", "virtconsole,chardev=ctl"] + common
        self.started = time.monotonic()
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        # However this program ends, the VM does not outlive it.
        atexit.register(self._kill)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.relay = UartRelay(uart_socket) if arch == "arm64" else None
        self.kernel_release = self._expect("@@ready", BOOT_S).split(" ", 1)[1]
        self.boot_s = time.monotonic() - self.started
        self.monitor = socket.socket(socket.AF_UNIX)
        self.monitor.connect(self.monitor_path)
        self.monitor.settimeout(30)
        self._monitor_reply()

    def _kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode(errors="replace").rstrip("\r\n")
            self.log.write(line + "\n")
            if line.startswith("@@"):
                self.lines.put(line)
        self.lines.put(None)

    def _next_line(self, deadline, late):
        """The guest's next line, or VmError(late) once the deadline has passed."""
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise VmError(late)
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise VmError("the VM ended")
            return line

    def _expect(self, prefix, seconds):
        deadline = time.monotonic() + seconds
        while True:
            line = self._next_line(deadline, f"no '{prefix}' from the guest within {seconds} s")
            if line.startswith(prefix):
                return line

    def run(self, script, seconds=60):
        """Runs a shell script in the guest; returns its exit code and output lines."""
        with self.lock:
            self.tag += 1
            tag = str(self.tag)
            payload = base64.b64encode(script.encode()).decode()
            self.proc.stdin.write(f"RUN {tag} {payload}\n".encode())
            self.proc.stdin.flush()
            output = []
            deadline = time.monotonic() + seconds
            while True:
                line = self._next_line(deadline, f"guest command {tag} did not end within {seconds} s")
                parts = line.split(" ", 2)
                if parts[0] == "@@o" and parts[1] == tag:
                    output.append(parts[2] if len(parts) > 2 else "")
                elif parts[0] == "@@rc" and parts[1] == tag:
                    return int(parts[2]), output

    def _monitor_reply(self):
        data = b""
        while not data.endswith(b"(qemu) "):
            chunk = self.monitor.recv(4096)
            if not chunk:
                raise VmError("the monitor closed")
            data += chunk
        # The monitor echoes the command with terminal escapes; keep the text lines.
        text = data.decode(errors="replace").replace("\r", "")
        return "\n".join(l for l in text.split("\n")[1:-1] if "\x1b" not in l).strip()

    def hmp(self, command):
        """One command on QEMU's human monitor; returns what it printed."""
        self.log.write(f"(monitor) {command}\n")
        self.monitor.sendall(command.encode() + b"\n")
        reply = self._monitor_reply()
        if reply:
            self.log.write(f"(monitor reply) {reply}\n")
        return reply

    def wire_uart(self, sim):
        """The UART's line leads to sim's pseudo-terminal (None: to nothing)."""
        if self.relay:
            self.relay.lead_to(sim.port if sim else None)
            return
        backend = f"serial,path={sim.port}" if sim else "null"
        reply = self.hmp(f"chardev-change uart {backend}")
        if "rror" in reply:
            raise VmError(f"chardev-change: {reply}")

    def plug(self, name, sim, serial):
        """Plugs an FTDI adapter named name whose line leads to sim."""
        reply = self.hmp(f"chardev-add serial,id={name}c,path={sim.port}")
        reply += self.hmp(f"device_add usb-serial,id={name},chardev={name}c,bus=xhci.0,"
                          f"serial={serial}")
        if "rror" in reply:
            raise VmError(f"plug: {reply}")

    def unplug(self, name):
        reply = self.hmp(f"device_del {name}")
        if "rror" in reply:
            raise VmError(f"device_del: {reply}")
        # The chardev can go only once the device that uses it has.
        for _ in range(200):
            if "rror" not in self.hmp(f"chardev-remove {name}c"):
                return
            time.sleep(0.05)
        raise VmError(f"chardev {name}c stayed in use")

    def power_off(self):
        try:
            self.proc.stdin.write(b"OFF\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout=60)
        except (subprocess.TimeoutExpired, BrokenPipeError):
            self.proc.kill()
            self.proc.wait()
        self.reader.join(timeout=10)
        self.log.close()
        return time.monotonic() - self.started
