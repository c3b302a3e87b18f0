"""velmd as a service of Wine's service control manager, in a Wine prefix
of the test's own: velmd install registers it with its options, the
manager starts it when the prefix boots and it serves, logging to its
file; a second install is refused; velmd uninstall removes it.  Wine 8 does not pass stop requests on to a
service: the stop path is tested through the control function in-process
(velmd_service_test.cpp), and the service here ends with its prefix.

  velmd_wine_service_test.py WINE_LOADER WINEARCH VELMD_EXE WORK_FOLDER
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from velmd_harness import free_port, get, wait_for  # noqa: E402

EXIT_SERVICE = 6
LOG = "C:\\velmd-test\\velmd.log"
SERVICE_KEY = "HKLM\\System\\CurrentControlSet\\Services\\velmd"


def restart_wine(env):
    """Ends every process of the test's prefix: the next one boots it afresh."""
    subprocess.run(["wineserver", "-k"], env=env, timeout=120)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)


def main(loader, arch, exe, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    prefix = os.path.join(work, "prefix")
    env = dict(os.environ, WINEPREFIX=prefix, WINEARCH=arch, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree=;mshtml=")

    def wine(*arguments, check=True):
        done = subprocess.run([loader, *arguments], env=env, capture_output=True, text=True, timeout=300,
                              stdin=subprocess.DEVNULL)
        if check and done.returncode != 0:
            raise AssertionError(f"{arguments}: status {done.returncode}\n{done.stdout}{done.stderr}")
        return done

    try:
        wine("wineboot", "-i")
        port = free_port()
        installed = wine(exe, "install", "--simulate", "--listen", f"127.0.0.1:{port}", "--log", LOG)
        assert "installed" in installed.stdout, installed.stdout
        again = wine(exe, "install", "--simulate", check=False)
        assert again.returncode == EXIT_SERVICE and "installed already" in again.stderr, again
        configuration = wine("reg", "query", SERVICE_KEY, "/v", "ImagePath").stdout
        assert f"service --simulate --listen 127.0.0.1:{port}" in configuration, configuration

        # The service starts with the system, as installed: Wine's manager
        # starts it when the prefix boots again.  (Started in the session
        # that installed it, Wine's manager answered "database locked".)
        restart_wine(env)
        # Wine ends its services with the prefix's last process of a user:
        # a command interpreter waiting on its input keeps the prefix up.
        keeper = subprocess.Popen([loader, "cmd"], env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        status, text = wait_for(lambda: (lambda r: r if r[0] == 200 else None)(get(f"http://127.0.0.1:{port}/metrics")),
                                "the service to serve")
        assert "velm_up 1" in text and "velm_simulated 1" in text, text
        assert "RUNNING" in wine("sc", "query", "velmd").stdout
        assert "already running" in wine("net", "start", "velmd", check=False).stdout
        log = os.path.join(prefix, "drive_c", "velmd-test", "velmd.log")
        wait_for(lambda: os.path.exists(log) and "serving the simulated board" in open(log).read(), "the log line")

        keeper.stdin.close()
        restart_wine(env)
        keeper.wait(60)
        removed = wine(exe, "uninstall")
        assert "removed" in removed.stdout, removed.stdout
        gone = wine("reg", "query", SERVICE_KEY, check=False)
        assert gone.returncode != 0, gone.stdout
        print(f"the service ran, served on {port} and logged to {LOG}; installed and removed by velmd")
    finally:
        restart_wine(env)
        shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    main(*sys.argv[1:])
