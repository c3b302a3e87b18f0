#!/bin/sh
# velmd run --control across processes, on a simulated board kept in a state
# file that a separate velmctl reads: whatever ends the control child or
# velmd, every fan is back with the firmware within a second.
#   hand_back_test.sh SCENARIO RUNNER VELMD VELMCTL WORK BOARD
# BOARD: a profile whose fans have an automatic mode (example-desktop.json:
# mode registers hwm 0x33 and 0x37, manual 1, automatic 0).
# SCENARIO: kill_child (kill -9 of the control child, then Ctrl-C of velmd),
# ctrl_c (Ctrl-C of velmd), restart_limit (the child killed until the
# supervisor gives up), new_control_file (a mistaken file, then a good one),
# steering (PUT over HTTP: 401 without the token, the change with it),
# dry_run (--dry-run: the duties logged, the fans never taken), hung_child
# (the child's board write hangs: the supervisor ends it and hands back).
set -eu
scenario=$1 runner=$2 velmd=$3 velmctl=$4 work=$5 board=$6
rm -rf "$work"
mkdir -p "$work"
cd "$work"
export VELMSIM_STATE="$work/board.state" VELMSIM_BOARD="$board"
fail() {
    echo "FAILED: $*" >&2
    echo "--- velmd's log:" >&2
    cat velmd.log >&2
    exit 1
}

cat >control.json <<'JSON'
{"velmd-control": 1, "interval_ms": 200, "fans": [
  {"fan": "CPU fan", "source": "CPU", "curve": [[0, 70], [150, 70]]},
  {"fan": "system fan", "source": "system", "curve": [[0, 80], [150, 80]]}]}
JSON

register() { "$runner" "$velmctl" --simulate read hwm 0 "$1" | tr -d '\r'; }
# What the separate velmctl sees of both fans' modes.
modes() { echo "$(register 0x33) $(register 0x37)"; }
wait_for() {  # wait_for WHAT COMMAND...: up to a minute
    what=$1
    shift
    i=0
    until "$@"; do
        i=$((i + 1))
        [ $i -lt 120 ] || fail "$what did not come"
        sleep 0.5
    done
}
# Each test below reads the board anew on every try of wait_for.
modes_are() { [ "$(modes)" = "$1" ]; }
controlled() { modes_are "0x01 0x01"; }
cpu_duty_is() { [ "$(register 0x30)" = "$1" ]; }
unclean_ends_logged() { [ "$(grep -c 'ended without a clean stop' velmd.log)" -ge "$1" ]; }
children_started() { [ "$(grep -c 'control child [0-9]* started' velmd.log)" -ge "$1" ]; }
child_pid() { ps -eo pid,args | grep -F -- "--supervised-by" | grep -F "$work/control.json" | grep -v grep |
    awk '{print $1}'; }
# Both fans in automatic mode, seen at the first look (a velmctl takes well
# under a second to start and read), before the supervisor restarts a child
# 2 s after a death.
handed_back() {
    seen=$(modes)
    [ "$seen" = "0x00 0x00" ] || fail "$1: the fans' modes read $seen, not automatic"
}
# The supervisor's own figure of the time from the child's end to the hand-back.
handed_back_within_a_second() {
    ms=$(sed -n 's/.*every fan handed back \([0-9]*\) ms after.*/\1/p' velmd.log | tail -1)
    [ -n "$ms" ] && [ "$ms" -lt 1000 ] || fail "the supervisor handed back ${ms:-never} ms after the child's end"
}
supervisor_ended() { ! kill -0 "$velmd_pid" 2>/dev/null; }
serving() { grep -q "serving on http://127.0.0.1:[0-9]*/" velmd.log; }
# http METHOD PATH [BODY [TOKEN]]: the status, a space and the body of velmd's answer.
http() {
    port=$(sed -n 's|.*serving on http://127.0.0.1:\([0-9]*\)/.*|\1|p' velmd.log | tail -1)
    python3 - "$port" "$@" <<'PY'
import sys, urllib.request, urllib.error
port, method, path = sys.argv[1:4]
body = sys.argv[4].encode() if len(sys.argv) > 4 else None
request = urllib.request.Request("http://127.0.0.1:%s%s" % (port, path), data=body, method=method)
if len(sys.argv) > 5:
    request.add_header("Authorization", "Bearer " + sys.argv[5])
try:
    with urllib.request.urlopen(request, timeout=30) as answer:
        print(answer.status, answer.read().decode())
except urllib.error.HTTPError as answer:
    print(answer.code, answer.read().decode())
PY
}

extra_options=""
if [ "$scenario" = steering ]; then
    echo "a-token-of-this-test" >token
    extra_options="--token-file $work/token"
fi
[ "$scenario" != dry_run ] || extra_options="--dry-run"
# Every save of velmd's board waits while this file exists: a write that hangs.
park_variable=""
[ "$scenario" != hung_child ] || park_variable="VELMSIM_STATE_PARK=$work/park"
# A failed scenario leaves no velmd behind to steer the next run's board.
stop_leftovers() {
    kill -INT "$velmd_pid" 2>/dev/null || return 0
    sleep 5
    kill -9 "$velmd_pid" $(child_pid) 2>/dev/null || true
}
trap stop_leftovers EXIT
trap "exit 143" TERM  # ctest's time-out, too
# shellcheck disable=SC2086
env $park_variable "$runner" "$velmd" run --simulate --listen 127.0.0.1:0 --control "$work/control.json" \
    $extra_options >velmd.log 2>&1 &
