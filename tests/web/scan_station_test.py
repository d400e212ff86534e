#!/usr/bin/python3
"""The web scan station in a real browser: "rud-erez serve" started as a shop
starts it, Chromium headless driven through Selenium as a person with a
scanner drives it, and what the page shows checked against what `export`
reads from the files afterwards.

    scan_station_test.py PROGRAM WORK [--shots DIR]

On the PostgreSQL driver when RUD_DATABASE names a database (on_postgres.sh),
which is passed as --database.
"""
import csv
import http.client
import json
import os
import queue
import shutil
import signal
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

PROGRAM = WORK = SHOTS = None
WAIT = 60  # seconds; every wait ends as soon as its condition holds

# Count lines: SKUs, a part number of one line, one of two lines.
LINES = [
    # sort, sku, description, part, new on hand
    (10, "A-100", "Bolt M6", "P-1", "0"),
    (20, "A-200", "Nut M6", "P-2", "2"),
    (30, "B-300", "Washer", "P-9", "0"),
    (40, "B-400", "Washer large", "P-9", "0"),
    (50, "C-500", "Screw", "P-5", "0"),
    (60, "D-600", "Hinge", "P-6", "0"),
    (70, "E-700", "Dowel", "P-7", "0"),
]
BY_PART = {"P-1": "A-100", "P-2": "A-200", "P-5": "C-500", "P-6": "D-600", "P-7": "E-700"}


def database_args():
    uri = os.environ.get("RUD_DATABASE", "")
    return ["--database", uri] if uri else []


def run_program(*args, data="data"):
    return subprocess.run([PROGRAM, "--data", os.path.join(WORK, data), *database_args(), *args],
                          capture_output=True, text=True, timeout=120)


def exported(data="data"):
    """New On Hand by SKU, as `export` reads the files."""
    path = os.path.join(WORK, "export.csv")
    done = run_program("export", path, data=data)
    assert done.returncode == 0, done.stderr
    with open(path, newline="", encoding="utf-8") as f:
        return {row["PID:SKU"]: float(row["PID:NEWONHAND"]) for row in csv.DictReader(f)}


