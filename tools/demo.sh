#!/bin/sh
# A tour of velmctl against the simulated firmware: each step prints a
# heading, the command, its values (stdout) and the library's diagnostic
# lines ("trace:", stderr). It ends with a live part: the fan-curve sample
# host (fan_curve.exe, beside velmctl) runs its loop on the living board.
#   tools/demo.sh WINE_RUN VELMCTL_EXE
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 WINE_RUN VELMCTL_EXE" >&2
    exit 2
fi
absolute() {
    case $1 in
    */*) printf '%s/%s\n' "$(cd "$(dirname "$1")" && pwd)" "$(basename "$1")" ;;
    *) printf '%s\n' "$1" ;;  # a command found on PATH stays as it is
    esac
}
wine_run=$(absolute "$1")
velmctl=$(absolute "$2")
fan_curve=$(dirname "$velmctl")/fan_curve.exe

step() {
    printf '\n== %s\n' "$1"
}

run() {
    printf '$ velmctl --simulate --trace %s\n' "$*"
    "$wine_run" "$velmctl" --simulate --trace "$@"
}

# Without --trace, with the board kept in board.state of state_dir.
run_with_state() {
    printf '$ VELMSIM_STATE=board.state velmctl --simulate %s\n' "$*"
    (cd "$state_dir" && VELMSIM_STATE=board.state "$wine_run" "$velmctl" --simulate "$@")
}

step "Is the firmware interface usable? (exit status 0: yes, 3: no)"
run probe
step "CPUID leaf 0: the highest leaf and the processor's vendor string"
run read cpuid 0
step "Hardware monitor bank 0 in one burst: temperatures at 0x20-0x27, fan counters at 0x28-0x2f, voltages at 0x40-0x45"
run dump hwm 0
step "Embedded controller bank 0 in one burst: temperatures at 0x50-0x53, fan duties at 0x60-0x61, fan speeds at 0x62-0x65"
run dump ec
step "Super I/O chip identification: global registers 0x20 (chip ID) and 0x21 (revision)"
run read sio 0 0x20
run read sio 0 0x21
step "Only the fan registers, as JSON: duties at 0x60-0x61, speeds (big-endian rpm) at 0x62-0x65"
run --json dump ec --range 0x60-0x65
step "Write fan duty 0x50 to embedded-controller register 0x60 and read it back (--yes: no question)"
run write --yes --read-back ec 0x60 0x50
step "Change only the low four bits of the case fan duty (ec 0x61): read, merge, write, read back"
run write --yes --mask 0x0f ec 0x61 0x0a

step "VELMSIM_STATE=FILE keeps the board between processes: a write in one, the read in the next"
state_dir=$(mktemp -d)
trap 'rm -rf "$state_dir"' EXIT
run_with_state write --yes ec 0x61 0x5a
run_with_state read ec 0x61

step "Full duty for the CPU fan, then watch its speed follow: one burst every 250 ms, and a summary"
run_with_state write --yes ec 0x60 100
run_with_state monitor ec --range 0x60-0x65 --interval 250 --count 5

step "Live: a fan curve on the living board (ec 0x50 CPU temperature, 0x60 duty, 0x62-0x63 fan speed), the board clock stepped a second at a time"
printf '$ fan_curve\n'
"$wine_run" "$fan_curve"
printf '\nDone. velmctl help lists every command and option; velmctl help read, every device.\n'
