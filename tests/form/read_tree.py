"""Reads the console's accessible tree as a screen reader does, through AT-SPI (pyatspi).

usage: read_tree.py PID

The console (ScreenReaderTest.cpp) shows known values from its chip; this finds its window by
the process id, checks what each control says, prints CHANGE for the second values, hears
them told (value changes, inserted text, a new description and strip names), and reads them
back. Every wait has a limit; the exit status is the number of failed checks (1 at least
when anything failed).
"""

import sys
import time

import pyatspi
from gi.repository import GLib

PID = int(sys.argv[1])
WINDOW = "Heart Rate Variability Processing Chip"
LIMIT_S = 30

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def fresh(node):
    node.clear_cache()
    return node


def find_app():
    end = time.monotonic() + LIMIT_S
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == PID:
                    return app
            except GLib.Error:
                continue
        time.sleep(0.2)
    return None


def find_frame(app, name):
    end = time.monotonic() + LIMIT_S
    while time.monotonic() < end:
        for i in range(fresh(app).childCount):
            frame = app.getChildAtIndex(i)
            if frame is not None and frame.name == name:
                return frame
        time.sleep(0.2)
    return None


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def dump(frame):
    for node, depth in walk(frame):
        print("  " * depth + f"{node.getRoleName()} {node.name!r} {node.description!r}")


def controls(frame):
    return [node for node, _ in walk(frame) if node is not frame]


def by_name(nodes, role, name):
    return [n for n in nodes if n.getRole() == role and n.name == name]


def one(nodes, role, name):
    found = by_name(nodes, role, name)
    check(len(found) == 1, f"one {role} named {name!r}, found {len(found)}")
    return found[0] if found else None


# The events, listened to before anything is read, so that the console knows of the listener
# long before the change comes.
heard = []


def on_event(event):
    try:
        heard.append((event.type, event.source.name, event.source.getRole(), event.any_data))
    except GLib.Error:
        pass


EVENTS = [
    "object:property-change:accessible-value",
    "object:property-change:accessible-description",
    "object:property-change:accessible-name",
    "object:text-changed:insert",
]
pyatspi.Registry.registerEventListener(on_event, *EVENTS)

app = find_app()
if app is None:
    print(f"no application of process {PID} on the AT-SPI bus within {LIMIT_S} s")
    sys.exit(1)
main = find_frame(app, WINDOW)
if main is None:
    print(f"no window {WINDOW!r} within {LIMIT_S} s")
    sys.exit(1)
trends = find_frame(app, "Tamrin trends")
check(trends is not None, "the trends window is on the bus")
dump(main)

nodes = controls(main)
# Every control says what it is; only the invisible parts of Qt's own widgets may not.
unnamed = [n for n in nodes if not n.name and n.getRole() not in (pyatspi.ROLE_FILLER,
                                                                  pyatspi.ROLE_SCROLL_BAR)]
check(not unnamed, "every control named: " + ", ".join(n.getRoleName() for n in unnamed))
check(not [n for n in nodes if n.getRole() == pyatspi.ROLE_FILLER and
           n.getState().contains(pyatspi.STATE_SHOWING)],
      "no shown filler that says nothing")

connect = one(nodes, pyatspi.ROLE_CHECK_BOX, "Connect")
if connect:
    check(connect.getState().contains(pyatspi.STATE_CHECKED), "Connect is ticked")
for caption in ["Start", "Reset", "INIT", "W-", "W+", "S-", "S+", "DI", "AI", "-", "+"]:
    button = one(nodes, pyatspi.ROLE_PUSH_BUTTON, caption)
    if button:
        check(button.description != "", f"{caption} says what it does")
# Rec stays pressed while it records: a toggle, which AT-SPI calls a check box.
rec = one(nodes, pyatspi.ROLE_CHECK_BOX, "Rec")
if rec:
    check(rec.description != "", "Rec says where it records")

values = {"Beat-to-beat heart rate 67": 67, "Mean heart rate 71": 71, "SD 43": 43,
          "HF 731": 731}
for name, value in values.items():
    label = one(nodes, pyatspi.ROLE_LABEL, name)
    if label:
        check(label.queryValue().currentValue == value, f"{name}: its value is {value}")
parameters = [n for n in nodes if n.getRole() == pyatspi.ROLE_LABEL and
              n.name.startswith("Parameters")]
