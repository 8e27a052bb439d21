#!/usr/bin/env python3
"""Makes the guest that the usb tests boot: Debian's own kernel, fetched as a package and unpacked
(never installed), and an initramfs with busybox, the modules for the xHCI bus, the FTDI adapter
and 9p over virtio, and a small init that loads them, mounts the host's root read-only and hands
over to the script that the kernel's command line names there (guest_init.sh). Both are kept in
the build tree, one folder per kernel, and made once.

    guest_image.py CACHE_DIR      writes the paths of the kernel and the initramfs to
                                  CACHE_DIR/current, one a line, for usb_host.py
"""
import gzip
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

KERNEL_META = "linux-image-amd64"
# The modules and what modprobe says they need, loaded in that order.
MODULES = ["xhci-pci", "ftdi_sio", "9pnet_virtio", "9p", "virtio_pci"]
INIT = b"""#!/bin/sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in $(cat /modules/order); do insmod "/modules/$module" || echo "insmod $module failed"; done
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144,cache=loose host /host
exec sh "/host$KORVEL_GUEST_INIT"
"""
# The image's name changes with what goes into it besides the kernel.
IMAGE = "initramfs-%s.gz" % hashlib.sha256(INIT + " ".join(MODULES).encode()).hexdigest()[:12]


def run(*args, **kwargs):
    return subprocess.run(args, check=True, text=True, capture_output=True, **kwargs).stdout


def kernel_package():
    """The real kernel package behind the meta package, e.g. linux-image-6.1.0-58-amd64."""
    for line in run("apt-cache", "depends", KERNEL_META).splitlines():
        line = line.strip()
        if line.startswith("Depends: linux-image-"):
            return line.split()[1]
    raise SystemExit(f"apt-cache names no kernel for {KERNEL_META}: run apt-get update")


def cached_folders(cache):
    return sorted(p for p in cache.glob("linux-image-*") if (p / IMAGE).exists())


def newc_entry(out, name, mode, data=b"", target=None):
    """One cpio "newc" record: the format the kernel unpacks, written here so that the image needs
    no file of the host but busybox and the modules."""
    body = target.encode() if target is not None else data
    fields = [0, mode, 0, 0, 1, 0, len(body), 0, 0, 0, 0, len(name) + 1, 0]
    out.write(b"070701" + b"".join(b"%08X" % f for f in fields))
    out.write(name.encode() + b"\0")
    out.write(b"\0" * (-(110 + len(name) + 1) % 4))
    out.write(body)
    out.write(b"\0" * (-len(body) % 4))


def make_initramfs(root, release, target):
    listed = []
    for module in MODULES:
        text = run("modprobe", "-d", str(root), "-S", release, "--show-depends", module)
        for line in text.splitlines():
            words = line.split()
            if words and words[0] == "insmod" and words[1] not in listed:
                listed.append(words[1])
    busybox = shutil.which("busybox")
    if busybox is None or "statically linked" not in run("file", "-L", busybox):
        raise SystemExit("a static busybox is needed: apt-get install busybox-static")
    with gzip.open(target, "wb", compresslevel=1) as out:
        for folder in ["bin", "dev", "proc", "sys", "host", "modules"]:
            newc_entry(out, folder, 0o040755)
        newc_entry(out, "bin/busybox", 0o100755, pathlib.Path(busybox).read_bytes())
        newc_entry(out, "bin/sh", 0o120777, target="busybox")
        names = []
        for path in listed:
            name = os.path.basename(path)
            names.append(name)
            newc_entry(out, "modules/" + name, 0o100644, pathlib.Path(path).read_bytes())
        newc_entry(out, "modules/order", 0o100644, ("\n".join(names) + "\n").encode())
        newc_entry(out, "init", 0o100755, INIT)
        newc_entry(out, "TRAILER!!!", 0)


def show(folder):
    paths = "%s\n%s\n" % (folder / "vmlinuz", folder / IMAGE)
    (folder.parent / "current").write_text(paths)
    print(paths, end="")


def main():
    cache = pathlib.Path(sys.argv[1])
    cache.mkdir(parents=True, exist_ok=True)
    try:
        package = kernel_package()
    except (subprocess.CalledProcessError, FileNotFoundError, SystemExit) as error:
        # Without the package lists an image made before still serves; with none, root brings
        # the lists up to date (a machine whose packages were all there when it was set up).
        folders = cached_folders(cache)
        if folders:
            show(folders[-1])
            return
        if os.geteuid() != 0:
            raise SystemExit(f"no kernel package known and none cached: {error}")
        run("apt-get", "update", "-qq")
        package = kernel_package()
    folder = cache / package
    if (folder / IMAGE).exists():
        show(folder)
        return
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    release = package[len("linux-image-"):]
    with tempfile.TemporaryDirectory(dir=cache) as work:
        work = pathlib.Path(work)
        run("apt-get", "download", package, cwd=work)
        (deb,) = work.glob("*.deb")
        run("dpkg-deb", "-x", str(deb), str(work / "root"))
        # Debian's package leaves modules.dep to its install script.
        run("depmod", "-b", str(work / "root"), release)
        shutil.copy(work / "root" / "boot" / f"vmlinuz-{release}", folder / "vmlinuz")
        partial = folder / (IMAGE + ".part")
        make_initramfs(work / "root", release, partial)
        partial.rename(folder / IMAGE)
    show(folder)


if __name__ == "__main__":
    main()
