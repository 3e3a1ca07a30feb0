#!/usr/bin/python3
"""The real zy2004 on a real X server with a window manager (Xvfb and openbox), driven
with xdotool as a user drives it:

  1. a code typed right after start-up, without a click, is audited;
  2. wheel notches over the origin list (which does not have the focus) change nothing:
     neither the report nor what the window shows;
  3. ten switches between the audit window and the code query window leave the window
     where it was, to the pixel, at the same size;
  4. the tax calculator: the code typed, quantity and price clicked in and typed, then Tab
     from the code box into the origin box with the text the dialog put there (中國香港)
     and Enter: the origin stays, so CEPA's duty of 0 is computed; the fixed-size dialog
     offers no maximise; then, with the quantity box emptied, 俄羅斯 typed into the origin box
     brings up no message box, every character stays (the calculation with a quantity again
     computes for 俄羅斯);
  5. the code query window: a search for 咖啡 with Enter lists each line once, as many rows
     as `zytool search` finds;
  6. the rebate window: a query with many rows scrolled to its end, then a new query: the
     row double-clicked at the top of the grid is the new result's first row;
  7. the exit writes the place the user gave the window and the size as it was read
     (10000 twips stay 10000, not 10005).

The report is read as the user hands it to the word processor (Ctrl+W): a stand-in for
xdg-open keeps the document. Screenshots go to --screenshots.

Usage: real_desktop_test.py --program-folder DIR --screenshots DIR
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

MAIN_TITLE = "稅則通查助理工具2004年新版"
QUERY_TITLE = "商品查詢"
CODE = "8471301000"
# Client-area places of the controls, in pixels at 96 dpi (the window's twips / 15).
MOVED_TO = (333, 222)  # where the user drags the window's frame, in pixels (15 twips each)
CODE_QUERY_BUTTON = (22, 166)  # the picture button "商品編碼查詢"
TAX_BUTTON = (22, 210)  # the picture button "模擬計稅"
REBATE_BUTTON = (22, 254)  # the picture button "出口退稅稅率查詢"
TAX_TITLE = "計算稅款"
TAX_CODE_BOX = (124, 22)  # places in the tax calculator
TAX_QUANTITY_BOX = (515, 92)
TAX_ORIGIN_BOX = (520, 22)
TAX_PRICE_BOX = (540, 126)
QUERY_INPUT_BOX = (120, 21)  # places in the code query window
QUERY_GRID_CELL = (430, 240)
QUERY_TEXT = "咖啡"
TYPED_ORIGIN = "俄羅斯"
REBATE_TITLE = "出口退稅稅率查詢"
RESULT_TITLE = "審核資訊"
REBATE_CODE_BOX = (132, 20)  # places in the rebate window
REBATE_GRID_CELL = (100, 90)  # a cell of the grid's first rows
REBATE_FIRST_ROW = (60, 85)  # the top row of what the grid shows
ORIGIN_BOX = (528, 67)  # the origin list "原產國(地區)"
BELOW_CODE_ROW = (0, 48, 667, 430)  # x, y, w, h: everything below the code box (no caret)
PROGRAM_FILES = ["zy2004", "Ftzy41.zyt", "input.xls", "input.dat", "output.dat"]
TOOLS = ["Xvfb", "openbox", "xdotool", "xprop", "import", "convert"]


class Failure(Exception):
    pass


class Interrupted(Failure):
    """A failure seen while waiting for something else."""


def check(condition, message):
    if not condition:
        raise Failure(message)


# Limits for waiting on an event. Generous: on a loaded machine (a build beside the test, two
# busy cores) the window manager, the program and the X server all answer late, and a test
# that fails then hides the faults it is there to find. A sound run never waits this long.
LIMIT = 90.0


def wait_for(what, probe, timeout=LIMIT, step=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(step)


class Desktop:
    """Xvfb on a display number it chooses itself, openbox on it."""

    def __init__(self, home):
        self.processes = []
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-dpi", "96", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        self.env.pop("QT_QPA_PLATFORM", None)
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(wm)
        # A window manager announces itself on the root window (EWMH); openbox does so once it
        # manages the screen.
        def managing():
            if wm.poll() is not None:
                raise Failure("openbox ended at start (status %s)" % wm.returncode)
            out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check_rc=False)
            return "window id" in out
        wait_for("openbox to manage the screen", managing)

    def run(self, *args, check_rc=True):
        p = subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=LIMIT)
        if check_rc and p.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(args), p.stderr.strip()))
        return p.stdout

    def bind_keys(self, characters):
        """Puts each character on a spare key of its own. xdotool types a character the
        keyboard map lacks by changing the map and pressing the key at once; a program that
        reads the key before the change loses the character. Bound before the program starts,
        the characters are on its keyboard from the start."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        for name in ("XDisplayKeycodes", "XFree", "XSync", "XCloseDisplay"):
            getattr(x11, name).argtypes = None
        display = x11.XOpenDisplay(self.display.encode())
        check(display, "cannot open the display " + self.display)
        display = ctypes.c_void_p(display)
        low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        symbols = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
        spare = [low.value + i for i in range(count)
                 if not any(symbols[i * per.value + j] for j in range(per.value))]
        x11.XFree(symbols)
        wanted = sorted(set(characters))
        check(len(spare) >= len(wanted), "no spare keys for %s" % "".join(wanted))
        for keycode, ch in zip(spare, wanted):
            keysym = 0x01000000 + ord(ch)  # the Unicode keysym
            x11.XChangeKeyboardMapping(display, keycode, 2, (ctypes.c_ulong * 2)(keysym, keysym), 1)
        x11.XSync(display, 0)
        x11.XCloseDisplay(display)

    def xdotool(self, *args):
        return self.run("xdotool", *args)

    def window(self, title):
        """The id of the visible window with exactly this title, or None."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title), check_rc=False)
        ids = out.split()
        return ids[0] if ids else None

    def active(self):
        return self.run("xdotool", "getactivewindow", check_rc=False).strip()

    def clients(self):
        """The windows the window manager manages (EWMH client list): a message box or a dialog
        is one of them, a completion pop-up or a tooltip is not."""
        out = self.run("xprop", "-root", "_NET_CLIENT_LIST", check_rc=False)
        return set(re.findall(r"0x[0-9a-f]+", out.split("#", 1)[-1]))

    def active_title(self):
        return self.run("xdotool", "getactivewindow", "getwindowname", check_rc=False).strip()

    def place(self, window):
        """Screen position of the window's client area and its size, in pixels."""
        out = self.xdotool("mousemove", "--window", window, "0", "0", "getmouselocation", "--shell",
                           "getwindowgeometry", "--shell", window)
        values = dict(kv.split("=") for kv in out.split())
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

    def screenshot(self, path):
        self.run("import", "-window", "root", path)

    def crop(self, path, x, y, w, h):
        return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "rgb:-"],
                              stdout=subprocess.PIPE, check=True).stdout

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def decode_rtf(data):
    """The text of the report document, as the program writes it (\\uN? for other characters)."""
    body = data.decode("ascii")
    body = body[body.index("\\fs22 ") + len("\\fs22 "):body.rindex("}")]
    out = []
    for m in re.finditer(r"\\par\r\n|\\tab |\\u(-?\d+)\?|\\([\\{}])|(.)", body, re.S):
        if m.group(0).startswith("\\par"):
            out.append("\r\n")
        elif m.group(0) == "\\tab ":
            out.append("\t")
        elif m.group(1) is not None:
            out.append(chr(int(m.group(1)) & 0xFFFF))
        elif m.group(2) is not None:
            out.append(m.group(2))
        else:
            out.append(m.group(3))
    return "".join(out)


