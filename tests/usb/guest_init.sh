#!/bin/sh
# Run by the guest's init (busybox) with the host's root mounted read-only at /host. Gives that
# root the guest's own /proc, /sys, /dev and a writable /tmp, runs the test program there in a
# chroot, and powers the guest off with the program's exit status on the console.
for place in proc sys dev tmp; do
    [ -d "/host/$place" ] || { echo "korvel-guest: the host has no /$place"; poweroff -f; }
done
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t devtmpfs dev /host/dev
# The host's /tmp stays reachable at /host-tmp: a tree cloned and built under it (the test program,
# the sources it reads) is bound back at its own path above the guest's empty /tmp.
mkdir -p /host-tmp
mount -o bind /host/tmp /host-tmp
mount -t tmpfs -o mode=1777 tmp /host/tmp
case $KORVEL_GUEST_PROGRAM in
    /tmp/*/*)
        tree=${KORVEL_GUEST_PROGRAM#/tmp/}
        tree=${tree%%/*}
        mkdir -p "/host/tmp/$tree"
        mount -o bind "/host-tmp/$tree" "/host/tmp/$tree"
        ;;
esac
# The test program's folder is the host's build tree, the same path inside the chroot.
cd /host || poweroff -f
chroot /host "$KORVEL_GUEST_PROGRAM" --gtest_color=no "--gtest_filter=${KORVEL_GUEST_FILTER:-*}"
echo "korvel-guest-exit $?"
poweroff -f
