#!/usr/bin/python3
"""A screen reader's view of an inventory list, through AT-SPI alone.

Starts the program on the current display (within a session bus whose
AT-SPI registry the caller started), opens "Standard EIP Browse" by its menu
item's action and reads the list as a table: its rows, its headers and the
first row's cells, which must be what the export holds for that line.
Then keys go to the list as a person presses them and the table must follow:
Down moves the selection (with its event), Ctrl+End shows another page, Enter
and Edit Quantity opens
a cell editor named after its column and row.

  accessible_list.py PROGRAM DATA EXPORT.csv
"""
import csv
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

program, data, export = sys.argv[1:4]

# Export fields of the list's columns, by header.
FIELDS = {
    "SKU": "PID:SKU",
    "Description": "PID:DESCRIPTION",
    "Old On Hand": "PID:OLDONHAND",
    "New On Hand": "PID:NEWONHAND",
    "Scan In": "PID:SCANNED",
    "Part Number": "PID:PARTNUMBER",
    "Vendor": "PID:VENDOR",
    "Department": "PID:DEPARTMENT",
    "User Sort": "PID:SORTNUMBER",
    "USERDEF": "PID:USERDEF",
}
HIDDEN = {"Part Number", "Vendor", "Department", "User Sort"}  # width 0

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)
    return ok


def wait_for(what, condition, seconds=60):
    """The condition's first true value, polling; a failure after seconds."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = condition()
        except Exception:  # an object gone or not there yet
            value = None
        if value:
            return value
        time.sleep(0.1)
    print("FAIL: timed out waiting for " + what, file=sys.stderr)
    sys.exit(1)


def find(root, test):
    """The first object below root, breadth first, that passes test."""
    level = [root]
    while level:
        below = []
        for acc in level:
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child is None:
                    continue
                try:
                    if test(child):
                        return child
                except Exception:  # gone meanwhile
                    continue
                below.append(child)
        level = below
    return None


def has_state(acc, state):
    return acc.getState().contains(state)


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
proc = subprocess.Popen([program, "--data", data], env=env)
try:
    def the_app():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == proc.pid:
                return app
        return None

    app = wait_for("the program on the accessibility bus", the_app)
    item = wait_for("the menu item Standard EIP Browse", lambda: find(
        app, lambda a: a.getRole() == pyatspi.ROLE_MENU_ITEM and a.name == "Standard EIP Browse"))
    item.queryAction().doAction(0)

    table_acc = wait_for("a table", lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_TABLE))
    table = table_acc.queryTable()
    wait_for("the list's rows", lambda: table.nRows > 0)
    wait_for("the list's focus", lambda: has_state(table_acc, pyatspi.STATE_FOCUSED))

    check(table.nRows == 16, "16 rows shown, the table says %d" % table.nRows)
    headers = [table.getColumnDescription(c) for c in range(table.nColumns)]
    check(headers == list(FIELDS), "headers %r" % headers)
    header_cells = [table.getColumnHeader(c) for c in range(table.nColumns)]
    check([h.name if h else None for h in header_cells] == headers,
          "header cells %r" % [h.name if h else None for h in header_cells])

    with open(export, newline="") as f:
        lines = list(csv.DictReader(f))
    first = min(lines, key=lambda line: line["PID:SKU"])
    for c, header in enumerate(headers):
        cell = table.getAccessibleAt(0, c)
        check(cell.name == first[FIELDS.get(header, "")],
              "row 1, %s: %r, the export %r" % (header, cell.name, first.get(FIELDS.get(header))))
        hidden = not has_state(cell, pyatspi.STATE_VISIBLE)
        check(hidden == (header in HIDDEN), "%s reported %s" % (header, "hidden" if hidden else "visible"))

    check(list(table.getSelectedRows()) == [0], "row 1 selected: %r" % list(table.getSelectedRows()))
    check(has_state(table.getAccessibleAt(0, 0), pyatspi.STATE_SELECTED), "row 1's cell selected")
    check(has_state(table.getAccessibleAt(0, 0), pyatspi.STATE_FOCUSED), "row 1's cell focused")

    # Down: the selection moves to row 2, and a reader is told so.
    seen = []

    def on_event(event):
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_TABLE_CELL:
            seen.append((event.type, event.source.name))

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:selected",
                                           "object:state-changed:focused")
    loop = GLib.MainLoop()
    GLib.idle_add(lambda: key("Down") and False)
    GLib.timeout_add(100, lambda: (loop.quit() if any(n == "S-002" for _, n in seen) else None) or True)
    GLib.timeout_add_seconds(30, loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(on_event, "object:state-changed:selected",
                                             "object:state-changed:focused")
    check(any(n == "S-002" for _, n in seen), "an event for row 2's cells: %r" % seen)
    wait_for("row 2 selected", lambda: list(table.getSelectedRows()) == [1])
    check(not has_state(table.getAccessibleAt(0, 0), pyatspi.STATE_SELECTED), "row 1 no longer selected")
    check(has_state(table.getAccessibleAt(1, 0), pyatspi.STATE_SELECTED), "row 2's cell selected")

    # Ctrl+End: another page, the last line selected at the bottom.
    key("ctrl+End")
    last = max(lines, key=lambda line: line["PID:SKU"])
    wait_for("the last page", lambda: table.getAccessibleAt(table.nRows - 1, 0).name == last["PID:SKU"])
    wait_for("the last row selected", lambda: list(table.getSelectedRows()) == [table.nRows - 1])
    check(table.getAccessibleAt(0, 1).name != first["PID:DESCRIPTION"], "row 1 now shows another line")

    # Edit Quantity: the quantity's editor, named after its column and row.
    find(app, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and
         a.name == "Edit Quantity").queryAction().doAction(0)
    name = "New On Hand, " + last["PID:SKU"]
    editor = wait_for("an editor named " + name, lambda: find(
        app, lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.name == name))
    check(has_state(editor, pyatspi.STATE_FOCUSED) or
          wait_for("the editor focused", lambda: has_state(editor, pyatspi.STATE_FOCUSED), 10),
          "the editor has the focus")
    key("Escape")
finally:
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()

if failures:
    sys.exit(1)
print("the list reads as a table: rows, headers, cells, selection, page and editor")