def user_settings_without_tips(config):
    # The per-user tip switch off, as after the first start: the tip is not what is tested.
    key = "".join("%%U%04X" % ord(ch) for ch in "在啟動時顯示提示")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "zy2004.conf"), "w", encoding="utf-8") as f:
        f.write("[Options]\n%s=0\n" % key)


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--program-folder", required=True)
    args.add_argument("--screenshots", required=True)
    opts = args.parse_args()
    for tool in TOOLS:
        check(shutil.which(tool), "%s is missing (scripts/install-deps.sh installs it)" % tool)
    shots = opts.screenshots
    os.makedirs(shots, exist_ok=True)

    work = tempfile.mkdtemp(prefix="zy-desktop-")
    desktop = None
    program = None
    started = time.monotonic()
    try:
        folder = os.path.join(work, "app")
        os.makedirs(folder)
        for name in PROGRAM_FILES:
            shutil.copy2(os.path.join(opts.program_folder, name), folder)
        # Somewhere away from the top left corner, where a window manager keeps windows anyway.
        with open(os.path.join(folder, "zy2004.ini"), "wb") as f:
            f.write(b"[Form]\r\nleft=3000\r\ntop=2250\r\n")
        home = os.path.join(work, "home")
        user_settings_without_tips(os.path.join(home, "config"))
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        handed = os.path.join(work, "handed")
        os.makedirs(handed)
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "xdg-open"), "w") as f:
            f.write("#!/usr/bin/python3\n"
                    "import os, shutil, sys, time, urllib.parse\n"
                    "src = sys.argv[1]\n"
                    "if src.startswith('file:'):\n"
                    "    src = urllib.parse.unquote(urllib.parse.urlparse(src).path)\n"
                    "name = os.path.join(%r, '%%d.rtf' %% time.time_ns())\n"
                    "shutil.copy(src, name + '.part')\n"
                    "os.rename(name + '.part', name)\n" % handed)
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)

        desktop = Desktop(home)
        desktop.bind_keys(TYPED_ORIGIN + QUERY_TEXT)
        env = dict(desktop.env, XDG_RUNTIME_DIR=runtime, TMPDIR=work, QT_QPA_PLATFORM="xcb",
                   PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        program_log = open(os.path.join(work, "zy2004.log"), "wb")
        program = subprocess.Popen([os.path.join(folder, "zy2004")], cwd=folder, env=env,
                                   stdout=program_log, stderr=program_log)

        def handed_report(when, guard=None):
            """Ctrl+W, then the report as the word processor receives it. The keys sent before
            have been handled once it comes. `guard` is called while waiting (it raises
            Interrupted to stop at once)."""
            before = set(os.listdir(handed))
            desktop.xdotool("key", "ctrl+w")
            def complete():
                if guard:
                    guard()
                # Renamed into place once copied whole; an RTF document ends with its closing brace.
                for name in set(os.listdir(handed)) - before:
                    if name.endswith(".rtf"):
                        with open(os.path.join(handed, name), "rb") as f:
                            data = f.read()
                        if data.rstrip().endswith(b"}"):
                            return data
                return None
            try:
                data = wait_for("", complete)
            except Interrupted:
                raise
            except Failure:
                raise Failure("no report to hand over " + when)
            return decode_rtf(data)

        def screenshot_away(name):
            # The mouse off the window: no tooltip, no hover in the picture.
            desktop.xdotool("mousemove", "1270", "1010")
            time.sleep(0.25)
            path = os.path.join(shots, name)
            desktop.screenshot(path)
            return path

        # 1. A code typed as soon as the window is there, without a click.
        main_window = wait_for("the audit window", lambda: desktop.window(MAIN_TITLE))
        wait_for("the audit window to have the focus", lambda: desktop.active() == main_window)
        desktop.xdotool("type", "--delay", "15", CODE)
        report = handed_report("after typing the code: it was not audited")
        check(("您要審核的編碼是：%s原產於：美國" % CODE) in report, "the typed code was not audited:\n" + report)
        check("84713010.00" in report, "the report has no tariff line:\n" + report)

        # 2. Wheel notches over the origin list, which does not have the focus.
        home_place = desktop.place(main_window)
        below = (home_place[0] + BELOW_CODE_ROW[0], home_place[1] + BELOW_CODE_ROW[1]) + BELOW_CODE_ROW[2:]
        shown_before = desktop.crop(screenshot_away("1-typed.png"), *below)
        desktop.xdotool("mousemove", "--window", main_window, *map(str, ORIGIN_BOX),
                        "click", "--repeat", "3", "--delay", "30", "5")
        check(handed_report("after the wheel") == report, "the wheel changed the report")
        check(desktop.crop(screenshot_away("2-wheeled.png"), *below) == shown_before,
              "the wheel changed what the window shows (see 1-typed.png and 2-wheeled.png)")

        # 3. Both windows have been shown; the user moves the window, then switches ten
        #    times: the code query window has the same place and size each time, and the
        #    audit window keeps it.
        def switch(showing, what):
            if desktop.active_title() == MAIN_TITLE:
                desktop.xdotool("mousemove", "--window", showing, *map(str, CODE_QUERY_BUTTON),
                                "click", "--delay", "10", "1")
                title, other = QUERY_TITLE, MAIN_TITLE
            else:
                desktop.xdotool("key", "Escape")
                title, other = MAIN_TITLE, QUERY_TITLE
            wait_for("window %s with the focus after %s" % (title, what),
                     lambda: desktop.active_title() == title)
            check(desktop.window(other) is None, "both windows shown after " + what)
            return desktop.active()

        for what in ("the first switch", "the first switch back"):
            place = desktop.place(switch(main_window, what))
            check(place == home_place, "%s moved the window: %s, was %s" % (what, place, home_place))
        desktop.xdotool("windowmove", "--sync", main_window, str(MOVED_TO[0]), str(MOVED_TO[1]))
        home_place = wait_for("the window to move", lambda: (lambda p: p if p != home_place else None)(
            desktop.place(main_window)))
        showing = main_window
        for n in range(1, 11):
            showing = switch(showing, "switch %d" % n)
            place = desktop.place(showing)
            check(place == home_place, "switch %d moved the window: %s, was %s" % (n, place, home_place))
            if n == 1:
                desktop.screenshot(os.path.join(shots, "3-code-query.png"))
        check(showing == main_window, "not back in the audit window")
        desktop.screenshot(os.path.join(shots, "4-switched-back.png"))

        def click(window, place, what):
            desktop.xdotool("mousemove", "--window", window, *map(str, place), "click", "--delay", "10", "1")
            time.sleep(0.2)

        def dialog(title):
            wait_for("window %s with the focus" % title, lambda: desktop.active_title() == title)
            return desktop.active()

        # 4. The tax calculator, as a broker uses it: the origin as the audit window gave it.
        click(main_window, TAX_BUTTON, "the tax button")
        tax = dialog(TAX_TITLE)
        actions = desktop.run("xprop", "-id", tax, "_NET_WM_ALLOWED_ACTIONS")
        check("_NET_WM_ACTION_MAXIMIZE" not in actions, "the fixed-size tax dialog can be maximised: " + actions)
        desktop.xdotool("type", "--delay", "15", "2402200000")
        click(tax, TAX_QUANTITY_BOX, "the quantity box")
        desktop.xdotool("type", "--delay", "15", "10")
        click(tax, TAX_PRICE_BOX, "the price box")
        desktop.xdotool("type", "--delay", "15", "100")
        click(tax, TAX_CODE_BOX, "the code box")
        desktop.xdotool("key", "Tab")
        time.sleep(0.2)
        desktop.xdotool("key", "Return")
        time.sleep(0.3)
        screenshot_away("5-tax.png")
        check(desktop.active() == tax, "a message or another window after Enter in the origin box (see 5-tax.png)")
        taxed = handed_report("after Enter in the origin box")
        # The calculator starts from the audit window's origin (美國): its most-favoured rate.
        check("    關稅稅率:25\r\n" in taxed and "    關稅:250\r\n" in taxed,
              "Enter in the origin box did not compute the duty for 美國, the audit window's origin:\n" + taxed)

        # With the quantity box empty, an origin typed character by character: no message box
        # takes the characters still coming, and the origin box holds them all.
        click(tax, TAX_QUANTITY_BOX, "the quantity box")
        desktop.xdotool("key", "ctrl+a", "BackSpace")
        click(tax, TAX_ORIGIN_BOX, "the origin box")
        desktop.xdotool("key", "ctrl+a")
        managed = desktop.clients()
        desktop.xdotool("type", "--delay", "40", TYPED_ORIGIN)
        # Tab closes the completion list (which keeps its keys, Ctrl+W among them) and goes on
        # to the terms; without the list it only goes on.
        desktop.xdotool("key", "Tab")

        def no_new_window():
            if desktop.clients() - managed or desktop.active() != tax:
                screenshot_away("5-tax-origin-typed.png")
                raise Interrupted("a message box or another window came up while %s was typed into the "
                                  "origin box with the quantity empty (see 5-tax-origin-typed.png)" % TYPED_ORIGIN)
        handed_report("after typing the origin", no_new_window)
        no_new_window()
        screenshot_away("5-tax-origin-typed.png")
        # The origin as typed decides the rates: with a quantity the calculation is for 俄羅斯
        # (neither 美國's additional duty nor an origin the list does not know).
        click(tax, TAX_QUANTITY_BOX, "the quantity box")
        desktop.xdotool("key", "ctrl+a")
        desktop.xdotool("type", "--delay", "15", "10")
        desktop.xdotool("key", "Return")
        russian = handed_report("after the origin 俄羅斯", no_new_window)
        check("    關稅稅率:25\r\n" in russian and "美國" not in russian and "原產國有誤" not in russian,
              "the calculation after typing 俄羅斯 is not for 俄羅斯 (see 5-tax-origin-typed.png):\n" + russian)
        desktop.xdotool("key", "Escape")
        wait_for("the audit window back", lambda: desktop.active() == main_window)

        # 5. The code query window: a search with Enter lists each line once. The grid cannot be
        #    read from outside, so its rows are counted with the keyboard: Up to the first row
        #    (until Up changes nothing), then each Down shows another row until the last, where
        #    Down changes nothing. Each key is known to be handled once a Ctrl+W after it is.
        expected = subprocess.run([os.path.join(opts.program_folder, "zytool"), "--db",
                                   os.path.join(folder, "Ftzy41.zyt"), "search", QUERY_TEXT, "--json"],
                                  stdout=subprocess.PIPE, check=True, timeout=LIMIT).stdout
        lines = [tuple(row[:2]) for row in json.loads(expected)["rows"]]
        check(len(lines) > 1 and len(set(lines)) == len(lines), "zytool search %s: %s" % (QUERY_TEXT, lines))
        query = switch(main_window, "the switch to search")
        click(query, QUERY_INPUT_BOX, "the input box")
        desktop.xdotool("key", "ctrl+a")
        desktop.xdotool("type", "--delay", "40", QUERY_TEXT)
        desktop.xdotool("key", "Return")
        query_place = desktop.place(query)
        click(query, QUERY_GRID_CELL, "a cell of the grid")
        grid_area = (query_place[0], query_place[1], query_place[2], query_place[3] - 40)  # not the status bar

        def grid_after(key, name="8-query-grid.png"):
            if key:
                desktop.xdotool("key", key)
            handed_report("in the code query window")  # the key has been handled
            return desktop.crop(screenshot_away(name), *grid_area)

        # Up to the first row: Up until it changes nothing.
        shown = grid_after(None)
        for _ in range(len(lines) + 1):
            step = grid_after("Up", "8-query-first-row.png")
            if step == shown:
                break
            shown = step
        else:
            raise Failure("Up in the grid of the search for %s never reached its first row" % QUERY_TEXT)
        for n in range(1, len(lines)):
            step = grid_after("Down")
            check(step != shown, "the search for %s lists %d rows, zytool finds %d (see failure.png)"
                  % (QUERY_TEXT, n, len(lines)))
            shown = step
        check(grid_after("Down", "8-query-last-row.png") == shown,
              "the search for %s lists more than the %d rows zytool finds, a line twice? (see 8-query-last-row.png)"
              % (QUERY_TEXT, len(lines)))
        showing = switch(query, "the switch back from the search")
        check(showing == main_window, "not back in the audit window after the search")

        # 6. The rebate window: a new query starts at the top of the grid.
        with sqlite3.connect("file:%s?mode=ro" % os.path.join(folder, "Ftzy41.zyt"), uri=True) as db:
            first = db.execute("select codehs from cm2003 where codehs like '8471%' order by codehs").fetchone()[0]
        click(main_window, REBATE_BUTTON, "the rebate button")
        rebate = dialog(REBATE_TITLE)
        desktop.xdotool("type", "--delay", "15", "84")
        desktop.xdotool("key", "Return")
        time.sleep(0.5)
        click(rebate, REBATE_GRID_CELL, "a cell of the grid")
        desktop.xdotool("key", "ctrl+End")
        time.sleep(0.3)
        screenshot_away("6-rebate-scrolled.png")
        click(rebate, REBATE_CODE_BOX, "the code box")
        desktop.xdotool("type", "--delay", "15", "8471")
        desktop.xdotool("key", "Return")
        time.sleep(0.5)
        screenshot_away("7-rebate-new-query.png")
        desktop.xdotool("mousemove", "--window", rebate, *map(str, REBATE_FIRST_ROW), "click", "--repeat", "2",
                        "--delay", "40", "1")
        dialog(RESULT_TITLE)
        audited = handed_report("in the audit result of the top row")
        check(("您要審核的編碼是：%s" % first[:8]) in audited,
              "the top row of the new query is not its first row %s (see 7-rebate-new-query.png):\n%s"
              % (first, audited))
        desktop.xdotool("key", "Escape")
        wait_for("the rebate window back", lambda: desktop.active() == rebate)
        desktop.xdotool("key", "Escape")
        wait_for("the audit window back", lambda: desktop.active() == main_window)

        # 7. Closed by the window manager: the place and size as read, the origin as it was.
        desktop.xdotool("key", "alt+F4")
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end on Alt+F4")
        with open(os.path.join(folder, "zy2004.ini"), "rb") as f:
            ini = f.read().decode("utf-8")
        saved = ("left=%d" % (MOVED_TO[0] * 15), "top=%d" % (MOVED_TO[1] * 15), "wide=10000", "height=7200",
                 "o=美國", "t=0110一般貿易")
        for line in saved:
            check(("\r\n%s\r\n" % line) in ini, "%s not saved at exit:\n%s" % (line, ini))
        print("passed in %.1f s; screenshots in %s" % (time.monotonic() - started, shots))
        return 0
    except Failure as e:
        if desktop:
            try:
                desktop.screenshot(os.path.join(shots, "failure.png"))
            except Exception:
                pass
        print("FAILED: %s" % e, file=sys.stderr)
        return 1
    finally:
        if program and program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(5)
            except subprocess.TimeoutExpired:
                program.kill()
        if program:
            program_log.close()
            with open(os.path.join(work, "zy2004.log"), "rb") as f:
                said = f.read().decode(errors="replace").strip()
            if said:
                print("zy2004 said:\n" + said, file=sys.stderr)
        if desktop:
            desktop.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
