#!/usr/bin/python3
"""Reads the running program's accessibility tree through AT-SPI, as a screen reader does.

Run by scripts/accessibility-test.sh, which starts the program with the processor, network and
date monitors as items of their own and the memory and disk monitors in The Ambrel. Checks that
each item is a push button named by its label with a press action, that The Ambrel's segments are
such buttons too, that nothing unnamed hangs below an item, that pressing the processor's item
opens its popover where the tree reaches it (title, hero figure, top processes) and moves the
focus into it, and that a segment's press opens its own popover and a second press closes it.
Then every popover in turn, opened by its item's or segment's press, and the settings window: the
keyboard lands on a named object, nothing shown that takes the focus or offers an action is unnamed,
and section headings carry the heading role, not a description. Last, the keyboard alone, through
xdotool: the strip's key marks the first item, Right walks every item and segment, Return opens a
popover, Tab walks it, Ctrl+, closes it and opens Settings with the keyboard on its selected page,
and Space on a "Show ..." check box there changes the setting, which reaches the settings file; a
screen reader's Toggle on another "Show ..." check box shows or hides its item and is kept too.
Prints what it read; exits non-zero at the first thing that is wrong.
"""

import json
import os
import re
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

WAIT_SECONDS = 30
STRIP_KEY = "ctrl+alt+p"
SETTINGS_TITLE = "Pelorix Settings"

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
    try:
        actions = action_names(node)
        print("  " * depth + describe(node) + (f" actions={actions}" if actions else ""))
        below = children(node) if depth < max_depth else []
    except GLib.Error:
        print("  " * depth + "(went away while it was read)")  # a row the popover rebuilt meanwhile
        return
    for child in below:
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


def states(node):
    return node.get_state_set()


def is_shown(node):
    return states(node).contains(Atspi.StateType.SHOWING)


def shown_descendants(node):
    """Shown objects below `node`; one that goes away while it is read (a row rebuilt with a new
    sample) is passed over."""
    try:
        below = children(node)
    except GLib.Error:
        return
    for child in below:
        try:
            if not is_shown(child):
                continue
        except GLib.Error:
            continue
        yield child
        yield from shown_descendants(child)


def windows(app):
    """The program's windows: the bar, the popovers and menus that are open, Settings."""
    return children(app)


def window_named(app, name):
    for window in windows(app):
        if window.get_name() == name and is_shown(window):
            return window
    return None


def new_window(app, before):
    """A shown window of the program that was not among `before` (names) and is not the bar."""
    for window in windows(app):
        name = window.get_name()
        if name and name != "Pelorix" and name not in before and is_shown(window):
            return window
    return None


def read_object(node):
    return (node.get_role(), node.get_name(), node.get_description() or "",
            states(node).contains(Atspi.StateType.FOCUSABLE), bool(action_names(node)))


def check_readable(window):
    """What a screen reader needs of a window: every shown object that takes the focus or offers
    an action is named, and headings carry the heading role."""
    headings = 0
    unnamed = []
    for node in shown_descendants(window):
        try:
            found = read_object(node)
        except GLib.Error:
            continue  # went away while it was read
        role, name, description, focusable, actionable = found
        if role == Atspi.Role.HEADING:
            headings += 1
            if not name:
                raise Failure(f"{describe(window)} has an unnamed heading")
        if description.lower() in ("heading", "header"):
            raise Failure(f"{name!r} in {describe(window)} is marked a heading only by its description")
        # A scroll bar is read by its role, orientation and value; it takes no focus.
        if (focusable or actionable) and not name and role != Atspi.Role.SCROLL_BAR:
            unnamed.append(f"{'focusable' if focusable else 'actionable'} [{Atspi.Accessible.get_role_name(node)}] "
                           f"with actions {action_names(node)}")
    if unnamed:
        raise Failure(f"{describe(window)} holds unnamed objects a screen reader reaches: " + "; ".join(unnamed))
    return headings


def focused_inside(focused, window, since):
    for source in focused[since:]:
        try:
            if inside(source, window):
                return source
        except GLib.Error:
            continue
    return None


def check_focus_target(what, window, focused, since):
    target = wait_for(f"a focus event from inside {what}", lambda: focused_inside(focused, window, since))
    if not target.get_name():
        raise Failure(f"the keyboard lands on an unnamed {describe(target)} in {what}")
    return target


def targets(bar):
    """The items and segments a press opens a popover from, left to right on the screen (the tree
    lists the items in the order they were made)."""
    found = []
    for item in children(bar):
        segments = children(item)
        found.extend(segments if segments else [item])
    return sorted(found, key=lambda node: node.get_extents(Atspi.CoordType.SCREEN).x)


def check_every_popover(app, bar, focused):
    for target in targets(bar):
        name = target.get_name()
        before = {w.get_name() for w in windows(app) if is_shown(w)}
        since = len(focused)
        press(target)
        window = wait_for(f"a popover from {name!r}", lambda: new_window(app, before))
        pump(0.5)
        title = window.get_name()
        landed = check_focus_target(f"the {title!r} popover", window, focused, since)
        headings = check_readable(window)
        print(f"popover {title!r} from {name!r}: the keyboard lands on {describe(landed)}, "
              f"{headings} headings by role, every focusable and actionable object named")
        press(target)
        wait_for(f"the {title!r} popover to close", lambda: window_named(app, title) is None)


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def settings_file():
    return os.path.join(os.environ["XDG_CONFIG_HOME"], "me.velkarin.Quarvel", "defaults.json")