check([n.name for n in parameters] == ["Parameters BU=W064 S03 G2"],
      f"the BU line: {[n.name for n in parameters]}")

panes = {"Status": [], "Received": ["IHR=067", "BU=W064 S03 G2"], "Beats": ["IHR=067"],
         "Analysis": ["HR=071", "SD=043", "HF=731"]}
for name, lines in panes.items():
    pane = one(nodes, pyatspi.ROLE_TEXT, name)
    if not pane:
        continue
    shown = [line for line in text_of(pane).split("\n") if line]
    check(shown, f"{name} has lines")
    found = [line for line in shown if line in lines]
    check(found == lines, f"{name} shows {lines} in order, newest last: {shown}")

chart = one(nodes, pyatspi.ROLE_IMAGE, "Raw signal")
if chart:
    check(chart.description == "Raw signal, 1024 points, last value 96, range 0 to 205",
          f"the chart's description: {chart.description!r}")
    action = chart.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("ShowMenu" in names, f"the chart's menu is an action: {names}")

strip_names = {}
if trends:
    dump(trends)
    strips = [n for n, _ in walk(trends) if n.getRole() == pyatspi.ROLE_CHART]
    strip_names = [s.name for s in strips]
    # The chip's seven, then the console's own rolling RMSSD and SDNN, and LF/HF.
    check(len(strips) == 9, f"nine strips: {strip_names}")
    check(trends.description == "Last 5 minutes", f"the trends' span: {trends.description!r}")
    for expected in ["IHR 67, HR 71, HR (signal) none", "SD 43", "HF 731", "LF none",
                     "RMSSD 5 min (ms) none, SDNN 5 min (ms) none", "LF/HF 5 min none"]:
        check(expected in strip_names, f"a strip {expected!r}: {strip_names}")

# The second values: told as the standard events, then read back.
print("CHANGE", flush=True)


def told(kind, role, name_part=None, data_part=None):
    for event_type, source, source_role, data in heard:
        if not event_type.startswith(kind) or source_role != role:
            continue
        if name_part is not None and name_part not in (source or ""):
            continue
        if data_part is not None and data_part not in str(data):
            continue
        return True
    return False


wanted = {
    "the mean heart rate's value change": lambda: told(
        "object:property-change:accessible-value", pyatspi.ROLE_LABEL, "Mean heart rate"),
    "the analysis pane's new line inserted": lambda: told(
        "object:text-changed:insert", pyatspi.ROLE_TEXT, "Analysis", "HF=732"),
    "the beats pane's new line inserted": lambda: told(
        "object:text-changed:insert", pyatspi.ROLE_TEXT, "Beats", "IHR=068"),
    "the chart's new description": lambda: told(
        "object:property-change:accessible-description", pyatspi.ROLE_IMAGE),
    "a strip's new name": lambda: told(
        "object:property-change:accessible-name", pyatspi.ROLE_CHART),
}


def all_told():
    return all(test() for test in wanted.values())


deadline = time.monotonic() + LIMIT_S


def stop_when_told():
    if all_told() or time.monotonic() > deadline:
        pyatspi.Registry.stop()
        return False
    return True


GLib.timeout_add(100, stop_when_told)
pyatspi.Registry.start()
for what, test in wanted.items():
    check(test(), f"heard {what}")
inserted = [str(d) for t, s, r, d in heard if t.startswith("object:text-changed:insert")
            and s == "Analysis"]
check(all("HR=071" not in d for d in inserted), f"only the new lines are inserted: {inserted}")

nodes = [fresh(n) for n in controls(main)]
for name in ["Beat-to-beat heart rate 68", "Mean heart rate 72", "SD 44", "HF 732"]:
    one(nodes, pyatspi.ROLE_LABEL, name)
chart = one(nodes, pyatspi.ROLE_IMAGE, "Raw signal")
if chart:
    check(chart.description == "Raw signal, 1024 points, last value 90, range 0 to 205",
          f"the chart's new description: {chart.description!r}")
if trends:
    strip_names = [fresh(n).name for n, _ in walk(trends) if n.getRole() == pyatspi.ROLE_CHART]
    check("SD 44" in strip_names, f"the SD strip's new value: {strip_names}")

print(f"{len(failures)} failed" if failures else "all heard", flush=True)
sys.exit(min(len(failures), 100))
