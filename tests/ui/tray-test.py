#!/usr/bin/python3
"""Vigilo in a notification area of the freedesktop system tray protocol, on a
virtual X display: the icon docks, a start minimised to the tray shows no
window, a click on the icon brings the window, and a notification area that
starts after Vigilo (both started with the session) still gets the icon.

usage: tray-test.py VIGILO VIGILO-CONFIG       (run under xvfb-run)
       tray-test.py --host X Y                 (the notification area itself)
"""
import atexit
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, display
from Xlib.error import BadWindow
from Xlib.ext import xtest
from Xlib.protocol import event

REQUEST_DOCK = 0
XEMBED_EMBEDDED_NOTIFY = 0
ICON_SIZE = 24


def host(x, y):
    """A minimal notification area: owns the tray selection, takes every icon
    that asks to dock into its own window and prints "docked WINDOW"."""
    d = display.Display()
    screen = d.screen()
    root = screen.root
    area = root.create_window(x, y, ICON_SIZE * 4, ICON_SIZE, 0, screen.root_depth,
                              background_pixel=screen.white_pixel,
                              event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
    area.map()
    selection = d.intern_atom("_NET_SYSTEM_TRAY_S%d" % d.get_default_screen())
    opcode = d.intern_atom("_NET_SYSTEM_TRAY_OPCODE")
    xembed = d.intern_atom("_XEMBED")
    area.set_selection_owner(selection, X.CurrentTime)
    d.sync()
    if d.get_selection_owner(selection) != area:
        print("cannot own the tray selection", flush=True)
        return 1
    manager = event.ClientMessage(window=root, client_type=d.intern_atom("MANAGER"),
                                  data=(32, [X.CurrentTime, selection, area.id, 0, 0]))
    root.send_event(manager, event_mask=X.StructureNotifyMask)
    d.flush()
    print("ready %d" % area.id, flush=True)
    docked = 0
    while True:
        e = d.next_event()
        if e.type != X.ClientMessage or e.client_type != opcode:
            continue
        if e.data[1][1] != REQUEST_DOCK:
            continue
        icon = d.create_resource_object("window", e.data[1][2])
        try:
            icon.reparent(area, docked * ICON_SIZE, 0)
            icon.configure(width=ICON_SIZE, height=ICON_SIZE)
            icon.map()
            notify = event.ClientMessage(
                window=icon, client_type=xembed,
                data=(32, [X.CurrentTime, XEMBED_EMBEDDED_NOTIFY, 0, area.id, 0]))
            icon.send_event(notify)
            d.sync()
        except BadWindow:
            continue
        docked += 1
        print("docked %d" % icon.id, flush=True)


def kill_at_exit(process):
    atexit.register(lambda: process.poll() is None and process.kill())
    return process


class Host:
    def __init__(self):
        self.process = kill_at_exit(subprocess.Popen(
            [sys.executable, __file__, "--host", "1100", "990"], stdout=subprocess.PIPE, text=True))
        first = self.process.stdout.readline().split()
        if not first or first[0] != "ready":
            fail("the notification area did not start: %s" % first)

    def docked(self, seconds):
        """The icon window that docked within `seconds`, or None."""
        os.set_blocking(self.process.stdout.fileno(), False)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if line.startswith("docked "):
                return int(line.split()[1])
            time.sleep(0.05)
        return None

    def stop(self):
        self.process.kill()
        self.process.wait()


def fail(text):
    print("FAIL: " + text, file=sys.stderr, flush=True)
    sys.exit(1)


def shown_windows(d):
    """Vigilo's viewable top-level windows."""
    shown = []
    for window in d.screen().root.query_tree().children:
        try:
            wm_class = window.get_wm_class()
            if wm_class and "vigilo" in wm_class[0].lower() and \
                    window.get_attributes().map_state == X.IsViewable:
                shown.append(window)
        except BadWindow:
            pass
    return shown


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def click(d, window_id):
    window = d.create_resource_object("window", window_id)
    geometry = window.get_geometry()
    where = window.translate_coords(d.screen().root, 0, 0)
    x = -where.x + geometry.width // 2
    y = -where.y + geometry.height // 2
    xtest.fake_input(d, X.MotionNotify, x=x, y=y)
    xtest.fake_input(d, X.ButtonPress, 1)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()


def temporary_folder():
    folder = tempfile.mkdtemp(prefix="vigilo-tray-")
    atexit.register(shutil.rmtree, folder, True)
    return folder


def program_folder(config):
    """A program folder whose settings start Vigilo minimised to the tray."""
    folder = temporary_folder()
    settings = os.path.join(folder, "SysData.dat")
    subprocess.run([config, "default", settings], check=True, stdout=subprocess.DEVNULL)
    dump = json.loads(subprocess.run([config, "dump", settings], check=True,
                                     capture_output=True, text=True).stdout)
    dump["general"]["minimizeToTray"] = 1
    dump["general"]["minimizeOnStartup"] = 1
    dump["general"]["showWelcome"] = 0
    subprocess.run([config, "write", "-", settings], input=json.dumps(dump), text=True,
                   check=True, stdout=subprocess.DEVNULL)
    return folder


def start_vigilo(program, folder):
    env = dict(os.environ)
    # Without a session bus Qt speaks the X11 tray protocol, the one this
    # notification area answers.
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env["XDG_RUNTIME_DIR"] = temporary_folder()
    return kill_at_exit(
        subprocess.Popen([program, "--demo", "--quiet", "--program-dir", folder], env=env))


def stop_vigilo(vigilo):
    vigilo.send_signal(signal.SIGTERM)
    try:
        code = vigilo.wait(30)
    except subprocess.TimeoutExpired:
        vigilo.kill()
        fail("Vigilo did not end on SIGTERM")
    if code != 0:
        fail("Vigilo ended with %d on SIGTERM" % code)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--host":
        return host(int(sys.argv[2]), int(sys.argv[3]))
    if len(sys.argv) != 3:
        fail(__doc__)
    program, config = sys.argv[1], sys.argv[2]
    d = display.Display()

    # The notification area runs first: Vigilo starts hidden in it, and a
    # click on its icon brings the window.
    tray = Host()
    vigilo = start_vigilo(program, program_folder(config))
    icon = tray.docked(30)
    if icon is None:
        fail("Vigilo's icon did not dock in the notification area")
    # The start-up timers have run once the main window exists (unmapped).
    time.sleep(3)
    if shown_windows(d):
        fail("a start minimised to the tray showed a window")
    click(d, icon)
    if not wait_for(lambda: shown_windows(d), 10):
        fail("a click on the icon did not bring the window")
    print("tray first: icon docked, started hidden, click shows the window")
    stop_vigilo(vigilo)
    tray.stop()

    # Vigilo runs first; the notification area comes later and gets the icon.
    vigilo = start_vigilo(program, program_folder(config))
    time.sleep(4)
    tray = Host()
    icon = tray.docked(15)
    if icon is None:
        fail("a notification area that started after Vigilo got no icon")
    click(d, icon)
    if not wait_for(lambda: shown_windows(d), 10):
        fail("a click on the late icon did not bring the window")
    print("tray later: icon docked, click shows the window")
    stop_vigilo(vigilo)
    tray.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
