"""The real Prometheus server scrapes velmd on the simulated board; its own
HTTP API must give every temperature and fan of the profile, in range, and
a value that changed between scrapes.  promtool finds nothing to say about
/metrics.

  velmd_prometheus_test.py WINE_RUN VELMD_EXE WORK_FOLDER
"""

import json
import os
import shutil
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from velmd_harness import EXAMPLE_DESKTOP, Velmd, dry_run_control, free_port, get, wait_for  # noqa: E402

RANGES = {"node_hwmon_temp_celsius": (5, 120), "node_hwmon_fan_rpm": (100, 10000)}
KINDS = {"node_hwmon_temp_celsius": "temperature", "node_hwmon_fan_rpm": "fan"}


def query(prometheus, expression):
    status, body = get(f"{prometheus}/api/v1/query?" + urllib.parse.urlencode({"query": expression}))
    if status != 200:
        return []
    return json.loads(body)["data"]["result"]


def check_every_sensor(prometheus, velmd):
    sensors = velmd.json("/api/sensors")["sensors"]
    for name, (low, high) in RANGES.items():
        expected = {(s["chip"], s["sensor"]) for s in sensors if s["kind"] == KINDS[name]}
        assert expected, f"the profile has no {KINDS[name]}"
        found = wait_for(lambda: (lambda r: r if len(r) == len(expected) else None)(query(prometheus, name)),
                         f"Prometheus to hold every series of {name}")
        got = {(r["metric"]["chip"], r["metric"]["sensor"]) for r in found}
        assert got == expected, f"{name}: {sorted(got)} against the profile's {sorted(expected)}"
        for series in found:
            value = float(series["value"][1])
            assert low <= value <= high, f"{name}{series['metric']} = {value}, not in {low}..{high}"
            assert series["metric"]["job"] == "velmd"


def check_promtool(velmd):
    status, text = velmd.get("/metrics")
    assert status == 200
    lint = subprocess.run(["promtool", "check", "metrics"], input=text, capture_output=True, text=True)
    assert lint.returncode == 0 and not lint.stdout.strip() and not lint.stderr.strip(), \
        f"promtool check metrics:\n{lint.stdout}{lint.stderr}"


def main(runner, exe, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with Velmd(runner, exe, *dry_run_control(work), board=EXAMPLE_DESKTOP) as velmd:
        check_promtool(velmd)
        status, text = velmd.get("/metrics")
        for family in ("velmd_fan_target_duty_ratio", "velmd_fan_written_duty_ratio", "velmd_fan_failsafe_cause",
                       "velmd_fan_hand_backs_total"):
            assert f"\n{family}" in text, f"{family} is not in /metrics with fan control"
    with Velmd(runner, exe) as velmd:
        check_promtool(velmd)
        port = free_port()
        config = os.path.join(work, "prometheus.yml")
        with open(config, "w") as file:
            file.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                       "scrape_configs:\n  - job_name: velmd\n    static_configs:\n"
                       f"      - targets: ['127.0.0.1:{velmd.port}']\n")
        with open(os.path.join(work, "prometheus.log"), "w") as log:
            prometheus = subprocess.Popen(
                ["prometheus", f"--config.file={config}", f"--storage.tsdb.path={work}/data",
                 f"--web.listen-address=127.0.0.1:{port}", "--log.level=warn"],
                stdout=log, stderr=subprocess.STDOUT)
            try:
                url = f"http://127.0.0.1:{port}"
                wait_for(lambda: query(url, 'up{job="velmd"} == 1'), "Prometheus to scrape velmd")
                check_every_sensor(url, velmd)
                wait_for(lambda: query(url, 'velm_up == 1'), "velm_up 1 in Prometheus")
                wait_for(lambda: query(url, "changes(node_hwmon_fan_rpm[5m]) > 0 or changes(node_hwmon_temp_celsius[5m]) > 0"),
                         "a reading that changed between two scrapes")
            finally:
                prometheus.terminate()
                prometheus.wait(60)
    print("Prometheus scraped every sensor of the simulated board; promtool is content")


if __name__ == "__main__":
    main(*sys.argv[1:])
