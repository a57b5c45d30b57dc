#!/usr/bin/python3
"""Reads the running program's accessibility tree through AT-SPI, as a screen reader does.

Run by scripts/accessibility-test.sh, which starts the program with the processor, network and
date monitors as items of their own and the memory and disk monitors in The Ambrel. Checks that
each item is a push button named by its label with a press action, that The Ambrel's segments are
such buttons too, that nothing unnamed hangs below an item, that pressing the processor's item
opens its popover where the tree reaches it (title, hero figure, top processes) and moves the
focus into it, and that a segment's press opens its own popover and a second press closes it.
Prints what it read; exits non-zero at the first thing that is wrong.
"""

import re
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

WAIT_SECONDS = 20

CPU_LABEL = re.compile(r"^CPU usage \d+ percent$")
NETWORK_LABEL = re.compile(r"^Upload: .+, Download: .+$")
DATE_LABEL = re.compile(r"^Pelorix \d{1,2} \S")
MEMORY_LABEL = re.compile(r"^Memory usage \d+ percent, ")
DISK_LABEL = re.compile(r"^Startup Disk, ")
CPU_HERO = re.compile(r"^Current CPU usage: \d+ percent\.")
TOP_PROCESS_ROW = re.compile(r"^.+, [0-9.]+ percent CPU$")


class Failure(Exception):
    pass


def pump(seconds):
    """Lets AT-SPI deliver events for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.05)


def wait_for(what, find):
    end = time.monotonic() + WAIT_SECONDS
    while True:
        try:
            found = find()
        except GLib.Error:
            found = None  # an object that went away while it was read
        if found:
            return found
        if time.monotonic() > end:
            raise Failure(f"{what}: not found within {WAIT_SECONDS} s")
        pump(0.25)


def children(node):
    return [child for child in (node.get_child_at_index(i) for i in range(node.get_child_count())) if child]


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def action_names(node):
    if "Action" not in node.get_interfaces():
        return []
    # The bindings mark the one call that gives an action's own name as deprecated and offer no other.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]


def press(node):
    names = action_names(node)
    if "Press" not in names:
        raise Failure(f"{describe(node)} offers no press action")
    Atspi.Action.do_action(node, names.index("Press"))


def describe(node):
    return f"[{node.get_role_name()}] {node.get_name()!r}"


def show(node, depth=0, max_depth=4):
    actions = action_names(node)
    print("  " * depth + describe(node) + (f" actions={actions}" if actions else ""))
    if depth < max_depth:
        for child in children(node):
            show(child, depth + 1, max_depth)


def application():
    desktop = Atspi.get_desktop(0)
    for node in children(desktop):
        if node.get_name() == "Pelorix":
            return node
    return None


def status_bar(app):
    for window in children(app):
        if window.get_name() == "Pelorix":
            return window
    return None


def item_named(bar, pattern):
    for item in children(bar):
        if pattern.match(item.get_name()):
            return item
        for segment in children(item):
            if pattern.match(segment.get_name()):
                return segment
    return None


def popover(app, title):
    for window in children(app):
        if window.get_name() == title and window.get_role() in (Atspi.Role.FRAME, Atspi.Role.WINDOW):
            return window
    return None


def check_button(node, pattern):
    if node.get_role() != Atspi.Role.PUSH_BUTTON:
        raise Failure(f"{describe(node)} is not a push button")
    if not pattern.match(node.get_name()):
        raise Failure(f"{describe(node)} is not labelled as expected ({pattern.pattern})")
    if "Press" not in action_names(node):
        raise Failure(f"{describe(node)} offers no press action")
    if node.get_child_count() != 0:
        raise Failure(f"{describe(node)} has children: its drawing is in the tree")


def check_items(bar):
    items = children(bar)
    ambrel = [item for item in items if item.get_name() == "The Ambrel"]
    if len(ambrel) != 1:
        raise Failure("The Ambrel is not among the status items")
    ambrel = ambrel[0]
    segments = children(ambrel)
    if len(segments) != 2:
        raise Failure(f"The Ambrel holds {len(segments)} segments in the tree, not 2")
    check_button(segments[0], MEMORY_LABEL)
    check_button(segments[1], DISK_LABEL)
    for pattern in (CPU_LABEL, NETWORK_LABEL, DATE_LABEL):
        item = item_named(bar, pattern)
        if item is None or item.get_parent() != bar:
            raise Failure(f"no status item labelled {pattern.pattern}")
        check_button(item, pattern)
    for item in items:
        if item != ambrel:
            check_button(item, re.compile(r"^(?!Collecting ).+"))
        for below in descendants(item):
            if not below.get_name():
                raise Failure(f"{describe(item)} has an unnamed child {describe(below)}")


def inside(node, ancestor):
    while node is not None:
        if node == ancestor:
            return True
        node = node.get_parent()
    return False


def main():
    focused = []

    def heard(event):
        if event.detail1 == 1:
            focused.append(event.source)

    app = wait_for("the program in the accessibility tree", application)
    # Once the program is in the tree it hears of listeners as they come, as of a reader's.
    listener = Atspi.EventListener.new(heard)
    listener.register("object:state-changed:focused")
    bar = wait_for("the status bar", lambda: status_bar(app))
    # Until the first samples arrive the items say that they are collecting.
    wait_for("the processor's item with a reading", lambda: item_named(bar, CPU_LABEL))
    wait_for("the memory segment with a reading", lambda: item_named(bar, MEMORY_LABEL))
    wait_for("the disk segment with a reading", lambda: item_named(bar, DISK_LABEL))
    print("The status bar as a screen reader finds it:")
    show(bar)
    check_items(bar)

    press(item_named(bar, CPU_LABEL))
    cpu = wait_for("the CPU popover among the application's windows", lambda: popover(app, "CPU"))
    wait_for("the CPU hero figure", lambda: [n for n in descendants(cpu) if CPU_HERO.match(n.get_name())])
    # Busy figures need two readings of every process: the rows follow the first sample.
    wait_for("top-process rows", lambda: [n for n in descendants(cpu) if TOP_PROCESS_ROW.match(n.get_name())])
    pump(0.5)
    print("After pressing the CPU item, the popover:")
    show(cpu, max_depth=6)
    if not any(inside(source, cpu) for source in focused):
        raise Failure("no focus event came from inside the CPU popover")

    # A segment's press does what a click on it does: the open popover gives way to its own,
    # and a second press closes that again.
    press(item_named(bar, MEMORY_LABEL))
    wait_for("the memory popover", lambda: popover(app, "Memory"))
    wait_for("the CPU popover to close", lambda: popover(app, "CPU") is None)
    press(item_named(bar, MEMORY_LABEL))
    wait_for("the memory popover to close", lambda: popover(app, "Memory") is None)
    listener.deregister("object:state-changed:focused")
    print("accessibility tree: each item a labelled push button, the popovers reachable")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"accessibility tree: {failure}", file=sys.stderr)
        sys.exit(1)
