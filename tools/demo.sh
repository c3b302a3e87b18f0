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
absolute() {
    printf '%s/%s\n' "$(cd "$(dirname "$1")" && pwd)" "$(basename "$1")"
}
wine_run=$(absolute "$1")
velmctl=$(absolute "$2")

step() {
    printf '\n== %s\n' "$1"
}

run() {
    printf '$ velmctl --simulate --trace %s\n' "$*"
    "$wine_run" "$velmctl" --simulate --trace "$@"
}

# Without --trace: a monitor's many bursts would bury its tables.
watch() {
    printf '$ velmctl --simulate monitor %s\n' "$*"
    "$wine_run" "$velmctl" --simulate monitor "$@"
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
step "Only the fan registers, as JSON: duties at 0x60-0x61, speeds (big-endian rpm) at 0x62-0x65"
run --json dump ec --range 0x60-0x65
step "Write fan duty 0x50 to embedded-controller register 0x60 and read it back (--yes: no question)"
run write --yes --read-back ec 0x60 0x50
step "Change only the low four bits of the case fan duty (ec 0x61): read, merge, write, read back"
run write --yes --mask 0x0f ec 0x61 0x0a

# The board lives on in a state file between the next two commands.
board=$(mktemp -d)
step "Full duty for the CPU fan, then watch its speed follow: one burst every 250 ms, and a summary"
(cd "$board" && VELMSIM_STATE=board.state run write --yes ec 0x60 100 2>/dev/null)
(cd "$board" && VELMSIM_STATE=board.state watch ec --range 0x60-0x65 --interval 250 --count 5)
rm -rf "$board"
printf '\nDone. velmctl help lists every command and option; velmctl help read, every device.\n'
