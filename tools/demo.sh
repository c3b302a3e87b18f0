#!/bin/sh
# A tour of velmctl against the simulated firmware: each step prints a
# heading, the command, its values (stdout) and the library's diagnostic
# lines ("trace:", stderr).
#   tools/demo.sh WINE_RUN VELMCTL_EXE
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 WINE_RUN VELMCTL_EXE" >&2
    exit 2
fi
wine_run=$1
velmctl=$2

step() {
    printf '\n== %s\n' "$1"
}

run() {
    printf '$ velmctl --simulate --trace %s\n' "$*"
    "$wine_run" "$velmctl" --simulate --trace "$@"
}

step "Is the firmware interface usable? (exit status 0: yes, 3: no)"
run probe
step "CPUID leaf 0: the highest leaf and the processor's vendor string"
run read cpuid 0
step "Hardware monitor bank 0 in one burst: temperatures at 0x20-0x27, fan counters at 0x28-0x2f"
run dump hwm 0
step "Embedded controller bank 0 in one burst: temperatures at 0x50, fan duty at 0x60"
run dump ec
step "Super I/O chip identification: global registers 0x20 (chip ID) and 0x21 (revision)"
run read sio 0 0x20
run read sio 0 0x21
step "Write fan duty 0x50 to embedded-controller register 0x60 and read it back"
run write --yes --read-back ec 0x60 0x50
printf '\nDone. velmctl help lists every command; velmctl help read, every device.\n'
