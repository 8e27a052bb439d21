#!/usr/bin/env python3
"""Boots the usb tests' guest under QEMU (TCG: no KVM needed) and serves it from the host.

The guest has an xHCI bus with QEMU's FTDI USB serial adapter on it, driven by the guest kernel's
own ftdi_sio as /dev/ttyUSB0, and the host's root over 9p, read-only; it runs the test program
(usb_adapter_tests) there in a chroot. The adapter's other end is a socket here: this script reads
what the guest sends and sends what the guest asks for. The guest asks over its second serial
port (/dev/ttyS1), one line a request, one line an answer:

    plug ID CHARDEV USBPORT SERIAL|-    device_add usb-serial (- : without a serial number)
    unplug ID                           device_del, answered once QEMU has removed it
    send CHARDEV HEX                    these bytes to the guest through that adapter
    pattern CHARDEV COUNT               COUNT bytes of pattern() through that adapter
    take CHARDEV COUNT MS               the next COUNT bytes the guest sent, as hex
    clear CHARDEV                       forgets what the guest sent so far
    wire                                "dtr=D rts=R": the modem lines as the adapter last got
                                        them from the driver (QEMU's trace of its control requests)

Every QEMU this starts is killed when this script ends, however it ends: the guest's exit, a
failure here, the watchdog (--timeout) or this script being killed (the parent-death signal).

    usb_host.py --guest CACHE_DIR --init guest_init.sh --program P [--timeout S]
                [--filter GTEST_FILTER]
"""
import argparse
import ctypes
import json
import os
import re
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

CHARDEVS = ["adapter0"]
# The adapter present at boot, as the guest's tests expect to find it between cases.
FIRST_ADAPTER = ("usb0", "adapter0", "1", "KORVEL01")
SANITIZER_OPTIONS = ["ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"]
MDM_CTRL = 0x4001  # FTDI's "set modem control", a vendor request to the device
CONTROL = re.compile(r"usb_serial_handle_control dev \S+ got control 0x([0-9a-f]+), value 0x([0-9a-f]+)")