def stored_placements():
    try:
        with open(settings_file(), encoding="utf-8") as stored:
            values = json.load(stored)
    except (OSError, ValueError):
        return {}
    return {k: v for k, v in values.items() if k.endswith("ModulePlacement")}


def check_box_state(node):
    return states(node).contains(Atspi.StateType.CHECKED)


def walk_with_the_keyboard(app, bar, focused):
    # The key marks the first item; Right walks every item and segment, left to right.
    expected = targets(bar)
    since = len(focused)
    key(STRIP_KEY)
    walked = [wait_for("a focus event from the strip after its key", lambda: focused_inside(focused, bar, since))]
    for _ in expected[1:]:
        since = len(focused)
        key("Right")
        walked.append(wait_for("the next item's focus event", lambda: focused_inside(focused, bar, since)))
    # The same objects; their names follow the figures, which change meanwhile.
    if walked != expected:
        raise Failure(f"Right walked {[n.get_name() for n in walked]}, not the strip's "
                      f"{[n.get_name() for n in expected]}")
    print(f"the strip's key and Right walk: {[n.get_name() for n in walked]}")

    # Home goes back to the first; Return opens its popover, which takes the keyboard.
    key("Home")
    before = {w.get_name() for w in windows(app) if is_shown(w)}
    since = len(focused)
    key("Return")
    window = wait_for(f"a popover from {expected[0].get_name()!r} after Return", lambda: new_window(app, before))
    title = window.get_name()
    check_focus_target(f"the {title!r} popover opened by Return", window, focused, since)
    heard = []
    for _ in range(3):
        since = len(focused)
        key("Tab")
        pump(0.3)
        moved = focused_inside(focused, window, since)
        if moved is not None:
            heard.append(moved.get_name())
    print(f"Tab in the {title!r} popover reaches {heard}")

    # Ctrl+, closes the popover and opens Settings with the keyboard on its selected page.
    since = len(focused)
    key("ctrl+comma")
    settings = wait_for("the settings window after Ctrl+,", lambda: window_named(app, SETTINGS_TITLE))
    wait_for(f"the {title!r} popover to close before Settings shows", lambda: window_named(app, title) is None)
    page = check_focus_target("Settings", settings, focused, since)
    print(f"Ctrl+, from the {title!r} popover: Settings shows, the keyboard on {describe(page)}")
    headings = check_readable(settings)
    print(f"Settings: {headings} headings by role, every focusable and actionable object named")

    # Tab to a "Show ..." check box and press Space: the setting reaches the settings file.
    box = None
    for _ in range(40):
        since = len(focused)
        key("Tab")
        box = wait_for("the next focus event in Settings", lambda: focused_inside(focused, settings, since))
        if box.get_role() == Atspi.Role.CHECK_BOX and box.get_name().startswith("Show ") and \
                states(box).contains(Atspi.StateType.ENABLED):
            break
        box = None
    if box is None:
        raise Failure("Tab reached no enabled \"Show ...\" check box in Settings")
    was = check_box_state(box)
    placements = stored_placements()
    key("space")
    wait_for(f"{box.get_name()!r} to change on Space", lambda: check_box_state(box) != was)
    wait_for(f"{box.get_name()!r} to reach the settings file", lambda: stored_placements() != placements)
    print(f"Space on {box.get_name()!r}: {'on' if not was else 'off'}, stored {stored_placements()}")

    # A screen reader's Toggle on another "Show ..." check box shows or hides its item, and is kept.
    boxes = [n for n in shown_descendants(settings) if n.get_role() == Atspi.Role.CHECK_BOX and
             n.get_name().startswith("Show ") and n.get_name() != box.get_name() and
             states(n).contains(Atspi.StateType.ENABLED) and "Toggle" in action_names(n)]
    if not boxes:
        raise Failure("no other enabled \"Show ...\" check box offers a Toggle")
    toggled = next((n for n in boxes if n.get_name() == "Show GPU"), boxes[0])
    items = len(targets(bar))
    was = check_box_state(toggled)
    placements = stored_placements()
    Atspi.Action.do_action(toggled, action_names(toggled).index("Toggle"))
    wait_for(f"{toggled.get_name()!r} to change on Toggle", lambda: check_box_state(toggled) != was)
    wait_for(f"the strip to {'lose' if was else 'gain'} an item after the Toggle on {toggled.get_name()!r}",
             lambda: len(targets(bar)) != items)
    wait_for(f"the Toggle on {toggled.get_name()!r} to reach the settings file",
             lambda: stored_placements() != placements)
    print(f"Toggle on {toggled.get_name()!r}: the strip went from {items} to {len(targets(bar))} items, "
          f"stored {stored_placements()}")
    key("Escape")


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

    check_every_popover(app, bar, focused)
    walk_with_the_keyboard(app, bar, focused)
    listener.deregister("object:state-changed:focused")
    print("accessibility tree: each item a labelled push button, every popover and Settings named "
          "and headed by role, the strip and Settings reachable from the keyboard")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"accessibility tree: {failure}", file=sys.stderr)
        sys.exit(1)
