"""Ctrl-C stops velmd run cleanly: Wine hands a SIGINT to the console
process as Ctrl-C; velmd says it stops, ends with status 0 and lets the
port go.

  velmd_ctrl_c_test.py WINE_RUN VELMD_EXE
"""

import os
import signal
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from velmd_harness import Velmd  # noqa: E402


def main(runner, exe):
    velmd = Velmd(runner, exe)
    with velmd:
        velmd.process.send_signal(signal.SIGINT)
        status = velmd.process.wait(120)
        output = velmd.process.stdout.read().decode()
    assert status == 0, f"status {status}: {output}"
    assert "velmd: stopping" in output and "velmd: stopped" in output, output
    with socket.socket() as again:
        # Free once velmd has gone (its closed connections may linger in TIME_WAIT).
        again.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        again.bind(("127.0.0.1", velmd.port))
        again.listen()
    print(output.strip())


if __name__ == "__main__":
    main(*sys.argv[1:])
