#!/usr/bin/env python3
"""Reads a program's accessibility tree over AT-SPI, as a screen reader does.

  atspi_reader.py tree PID
      One line per object under the program's windows, depth first:
      depth, role, name, description, states, extents (screen), text, actions,
      tab-separated. Objects in other processes that a window embeds (a web
      view's page) are followed too.
  atspi_reader.py do PID FRAME ROLE NAME ACTION
      Runs the action of the first object with that role and name in a
      top-level window whose name is FRAME; prints "done" or why not.
"""
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The interface getters used here are the ones every at-spi2 version has.
warnings.simplefilter("ignore", DeprecationWarning)

MAX_NODES = 5000
MAX_DEPTH = 60


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def states_of(obj):
    names = []
    for state in obj.get_state_set().get_states():
        names.append(Atspi.StateType(state).value_nick)
    return ",".join(sorted(names))


def extents_of(obj):
    try:
        r = obj.get_extents(Atspi.CoordType.SCREEN)
        return "%d,%d,%d,%d" % (r.x, r.y, r.width, r.height)
    except Exception:
        return ""


def text_of(obj):
    try:
        text = obj.get_text_iface()
        if text is None:
            return ""
        return clean(text.get_text(0, text.get_character_count()))
    except Exception:
        return ""


def actions_of(obj):
    try:
        action = obj.get_action_iface()
        if action is None:
            return ""
        return ",".join(action.get_action_name(i) for i in range(action.get_n_actions()))
    except Exception:
        return ""


def app_of(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def walk(obj, depth, out):
    if obj is None or len(out) >= MAX_NODES or depth > MAX_DEPTH:
        return
    try:
        role = obj.get_role_name()
        name = clean(obj.get_name())
        description = clean(obj.get_description())
    except Exception:
        return
    out.append("\t".join([str(depth), role, name, description, states_of(obj), extents_of(obj),
                          text_of(obj), actions_of(obj)]))
    try:
        count = obj.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            child = obj.get_child_at_index(i)
        except Exception:
            continue
        walk(child, depth + 1, out)


def main():
    Atspi.set_timeout(5000, 20000)
    command, pid = sys.argv[1], int(sys.argv[2])
    app = app_of(pid)
    if app is None:
        print("no accessible application for process %d" % pid)
        return 2
    if command == "tree":
        out = []
        walk(app, 0, out)
        print("\n".join(out))
        return 0
    if command == "do":
        frame, role, name, action_name = sys.argv[3:7]
        stack = [app.get_child_at_index(i) for i in reversed(range(app.get_child_count()))]
        stack = [w for w in stack if w is not None and w.get_name() == frame]
        while stack:
            obj = stack.pop()
            try:
                if obj.get_role_name() == role and obj.get_name() == name:
                    action = obj.get_action_iface()
                    for i in range(action.get_n_actions() if action else 0):
                        if action.get_action_name(i) == action_name:
                            print("done" if action.do_action(i) else "refused")
                            return 0
                    print("no action %s" % action_name)
                    return 1
                stack.extend(obj.get_child_at_index(i) for i in reversed(range(obj.get_child_count())))
            except Exception:
                continue
        print("no %s named %s in %s" % (role, name, frame))
        return 1
    print("unknown command %s" % command)
    return 2


if __name__ == "__main__":
    sys.exit(main())
