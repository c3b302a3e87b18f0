"""What the velmd tests with the real parts share: velmd.exe under Wine on
the simulated board, on a free loopback port, and waiting on conditions
with a generous bound (a loaded machine is slow, never wrong)."""

import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request

PATIENCE_SECONDS = 180
# A board whose fans have an automatic mode, so a control file may take them.
EXAMPLE_DESKTOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim", "boards",
                               "example-desktop.json")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, what, seconds=PATIENCE_SECONDS, every=0.5):
    """condition() until it gives something true; that, or a failure naming what."""
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what} after {seconds} s")
        time.sleep(every)


def get(url, timeout=30):
    """(status, body) of a GET; status 0 when nothing answers."""
    try:
        with urllib.request.urlopen(url, timeout=timeout) as response:
            return response.status, response.read().decode()
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode()
    except (urllib.error.URLError, ConnectionError, socket.timeout):
        return 0, ""


def dry_run_control(work):
    """A control file for both fans of the example desktop board, for
    velmd run --control FILE --dry-run: its options."""
    path = os.path.join(work, "control.json")
    with open(path, "w") as file:
        json.dump({"velmd-control": 1, "interval_ms": 200, "fans": [
            {"fan": "CPU fan", "source": "CPU", "curve": [[30, 20], [60, 50], [80, 100]]},
            {"fan": "system fan", "source": "system", "curve": [[25, 30], [50, 80]]}]}, file)
    return "--control", path, "--dry-run"


class Velmd:
    """velmd.exe run --simulate on a free port, stopped when left; board:
    the simulated board's profile, when not the default one."""

    def __init__(self, runner, exe, *options, board=None):
        self.port = free_port()
        self.url = f"http://127.0.0.1:{self.port}"
        self.process = subprocess.Popen(
            [runner, exe, "run", "--simulate", "--listen", f"127.0.0.1:{self.port}", *options],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            env=dict(os.environ, VELMSIM_BOARD=board) if board else None)

    def __enter__(self):
        def serving():
            if self.process.poll() is not None:
                raise AssertionError(f"velmd ended with {self.process.returncode}: {self.process.stdout.read()}")
            return get(self.url + "/metrics")[0] == 200
        wait_for(serving, "velmd to serve")
        return self

    def __exit__(self, *unused):
        if self.process.poll() is not None:
            return
        self.process.terminate()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()

    def get(self, path):
        return get(self.url + path)

    def json(self, path):
        status, body = self.get(path)
        assert status == 200, f"{path}: {status} {body}"
        return json.loads(body)

    def history_points(self, seconds=60):
        return len(self.json(f"/api/history?seconds={seconds}")["unix_ms"])
