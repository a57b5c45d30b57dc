#!/usr/bin/env python3
"""Fails a test run in which a test was skipped without a cause this machine really has.

Reads GoogleTest's XML report (--gtest_output=xml:FILE), so what counts is what GoogleTest
recorded, not how its console output looked. A test may skip only by saying, on a line of its
skip message of its own, what it needs:

    needs root
    needs capability CAP_SYS_ADMIN
    needs namespace network            (or mount)
    needs program weston
    needs file /usr/share/zoneinfo/zone1970.tab
    needs cpu avx2
    needs locale de_DE.UTF-8 or fr_FR.UTF-8
    needs kernel tcp-destroy-notices

followed, after a colon, by why if it likes. Each need is checked here, by this process, which
has the credentials, capabilities, namespaces and files of the test program it started: a skip
for want of something this process has, a skip that names no need, and a need of a kind not
listed fail the run.

    Usage: check-skips.py REPORT.xml
"""

import locale
import os
import re
import shutil
import socket
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

NEED = re.compile(r"^needs (\w+)(?: ([^:]*))?(?::.*)?$", re.MULTILINE)


def capability_numbers():
    numbers = {}
    try:
        with open("/usr/include/linux/capability.h", encoding="utf-8") as header:
            for match in re.finditer(r"^#define (CAP_[A-Z_]+)\s+(\d+)\s*$", header.read(), re.MULTILINE):
                numbers[match.group(1)] = int(match.group(2))
    except OSError:
        pass
    return numbers


def effective_capabilities():
    with open("/proc/self/status", encoding="utf-8") as status:
        for line in status:
            if line.startswith("CapEff:"):
                return int(line.split()[1], 16)
    return 0


def has_capability(name):
    number = capability_numbers().get(name)
    if number is None:
        return None
    return bool(effective_capabilities() >> number & 1)


def can_unshare(*flags):
    try:
        return subprocess.run(["unshare", *flags, "true"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, check=False).returncode == 0
    except OSError:
        return False


# The namespaces a test may ask for, each with the ways it tries to enter one (as root, and as a
# user through a user namespace of its own).
NAMESPACES = {
    "network": (["--net"], ["--user", "--net"]),
    "mount": (["--mount"],),
}


def has_namespace(name):
    tries = NAMESPACES.get(name)
    if tries is None:
        return None
    return any(can_unshare(*flags) for flags in tries)


def cpu_flags():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as info:
            for line in info:
                if line.startswith("flags"):
                    return set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return set()


def has_locale(name):
    saved = locale.setlocale(locale.LC_NUMERIC)
    try:
        locale.setlocale(locale.LC_NUMERIC, name)
        return True
    except locale.Error:
        return False
    finally:
        locale.setlocale(locale.LC_NUMERIC, saved)


def joins_tcp_destroy_groups():
    # NETLINK_SOCK_DIAG, groups SKNLGRP_INET_TCP_DESTROY and SKNLGRP_INET6_TCP_DESTROY.
    try:
        with socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, 4) as diag:
            diag.bind((0, (1 << 0) | (1 << 2)))
        return True
    except OSError:
        return False


KERNEL_FEATURES = {"tcp-destroy-notices": joins_tcp_destroy_groups}


def has(kind, subject):
    """True when this process has the need, False when it lacks it, None when it is not known."""
    if kind == "root":
        return os.geteuid() == 0
    if not subject:
        return None
    if kind == "capability":
        return has_capability(subject)
    if kind == "namespace":
        return has_namespace(subject)
    if kind == "program":
        return shutil.which(subject) is not None
    if kind == "file":
        return os.path.exists(subject)
    if kind == "cpu":
        return subject in cpu_flags()
    if kind == "locale":
        return has_locale(subject)
    if kind == "kernel":
        feature = KERNEL_FEATURES.get(subject)
        return feature() if feature else None
    return None


def verdict(message):
    """None when the skip is sound here, else why it is not."""
    need = NEED.search(message)
    if not need:
        return "it names no need (a line 'needs <kind> <what>')"
    kind, subject = need.group(1), (need.group(2) or "").strip()
    alternatives = [part.strip() for part in subject.split(" or ")] if subject else [""]
    for alternative in alternatives:
        found = has(kind, alternative)
        if found is None:
            return f"'needs {kind} {alternative}'".rstrip() + " is no need this check knows"
        if found:
            return f"it needs {kind} {alternative}".rstrip() + ", which this process has"
    return None


def main(report_path):
    try:
        report = ElementTree.parse(report_path)
    except (OSError, ElementTree.ParseError) as error:
        print(f"check-skips: the test program wrote no readable report ({error})", file=sys.stderr)
        return 1
    unsound = 0
    for case in report.iter("testcase"):
        if case.get("result") != "skipped":
            continue
        name = f"{case.get('classname')}.{case.get('name')}"
        messages = [element.get("message", "") for element in case.findall("skipped")]
        message = "\n".join(messages)
        why = verdict(message) if messages else "it was skipped with no message (a whole suite skipped?)"
        if why is None:
            print(f"check-skips: {name} skipped soundly: {message.splitlines()[-1]}")
        else:
            print(f"check-skips: {name} must not skip here: {why}\n  its message: {message!r}", file=sys.stderr)
            unsound += 1
    return 1 if unsound else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
