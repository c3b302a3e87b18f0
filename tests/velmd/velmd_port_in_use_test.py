"""velmd on a port another program holds: the message names the address,
the status is 5, and it ends without serving.

  velmd_port_in_use_test.py WINE_RUN VELMD_EXE
"""

import socket
import subprocess
import sys

EXIT_LISTEN = 5


def main(runner, exe):
    with socket.socket() as holder:
        holder.bind(("127.0.0.1", 0))
        holder.listen()
        port = holder.getsockname()[1]
        done = subprocess.run([runner, exe, "run", "--simulate", "--listen", f"127.0.0.1:{port}"],
                              capture_output=True, text=True, timeout=300, stdin=subprocess.DEVNULL)
    assert done.returncode == EXIT_LISTEN, f"status {done.returncode}: {done.stderr}"
    assert f"127.0.0.1:{port} is in use by another program" in done.stderr, done.stderr
    print(done.stderr.strip())


if __name__ == "__main__":
    main(*sys.argv[1:])