velmd_pid=$!
if [ "$scenario" = dry_run ]; then
    wait_for "the dry run's duties" grep -q "fan system fan: would write 80.0 %" velmd.log
elif [ "$scenario" = hung_child ]; then
    wait_for "the child's first write to hang" [ -e park ]
else
    wait_for "control of both fans" controlled
fi

case $scenario in
kill_child)
    kill -9 "$(child_pid)"
    handed_back "kill -9 of the control child"
    wait_for "the supervisor's word of the child's end" grep -q "ended without a clean stop" velmd.log
    handed_back_within_a_second
    wait_for "the child's restart" children_started 2
    wait_for "control again" controlled
    kill -INT "$velmd_pid"
    wait_for "velmd's end" supervisor_ended
    handed_back "Ctrl-C after a restart"
    ;;
ctrl_c)
    wait_for "the control child's server" serving
    answer=$(http PUT /api/fans/duty '{"fan": "CPU fan", "duty": 30}')
    [ "${answer%% *}" = 404 ] || fail "steering without --token-file answered $answer"
    kill -INT "$velmd_pid"
    wait_for "velmd's end" supervisor_ended
    handed_back "Ctrl-C"
    grep -q "handed 2 of 2 fans back to the firmware" velmd.log || fail "the hand-back was not logged"
    ;;
restart_limit)
    for death in 1 2 3 4; do
        wait_for "child $death" children_started $death
        wait_for "control by child $death" controlled
        kill -9 "$(child_pid)"
        handed_back "kill -9 of child $death"
        wait_for "the supervisor's word of the end of child $death" \
            unclean_ends_logged $death
    done
    wait_for "velmd's end" supervisor_ended
    status=0
    wait "$velmd_pid" || status=$?
    [ "$status" -eq 7 ] || fail "velmd ended with $status, not 7 (the restart limit)"
    grep -q "restart limit reached" velmd.log || fail "the restart limit was not logged"
    [ "$(grep -c 'control child [0-9]* started' velmd.log)" -eq 4 ] || fail "not 4 children"
    ;;
new_control_file)
    # A file with a mistake: the fans go back and stay with the firmware.
    sleep 1  # a later modification time than the first file's
    echo '{"velmd-control": 1, "fans": [{"fan": "CPU fan"}]}' >control.json
    wait_for "the word of the mistake" grep -q "control.json:1:.*the fans stay with the firmware" velmd.log
    handed_back "a control file with a mistake"
    printf '%s\n' '{"velmd-control": 1, "interval_ms": 200, "fans": [' \
        '{"fan": "CPU fan", "source": "CPU", "curve": [[0, 60], [150, 60]]}]}' >control.json
    wait_for "the child of the good file" children_started 2
    wait_for "control of the CPU fan by the new file" modes_are "0x01 0x00"
    kill -INT "$velmd_pid"
    wait_for "velmd's end" supervisor_ended
    handed_back "Ctrl-C after a new control file"
    ;;
steering)
    wait_for "the control child's server" serving
    duty='{"fan": "CPU fan", "duty": 30}'
    for sent in "" "a-wrong-token"; do
        answer=$(http PUT /api/fans/duty "$duty" $sent)
        [ "${answer%% *}" = 401 ] || fail "a steering request with the token \"$sent\" answered $answer"
    done
    answer=$(http PUT /api/fans/duty "$duty" a-token-of-this-test)
    [ "${answer%% *}" = 200 ] || fail "a steering request with the token answered $answer"
    # 30 % of the CPU fan's 0-255 duty, reached through the fall rate.
    wait_for "the manual duty on the board" cpu_duty_is 0x4d
    answer=$(http PUT /api/fans/duty '{"fan": "CPU fan", "duty": 90, "dutty": 1}' a-token-of-this-test)
    [ "${answer%% *}" = 400 ] || fail "a request with a mistake answered $answer"
    case $(http GET /api/fans) in *'"manual":30.0'*) ;; *) fail "a refused request changed the manual duty" ;; esac
    answer=$(http PUT /api/fans/curve '{"fan": "CPU fan", "curve": [[0, 50], [150, 50]]}' a-token-of-this-test)
    [ "${answer%% *}" = 200 ] || fail "a curve with the token answered $answer"
    answer=$(http PUT /api/fans/duty '{"fan": "CPU fan", "duty": null}' a-token-of-this-test)
    wait_for "the new curve's duty on the board" cpu_duty_is 0x80
    answer=$(http PUT /api/fans/curve '{"fan": "CPU fan", "curve": [[50, 50], [40, 60]]}' a-token-of-this-test)
    case $answer in "400 "*"request:1:"*"must rise"*) ;; *) fail "a falling curve answered $answer" ;; esac
    kill -INT "$velmd_pid"
    wait_for "velmd's end" supervisor_ended
    handed_back "Ctrl-C after steering"
    ;;
hung_child)
    wait_for "the supervisor's word of the stuck child" grep -q "the control child made no step for" velmd.log
    # The supervisor's own hand-back saves wait too: let each go.
    let_saves_go() {
        rm -f park
        grep -q "handed 2 of 2 fans back to the firmware" velmd.log
    }
    wait_for "the hand-back after the stuck child" let_saves_go
    kill -9 "$velmd_pid"  # before a new child takes the fans again
    handed_back "a child whose write hung"
    ;;
dry_run)
    handed_back "a dry run"  # never taken: both still automatic
    kill -INT "$velmd_pid"
    wait_for "velmd's end" supervisor_ended
    handed_back "the end of a dry run"
    ;;
esac
echo "passed: $scenario"