def wait_for(what, condition, timeout=WAIT):
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class Station:
    """A running "rud-erez serve", its printed lines read as they come."""

    def __init__(self, *extra, data="data"):
        self.process = subprocess.Popen(
            [PROGRAM, "--data", os.path.join(WORK, data), *database_args(), "serve",
             "--listen", "127.0.0.1:0", *extra],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.codes = []
        self.output = []
        threading.Thread(target=self._read, daemon=True).start()
        first = self.lines.get(timeout=WAIT)
        assert first.startswith("Listening on http"), first
        self.url = first[len("Listening on "):]
        self.port = int(self.url.rstrip("/").rsplit(":", 1)[1])
        self.code = self._next_code()

    def _read(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            self.output.append(line)
            self.lines.put(line)

    def _next_code(self):
        line = self.lines.get(timeout=WAIT)
        assert line.startswith("Pairing code: "), line
        code = line[len("Pairing code: "):]
        assert len(code) == 8 and code.isdigit(), code
        return code

    def used_code(self):
        """After a pairing: the new code it printed."""
        self.code = self._next_code()
        return self.code

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=WAIT)
        return status, self.process.stderr.read()

    def request(self, method, path, body=None, cookie=None, headers=None, raw=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=WAIT)
        h = dict(headers or {})
        if body is not None or raw is not None:
            h.setdefault("Content-Type", "application/json")
        if cookie:
            h["Cookie"] = "rud_session=" + cookie
        connection.request(method, path, raw if raw is not None else
                           (json.dumps(body) if body is not None else None), h)
        r = connection.getresponse()
        data = r.read().decode()
        connection.close()
        return r.status, (json.loads(data) if data.startswith("{") else data), r


def browser(width=1280, height=900):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=%d,%d" % (width, height)):
        options.add_argument(flag)
    profile = tempfile.mkdtemp(prefix="profile-", dir=WORK)
    options.add_argument("--user-data-dir=" + profile)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    # The page's own size, whatever the window around it takes.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})
    return driver


def pair(driver, station, name):
    driver.get(station.url)
    el = lambda i: driver.find_element(By.ID, i)
    wait_for("the pairing form", lambda: el("pairing-code").is_displayed())
    el("pairing-code").send_keys(station.code)
    el("station-name").send_keys(name)
    el("pair").click()
    wait_for("the scan form", lambda: el("code").is_displayed())
    station.used_code()
    wait_for("the code entry to have the focus", lambda: focused(driver) == "code")


def api_pair(station, name):
    """Pairs without a browser; the session's token."""
    status, answer, r = station.request("POST", "/api/pair", {"code": station.code, "station": name})
    assert status == 200, answer
    station.used_code()
    return r.getheader("Set-Cookie").split(";")[0].split("=", 1)[1]


def focused(driver):
    return driver.execute_script("return document.activeElement && document.activeElement.id")


def text(driver, element_id):
    return driver.find_element(By.ID, element_id).text


def rows(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#scans li')).map(li => ({kind: li.dataset.kind,"
        " sku: li.dataset.sku, quantity: li.dataset.quantity, after: li.dataset.after,"
        " counted: li.dataset.counted, text: li.querySelector('.result').textContent}))")


def all_sent(driver):
    status = text(driver, "status")
    return status == "online" and status


def shot(driver, name):
    folder = SHOTS or WORK
    os.makedirs(folder, exist_ok=True)
    driver.save_screenshot(os.path.join(folder, name))


def make_count(data):
    """The count lines in a data folder (WORK/data), imported as a shop imports them."""
    os.makedirs(os.path.join(WORK, data))
    lines = os.path.join(WORK, "lines.csv")
    with open(lines, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["SortNumber", "SKU", "Description", "PartNumber", "Vendor", "Department",
                    "UserDef", "OldOnHand", "NewOnHand"])
        for sort, sku, description, part, on_hand in LINES:
            w.writerow([sort, sku, description, part, "acme", 10, "a1", 5, on_hand])
    done = run_program("import", lines, data=data)
    assert done.returncode == 0, done.stdout + done.stderr


def own_count(name):
    """A data folder of a station's own for a test that stops and starts
    stations.  A server's count is one for every folder, so there it is the
    shared one."""
    if database_args():
        return "data"
    make_count(name)
    return name


class ScanStationTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        make_count("data")
        cls.station = Station()
        cls.drivers = []

    @classmethod
    def tearDownClass(cls):
        for d in cls.drivers:
            d.quit()
        if cls.station.process.poll() is None:
            status, err = cls.station.stop()
            sys.stderr.write(err)

    def open_browser(self, *size):
        d = browser(*size)
        self.drivers.append(d)
        return d

    def test_1_a_scanner_counts_100_codes_and_undoes_twice(self):
        d = self.open_browser()
        pair(d, self.station, "Aisle 7 phone")
        self.assertEqual(text(d, "station-label"), "Aisle 7 phone")
        before = exported()
        # What a scanner types, with what each should do: (code, quantity, mode).
        pattern = ["A-100", "a-100", "P-5", "ZZZ-404", "P-9", "b-300", "C-500", "P-1", "d-600", "E-700"]
        scans = [(pattern[i % len(pattern)], "1", "add") for i in range(100)]
        scans[37] = ("A-200", "2,5", "add")  # a phone's keyboard with a decimal comma
        scans[61] = ("E-700", "4", "set")
        expected = dict(before)
        not_counted = 0
        counted = []  # (sku, quantity, mode, before) of every counted scan, in order
        for code, q, mode in scans:
            sku = {"ZZZ-404": None, "P-9": None}.get(code.upper(), BY_PART.get(code.upper(), code.upper()))
            if sku is None:
                not_counted += 1
                continue
            amount = float(q.replace(",", "."))
            counted.append((sku, amount, mode, expected[sku]))
            expected[sku] = expected[sku] + amount if mode == "add" else amount

        code = d.find_element(By.ID, "code")
        for i, (c, q, mode) in enumerate(scans):
            if q != "1":
                d.find_element(By.ID, "quantity").clear()
                d.find_element(By.ID, "quantity").send_keys(q, Keys.ENTER)
                self.assertEqual(focused(d), "code", "Enter in Quantity goes back to Code")
            if mode == "set":
                Select(d.find_element(By.ID, "mode")).select_by_value("set")
                wait_for("the focus back on Code", lambda: focused(d) == "code")
            code.send_keys(c, Keys.ENTER)
            if mode == "set":
                Select(d.find_element(By.ID, "mode")).select_by_value("add")
            self.assertEqual(d.find_element(By.ID, "quantity").get_attribute("value"), "1",
                             "the quantity goes back to 1 after each scan")
        lines_counted = len({s for s, *_ in counted})
        wait_for("100 scans answered", lambda: all_sent(d) and text(d, "totals").startswith("100 scans"))
        self.assertEqual(text(d, "totals"),
                         "100 scans, %d lines counted, %d not counted" % (lines_counted, not_counted))
        self.assertEqual(focused(d), "code")

        # The list: the last 20, newest first, as each scan was answered.
        shown = rows(d)
        self.assertEqual(len(shown), 20)
        last = scans[-20:][::-1]
        for row, (c, q, mode) in zip(shown, last):
            self.assertEqual(row["kind"], "scan")
            if c.upper() in ("ZZZ-404", "P-9"):
                self.assertEqual(row["counted"], "false")
                self.assertIn(row["text"], ("not on the count list", "matches 2 lines"))
            else:
                self.assertEqual(row["counted"], "true")
                self.assertEqual(row["sku"], BY_PART.get(c.upper(), c.upper()))
        self.assertEqual(exported(), expected, "the page's counts are what the files hold")
        # The last counted row's New On Hand after is the file's.
        top = next(r for r in shown if r["counted"] == "true")
        self.assertEqual(float(top["after"]), expected[top["sku"]])

        # Undo twice: the two newest counted scans are taken back, newest first.
        for _ in range(2):
            d.find_element(By.ID, "undo").click()
            self.assertEqual(focused(d), "code", "Undo leaves the focus in Code")
        wait_for("two undos shown", lambda: all_sent(d) and [r["kind"] for r in rows(d)[:2]] == ["undo", "undo"])
        for sku, q, mode, was in reversed(counted[-2:]):
            expected[sku] = expected[sku] - q if mode == "add" else was
        shown = rows(d)
        self.assertEqual(shown[0]["sku"], counted[-2][0])
        self.assertEqual(shown[1]["sku"], counted[-1][0])
        self.assertEqual(shown[0]["text"], "taken back, now %.2f" % expected[counted[-2][0]])
        undone_lines = len({s for s, *_ in counted[:-2]})
        self.assertEqual(text(d, "totals"),
                         "100 scans, %d lines counted, %d not counted" % (undone_lines, not_counted))
        self.assertEqual(exported(), expected, "after the undos too")
        shot(d, "desktop.png")

    def test_2_two_browsers_scanning_one_item_at_once(self):
        a = self.open_browser()
        b = self.open_browser()
        pair(a, self.station, "Aisle 1")
        pair(b, self.station, "Aisle 2")
        before = exported()["D-600"]
        go = threading.Barrier(2)
        failures = []

        def scan(driver):
            try:
                go.wait()
                entry = driver.find_element(By.ID, "code")
                for _ in range(40):
                    entry.send_keys("D-600", Keys.ENTER)
                wait_for("40 scans answered", lambda: all_sent(driver) and text(driver, "totals").startswith("40 scans"))
            except Exception as e:  # reported on the test's thread
                failures.append(e)

        threads = [threading.Thread(target=scan, args=(d,)) for d in (a, b)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(failures, [])
        for d in (a, b):
            self.assertEqual(text(d, "totals"), "40 scans, 1 line counted, 0 not counted")
        self.assertEqual(exported()["D-600"], before + 80)

    def test_3_scans_typed_offline_are_counted_once_when_back(self):
        d = self.open_browser(360, 740)
        pair(d, self.station, "Aisle 3 phone")
        before = exported()["C-500"]
        d.set_network_conditions(offline=True, latency=0, download_throughput=-1, upload_throughput=-1)
        code = d.find_element(By.ID, "code")
        for _ in range(10):
            code.send_keys("C-500", Keys.ENTER)
        wait_for("the page to say it is offline", lambda: text(d, "status") == "offline \u00b7 10 unsent")
        self.assertEqual([r["counted"] for r in rows(d)], ["unsent"] * 10)
        stored = d.execute_script("return JSON.parse(localStorage.getItem('rud-erez-unsent')).length")
        self.assertEqual(stored, 10, "the unsent scans are in the page's storage")
        time.sleep(2)  # retries meanwhile reach nothing
        self.assertEqual(exported()["C-500"], before, "nothing reached the station while offline")
        shot(d, "phone-offline.png")
        d.delete_network_conditions()
        wait_for("the unsent scans sent", lambda: all_sent(d) and text(d, "totals").startswith("10 scans"))
        self.assertEqual(text(d, "totals"), "10 scans, 1 line counted, 0 not counted")
        self.assertEqual(exported()["C-500"], before + 10)
        self.assertEqual([r["counted"] for r in rows(d)], ["true"] * 10)
        shot(d, "phone.png")

    def test_4_a_scan_sent_again_is_answered_as_before(self):
        d = self.open_browser()
        pair(d, self.station, "Aisle 4")
        cookie = d.get_cookie("rud_session")
        self.assertTrue(cookie["httpOnly"])
        self.assertEqual(cookie["sameSite"], "Strict")
        self.assertFalse(cookie["secure"])
        self.assertFalse(d.execute_script("return document.cookie.includes('rud_session')"))
        before = exported()["A-200"]
        scan = {"id": "repeat-0001-abcdef", "code": "A-200", "quantity": "3", "mode": "add"}
        first = self.station.request("POST", "/api/scans", scan, cookie["value"])
        again = self.station.request("POST", "/api/scans", dict(scan, quantity="7"), cookie["value"])
        self.assertEqual(first[0], 200)
        self.assertEqual(first[1], again[1])
        self.assertEqual(exported()["A-200"], before + 3)
        undo = {"id": "repeat-undo-0001"}
        self.assertEqual(self.station.request("POST", "/api/undo", undo, cookie["value"])[1],
                         self.station.request("POST", "/api/undo", undo, cookie["value"])[1])
        self.assertEqual(exported()["A-200"], before)
        # The page shows what the API did.
        d.refresh()
        wait_for("the list", lambda: len(rows(d)) == 2)
        self.assertEqual([r["kind"] for r in rows(d)], ["undo", "scan"])

    def test_4b_a_scan_sent_again_to_a_station_started_anew_counts_once(self):
        data = own_count("restart")
        first = Station(data=data)
        cookie = api_pair(first, "Dock phone")
        before = exported(data)["E-700"]
        scan = {"id": "restart-0001-abcdef", "code": "E-700", "quantity": "2"}
        status, answer, _ = first.request("POST", "/api/scans", scan, cookie)
        self.assertEqual(status, 200)
        self.assertEqual(first.stop()[0], 0)
        # The answer was lost; the page pairs with the new station and sends it again.
        second = Station(data=data)
        try:
            cookie = api_pair(second, "Dock phone")
            status, again, _ = second.request("POST", "/api/scans", scan, cookie)
            self.assertEqual(status, 200)
            self.assertEqual(again["row"], dict(answer["row"], description=""), "answered from the history")
            self.assertEqual(exported(data)["E-700"], before + 2)
        finally:
            second.stop()
        if not database_args():
            # The history's entry names the browser's station and keeps the id.
            history = sqlite3.connect(os.path.join(WORK, data, "CNTHIST.sqlite"))
            rows = history.execute("SELECT f3, f5 FROM records WHERE f11 = ?", (scan["id"],)).fetchall()
            history.close()
            self.assertEqual(rows, [("web: Dock phone", "Scan")])

    def test_5_without_a_session_or_with_bad_input(self):
        s = self.station
        for method, path, body in (("GET", "/api/scans?last=5", None), ("POST", "/api/scans",
                                   {"id": "x1234567", "code": "A-100"}), ("POST", "/api/undo", {"id": "x1234567"})):
            for cookie in (None, "0" * 32):
                status, answer, _ = s.request(method, path, body, cookie)
                self.assertEqual(status, 401, (method, path, cookie))
                self.assertIn("not paired", answer["error"])
        status, page, r = s.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertIn('id="pairing-code"', page)
        self.assertIn("default-src 'none'", r.getheader("Content-Security-Policy"))
        for outside in ("<link", "src=", "url(", "@import", "http://", "https://"):
            self.assertNotIn(outside, page, "nothing from elsewhere")

        d = self.open_browser()
        pair(d, s, "Aisle 5")
        cookie = d.get_cookie("rud_session")["value"]
        bad = [
            ({"code": "A-100"}, "id must be"),
            ({"id": "short", "code": "A-100"}, "id must be"),
            ({"id": "bad-0000001", "code": "A-100", "quantity": "lots"}, "quantity is not a number"),
            ({"id": "bad-0000002", "code": "A-100", "quantity": "1.234"}, "more than 2 decimal places"),
            ({"id": "bad-0000008", "code": "A-100", "quantity": "1,000"}, "quantity is not a number"),
            ({"id": "bad-0000009", "code": "A-100", "quantity": "100000"}, "more than a line can hold"),
            ({"id": "bad-0000003", "code": "A-100", "mode": "sub"}, "mode must be"),
            ({"id": "bad-0000004"}, "code is missing"),
            ({"id": "bad-0000005", "code": "  "}, "code is empty"),
        ]
        for body, reason in bad:
            status, answer, _ = s.request("POST", "/api/scans", body, cookie)
            self.assertEqual(status, 400, body)
            self.assertIn(reason, answer["error"], body)
        for raw, reason in (('{"id": "bad-0000006", "code": ["A"]}', "nested"), ("id=1", "not valid JSON"),
                            ('{"id": "bad-0000007", "code": "\xff"}', "not valid JSON")):
            status, answer, _ = s.request("POST", "/api/scans", cookie=cookie, raw=raw.encode("latin-1"))
            self.assertEqual(status, 400, raw)
            self.assertIn(reason, answer["error"], raw)
        self.assertEqual(s.request("GET", "/api/scans?last=0", cookie=cookie)[0], 400)
        self.assertEqual(s.request("GET", "/api/scans?last=abc", cookie=cookie)[0], 400)
        big = {"id": "big-0000001", "code": "A" * 5000}
        self.assertEqual(s.request("POST", "/api/scans", big, cookie)[0], 413)
        # Another site's page, even with the session: refused.
        other = {"Origin": "http://evil.example"}
        status, answer, _ = s.request("POST", "/api/scans", {"id": "origin-0001", "code": "A-100"}, cookie, other)
        self.assertEqual(status, 403)
        self.assertIn("another origin", answer["error"])
        self.assertEqual(s.request("POST", "/api/scans", cookie=cookie, raw=b"{}",
                                   headers={"Content-Type": "text/plain"})[0], 415)
        # Nothing above counted.
        self.assertEqual(s.request("GET", "/api/scans", cookie=cookie)[1]["scans"], [])

    def test_6_stopping_finishes_the_requests_in_flight(self):
        data = own_count("stop")
        station = Station(data=data)
        d = self.open_browser()
        pair(d, station, "Aisle 6")
        cookie = d.get_cookie("rud_session")["value"]
        before = exported(data)["B-400"]
        answered = []
        refused = []

        def client(n):
            connection = http.client.HTTPConnection("127.0.0.1", station.port, timeout=WAIT)
            for i in range(100000):
                try:
                    connection.request("POST", "/api/scans", json.dumps({"id": "stop-%d-%08d" % (n, i), "code": "B-400"}),
                                       {"Content-Type": "application/json", "Cookie": "rud_session=" + cookie})
                    r = connection.getresponse()
                    body = r.read()
                except (OSError, http.client.HTTPException):
                    connection.close()
                    return
                (answered if r.status == 200 else refused).append(body)

        threads = [threading.Thread(target=client, args=(n,)) for n in range(3)]
        for t in threads:
            t.start()
        wait_for("scans flowing", lambda: len(answered) >= 30)
        status, err = station.stop()
        for t in threads:
            t.join()
        self.assertEqual(status, 0, err)
        self.assertEqual(station.output[-1], "Stopped")
        self.assertEqual(exported(data)["B-400"], before + len(answered), "every scan counted was answered")

    def test_7_https_with_a_certificate(self):
        key, cert = os.path.join(WORK, "key.pem"), os.path.join(WORK, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                        "-out", cert, "-days", "2", "-subj", "/CN=localhost"], check=True, capture_output=True)
        station = Station("--cert", cert, "--key", key)
        try:
            self.assertTrue(station.url.startswith("https://127.0.0.1:"), station.url)
            context = ssl._create_unverified_context()
            c = http.client.HTTPSConnection("127.0.0.1", station.port, timeout=WAIT, context=context)
            c.request("POST", "/api/pair", json.dumps({"code": station.code, "station": "Dock"}),
                      {"Content-Type": "application/json"})
            r = c.getresponse()
            r.read()
            self.assertEqual(r.status, 200)
            self.assertIn("; Secure", r.getheader("Set-Cookie"))
            self.assertIn("HttpOnly", r.getheader("Set-Cookie"))
        finally:
            self.assertEqual(station.stop()[0], 0)
        failed = subprocess.run([PROGRAM, "--data", os.path.join(WORK, "data"), "serve", "--listen", "127.0.0.1:0",
                                 "--cert", cert, "--key", cert], capture_output=True, text=True, timeout=WAIT)
        self.assertNotEqual(failed.returncode, 0)
        self.assertIn("no PEM private key", failed.stderr)

    def test_7b_the_camera_scans_where_the_browser_reads_bar_codes(self):
        d = self.open_browser(360, 740)
        pair(d, self.station, "Aisle 9 phone")
        self.assertFalse(d.find_element(By.ID, "camera").is_displayed(), "no detector here, no Camera button")
        # A browser with a detector and a camera: both stand-ins, seeing E-700.
        d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.BarcodeDetector = class { detect() { return Promise.resolve([{rawValue: 'e-700'}]); } };
            navigator.mediaDevices.getUserMedia = () => Promise.resolve(new MediaStream());
        """})
        d.refresh()
        wait_for("the Camera button", lambda: d.find_element(By.ID, "camera").is_displayed())
        before = exported()["E-700"]
        d.find_element(By.ID, "camera").click()
        wait_for("the camera's scan", lambda: all_sent(d) and text(d, "totals").startswith("1 scan"))
        top = rows(d)[0]
        self.assertEqual((top["sku"], top["counted"]), ("E-700", "true"), top)
        self.assertFalse(d.find_element(By.ID, "camera-view").is_displayed())
        self.assertEqual(focused(d), "code")
        self.assertEqual(exported()["E-700"], before + 1)

    def test_8_five_wrong_codes_lock_pairing(self):
        d = self.open_browser(360, 740)
        d.get(self.station.url)
        el = lambda i: d.find_element(By.ID, i)
        wait_for("the pairing form", lambda: el("pairing-code").is_displayed())
        shot(d, "phone-pairing.png")
        el("station-name").send_keys("Guesser")
        wrong = "%08d" % ((int(self.station.code) + 1) % 100000000)
        for attempt in range(5):
            el("pairing-code").clear()
            el("pairing-code").send_keys(wrong, Keys.ENTER)
            wait_for("the refusal", lambda: "not right" in text(d, "pair-message"))
            d.execute_script("document.getElementById('pair-message').textContent = ''")
        el("pairing-code").clear()
        el("pairing-code").send_keys(self.station.code, Keys.ENTER)
        wait_for("the lock", lambda: "locked" in text(d, "pair-message"))
        self.assertFalse(el("code").is_displayed())
        status, answer, _ = self.station.request("POST", "/api/pair", {"code": self.station.code, "station": "x"})
        self.assertEqual(status, 429)


if __name__ == "__main__":
    PROGRAM, WORK = sys.argv[1], os.path.abspath(sys.argv[2])
    rest = sys.argv[3:]
    if rest[:1] == ["--shots"]:
        SHOTS = rest[1]
        rest = rest[2:]
    unittest.main(argv=[sys.argv[0], "-v", *rest])