def pattern(count):
    """Every byte value, in an order that is not the counting one: byte i is (i + i // 251) % 256."""
    return bytes((i + i // 251) % 256 for i in range(count))


def die_with_parent():
    # PR_SET_PDEATHSIG: QEMU gets SIGKILL when this script goes, even by kill -9.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)


def connect(path, deadline):
    while True:
        try:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.connect(path)
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class Adapter:
    """The host's end of one adapter chardev: everything the guest sent through it."""

    def __init__(self, sock):
        self.sock = sock
        self.received = bytearray()
        self.changed = threading.Condition()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        while True:
            try:
                data = self.sock.recv(65536)
            except OSError:
                return
            if not data:
                return
            with self.changed:
                self.received += data
                self.changed.notify_all()

    def take(self, count, seconds):
        deadline = time.monotonic() + seconds
        with self.changed:
            while len(self.received) < count and time.monotonic() < deadline:
                self.changed.wait(deadline - time.monotonic())
            got = bytes(self.received[:count])
            del self.received[:count]
            return got


class Qmp:
    """QEMU's monitor: commands, and the events that come between their answers."""

    def __init__(self, sock):
        self.file = sock.makefile("rw")
        self.answers = queue.Queue()
        self.events = []
        self.changed = threading.Condition()
        self.file.readline()  # the greeting
        threading.Thread(target=self.read, daemon=True).start()
        self.command("qmp_capabilities")

    def read(self):
        for line in self.file:
            message = json.loads(line)
            if "event" in message:
                with self.changed:
                    self.events.append(message)
                    self.changed.notify_all()
            else:
                self.answers.put(message)

    def command(self, name, **arguments):
        self.file.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self.file.flush()
        answer = self.answers.get(timeout=30)
        if "error" in answer:
            raise RuntimeError(answer["error"].get("desc", str(answer["error"])))
        return answer.get("return")

    def wait_event(self, name, device, seconds):
        deadline = time.monotonic() + seconds
        with self.changed:
            while True:
                for event in self.events:
                    if event["event"] == name and event.get("data", {}).get("device") == device:
                        self.events.remove(event)
                        return True
                if time.monotonic() > deadline:
                    return False
                self.changed.wait(deadline - time.monotonic())


class Host:
    def __init__(self, args):
        self.args = args
        self.folder = tempfile.mkdtemp(prefix="korvel-usb-")
        self.qemu = None
        self.exit_status = None
        self.lines = {"dtr": 0, "rts": 0}
        self.lines_lock = threading.Lock()

    def guest_environment(self):
        """What the guest's init gets in its environment, as the kernel's command line passes it:
        the test program, and the sanitizers' options of a sanitizer build."""
        variables = {"KORVEL_GUEST_INIT": self.args.init, "KORVEL_GUEST_PROGRAM": self.args.program,
                     "KORVEL_GUEST_FILTER": self.args.filter}
        for name in SANITIZER_OPTIONS:
            if os.environ.get(name):
                variables[name] = os.environ[name]
        for name, value in variables.items():
            if not value or any(c.isspace() or c == '"' for c in value):
                raise SystemExit("cannot pass %s=%r on the kernel's command line" % (name, value))
        return ["%s=%s" % item for item in variables.items()]

    def command_line(self):
        sock = lambda name: os.path.join(self.folder, name + ".sock")  # noqa: E731
        line = [
            "qemu-system-x86_64", "-machine", "q35,accel=tcg", "-m", "512", "-smp", "1",
            "-nodefaults", "-display", "none", "-no-reboot",
            "-kernel", self.args.kernel, "-initrd", self.args.initramfs,
            "-append", " ".join(["console=ttyS0 quiet panic=-1"] + self.guest_environment()),
            "-chardev", "stdio,id=console,signal=off", "-serial", "chardev:console",
            "-chardev", "socket,id=control,path=%s,server=on,wait=off" % sock("control"),
            "-serial", "chardev:control",
            "-qmp", "unix:%s,server=on,wait=off" % sock("qmp"),
            "-fsdev", "local,id=root,path=/,readonly=on,security_model=none,multidevs=remap",
            "-device", "virtio-9p-pci,fsdev=root,mount_tag=host",
            "-device", "qemu-xhci,id=xhci",
            "-trace", "usb_serial_handle_control",
        ]
        for name in CHARDEVS:
            line += ["-chardev", "socket,id=%s,path=%s,server=on,wait=off" % (name, sock(name))]
        ident, chardev, port, serial = FIRST_ADAPTER
        line += ["-device", "usb-serial,id=%s,chardev=%s,bus=xhci.0,port=%s,serial=%s"
                 % (ident, chardev, port, serial)]
        return line, sock

    def run(self):
        line, sock = self.command_line()
        self.qemu = subprocess.Popen(line, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, preexec_fn=die_with_parent)
        threading.Thread(target=self.console, daemon=True).start()
        threading.Thread(target=self.trace, daemon=True).start()
        deadline = time.monotonic() + 30
        self.qmp = Qmp(connect(sock("qmp"), deadline))
        # The adapters' ends first: QEMU attaches an adapter to the bus only while its chardev
        # is connected.
        self.adapters = {name: Adapter(connect(sock(name), deadline)) for name in CHARDEVS}
        control = connect(sock("control"), deadline)
        threading.Thread(target=self.serve, args=(control,), daemon=True).start()
        self.qemu.wait()

    def console(self):
        for raw in self.qemu.stdout:
            text = raw.decode("utf-8", "replace").rstrip("\r\n")
            print(text, flush=True)
            found = re.search(r"korvel-guest-exit (\d+)", text)
            if found:
                self.exit_status = int(found.group(1))

    def trace(self):
        for raw in self.qemu.stderr:
            text = raw.decode("utf-8", "replace")
            found = CONTROL.search(text)
            if not found:
                sys.stdout.write("qemu: " + text)
                continue
            # The adapter's other requests (speed, word format) are not shown: hundreds a run.
            request, value = int(found.group(1), 16), int(found.group(2), 16)
            if request == MDM_CTRL:
                with self.lines_lock:
                    if value & 0x100:
                        self.lines["dtr"] = value & 1
                    if value & 0x200:
                        self.lines["rts"] = (value >> 1) & 1

    def serve(self, control):
        reader = control.makefile("r", encoding="ascii", newline="\n")
        for request in reader:
            words = request.split()
            try:
                answer = "ok " + self.answer(words)
            except Exception as error:  # noqa: BLE001: every failure goes back to the guest
                answer = "error %s: %s" % (type(error).__name__, error)
            control.sendall((answer.rstrip() + "\n").encode("ascii"))

    def answer(self, words):
        verb, rest = words[0], words[1:]
        if verb == "plug":
            ident, chardev, port, serial = rest
            options = {"driver": "usb-serial", "id": ident, "chardev": chardev, "bus": "xhci.0",
                       "port": port}
            # An empty serial property leaves the adapter without a serial number string.
            options["serial"] = "" if serial == "-" else serial
            self.qmp.command("device_add", **options)
            return ""
        if verb == "unplug":
            self.qmp.command("device_del", id=rest[0])
            if not self.qmp.wait_event("DEVICE_DELETED", rest[0], 10):
                raise RuntimeError("QEMU did not remove " + rest[0])
            return ""
        if verb == "send":
            self.adapters[rest[0]].sock.sendall(bytes.fromhex(rest[1]))
            return ""
        if verb == "pattern":
            self.adapters[rest[0]].sock.sendall(pattern(int(rest[1])))
            return ""
        if verb == "take":
            return self.adapters[rest[0]].take(int(rest[1]), int(rest[2]) / 1000).hex()
        if verb == "clear":
            adapter = self.adapters[rest[0]]
            with adapter.changed:
                adapter.received.clear()
            return ""
        if verb == "wire":
            with self.lines_lock:
                return "dtr=%d rts=%d" % (self.lines["dtr"], self.lines["rts"])
        raise ValueError("unknown request " + verb)

    def stop(self):
        if self.qemu is not None and self.qemu.poll() is None:
            self.qemu.kill()
            self.qemu.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    for name in ["guest", "init", "program"]:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--timeout", type=float, default=150)
    parser.add_argument("--filter", default="*", help="the guest's --gtest_filter")
    args = parser.parse_args()
    # guest_image.py's choice: the kernel and the initramfs made for it.
    args.kernel, args.initramfs = open(os.path.join(args.guest, "current")).read().split()
    # The guest finds them under the same paths as the host.
    args.init, args.program = os.path.abspath(args.init), os.path.abspath(args.program)
    for tool in ["qemu-system-x86_64"]:
        if shutil.which(tool) is None:
            print(tool + " is missing: scripts/setup installs it", file=sys.stderr)
            return 1
    host = Host(args)
    # The watchdog: QEMU is killed, and so the run ends, however the guest hangs.
    watchdog = threading.Timer(args.timeout, lambda: (print("usb_host: timed out after %g s"
                                                            % args.timeout, flush=True),
                                                      host.qemu and host.qemu.kill()))
    watchdog.daemon = True
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    started = time.monotonic()
    try:
        watchdog.start()
        host.run()
    finally:
        watchdog.cancel()
        host.stop()
    print("usb_host: guest ran %.1f s, exit status %s" % (time.monotonic() - started,
                                                          host.exit_status), flush=True)
    return 0 if host.exit_status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
