"""Headless Chromium opens velmd's dashboard; the page itself must show
every plot with more than one point after a few seconds, and with fan
control each fan's curve with its current point and state.  Screenshots (a
wide screen and a phone) stay in the work folder for a person to look at.

  velmd_dashboard_test.py WINE_RUN VELMD_EXE WORK_FOLDER
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from velmd_harness import EXAMPLE_DESKTOP, Velmd, dry_run_control, wait_for  # noqa: E402

PLOTS = ("temperature", "fan", "voltage")
SCREENS = {"velmd-dashboard.png": "1400,900", "velmd-dashboard-phone.png": "390,1400"}


def chromium(work, *arguments):
    return subprocess.run(
        ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--hide-scrollbars",
         f"--user-data-dir={work}/profile", "--virtual-time-budget=5000", *arguments],
        capture_output=True, text=True, timeout=180)


def check_fan_control(runner, exe, work):
    with Velmd(runner, exe, *dry_run_control(work), board=EXAMPLE_DESKTOP) as velmd:
        page = chromium(work, "--dump-dom", velmd.url + "/").stdout
        fans = re.findall(r'<div class="fan" data-state="(\w+)" data-points="(\d+)"><h3>([^<]*)</h3>'
                          r'<p class="state">([^<]*)</p>', page)
        assert [fan[2] for fan in fans] == ["CPU fan", "system fan"], f"fans on the page: {fans}\n{page[:3000]}"
        for state, points, name, text in fans:
            assert state == "normal" and "on its curve" in text and "%" in text, f"{name}: {state}, {text}"
            # The curve's points, one either side, and the current point.
            assert int(points) >= 4, f"{name}'s curve holds {points} points"
        assert "a dry run: nothing is written" in page, "the dry run is not said"
        shot = os.path.join(work, "velmd-fan-control.png")
        chromium(work, f"--screenshot={shot}", "--window-size=1400,1400", velmd.url + "/")
        print(f"screenshot: {shot}")
    print(f"each fan's curve and state: {fans}")


def main(runner, exe, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # A history shorter than the dashboard's ten minutes: it asks for no more than there is.
    with Velmd(runner, exe, "--history", "120") as velmd:
        wait_for(lambda: velmd.history_points() >= 3, "three seconds of history")
        page = chromium(work, "--dump-dom", velmd.url + "/").stdout
        points = dict(re.findall(r'data-plot="(\w+)" data-points="(\d+)"', page))
        assert set(points) == set(PLOTS), f"plots on the page: {points}\n{page[:2000]}"
        for plot in PLOTS:
            assert int(points[plot]) > 1, f"the {plot} plot holds {points[plot]} points"
        assert "uplot" in page, "no uPlot chart on the page"
        for name, size in SCREENS.items():
            shot = os.path.join(work, name)
            chromium(work, f"--screenshot={shot}", f"--window-size={size}", velmd.url + "/")
            assert os.path.getsize(shot) > 10000, f"{shot} is too small for a picture of the dashboard"
            print(f"screenshot: {shot}")
    print(f"every plot holds more than one point: {points}")
    check_fan_control(runner, exe, work)


if __name__ == "__main__":
    main(*sys.argv[1:])
