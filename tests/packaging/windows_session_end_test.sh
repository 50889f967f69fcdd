#!/usr/bin/env bash
# The Windows build and the end of the session (shutdown, restart, logoff), under Wine on a
# simulated pedal port (../shared/winmm-sim) that takes 3125 B/s:
#   - `wineboot --end-session` (not forced) 5 s into an unattended transfer of an image of
#     60 KB (about 19 s at the port's pace): the session is asked to wait, the transfer goes
#     on, the port takes the whole image byte for byte and
#     Firmhold ends with status 0; the transfer's thread asks Windows to keep the system
#     running (SetThreadExecutionState with ES_CONTINUOUS | ES_SYSTEM_REQUIRED, in Wine's
#     trace of the run) and gives the state back at its end;
#   - the same request with no transfer running: Firmhold ends as it always has.
#   windows_session_end_test.sh Firmhold-VERSION-windows-x64.zip WINEPREFIX
# WINEPREFIX is created when it is new.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
zip=$(realpath "$1")
sim_src="$root/../shared/winmm-sim"
work=$(mktemp -d)
cleanup() {
    wine_stop
    rm -rf "$work"
}
trap cleanup EXIT
[ -z "${KEEP_WORK:-}" ] || trap wine_stop EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/../support/x11_windows.sh"
source "$here/../support/wine.sh"

[ -x "$sim_src/build.sh" ] || fail "no simulated WinMM at $sim_src"
unzip -q "$zip" -d "$work"
dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
"$sim_src/build.sh" "$work/sim" >/dev/null
cp "$work/sim/winmm.dll" "$dir/"
wine_prepare "$2"
"$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# Wine's relay trace, of the execution-state calls only.
"$wine64" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d SetThreadExecutionState /f >/dev/null 2>&1
wineserver -w
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winmm=n,b" WINMM_SIM_RATE=3125
out="$work/port.bin" log="$work/port.log"
title="Corvane Chorus version 1.1.01 - R272"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

app_pid="" app_log="" starts=0
start() {   # Firmhold.exe's arguments
    starts=$((starts + 1))
    app_log="$work/start-$starts.log"
    rm -f "$out" "$log"
    (cd "$dir" && WINEDEBUG="$WINEDEBUG,+relay" WINMM_SIM_OUT="$out" WINMM_SIM_LOG="$log" exec "$wine64" Firmhold.exe "$@") >"$app_log" 2>&1 &
    app_pid=$!
}

failing() {
    echo "--- what Wine and Firmhold printed (start $starts):" >&2
    grep -v '^[0-9a-f]*:Ret\|^[0-9a-f]*:Call' "$app_log" | tail -n 30 >&2 || true
    echo "--- the port's log, without its per-message lines:" >&2
    grep -vE ' (prepare|longmsg|done|unprepare|caps) ' "$log" | tail -n 30 >&2 || true
    fail "$*"
}

end_status=""
ended_within() {   # milliseconds
    local limit=$1 t0
    t0=$(now_ms)
    while kill -0 "$app_pid" 2>/dev/null; do
        [ $(( $(now_ms) - t0 )) -le "$limit" ] || return 1
        sleep 0.1
    done
    end_status=0
    wait "$app_pid" || end_status=$?
}

port_took() { [ -f "$out" ] && stat -c %s "$out" || echo 0; }

# --- a transfer under way: the session waits ------------------------------------------------------
# 100 data messages of 600 bytes, as long as the built-in image's, from the folder Wine
# shows as drive Z:.
image="$dir/image.syx"
python3 "$root/tests/e2e/make_test_image.py" "$image" 600 100
start --autoupdate --outputid 1 --file "Z:$(echo "$image" | tr / '\\')"
for _ in $(seq 1200); do
    grep -q ' longmsg ' "$log" 2>/dev/null && break
    sleep 0.05
done
grep -q ' longmsg ' "$log" 2>/dev/null || failing "the transfer never began"
sleep 5
taken_at_request=$(port_took)
"$wine64" wineboot --end-session >"$work/wineboot.log" 2>&1 || true
sleep 2
kill -0 "$app_pid" 2>/dev/null || failing "Firmhold ended when the session asked to end, $(port_took) bytes in"
echo "ok: 'wineboot --end-session' after $taken_at_request bytes: Firmhold goes on"
# 60018 bytes at 3125 B/s is about 19 s.
ended_within 120000 || failing "the transfer had not ended 120 s after the session's request"
[ "$end_status" = 0 ] || failing "the transfer ended with status $end_status, not 0"
cmp -s "$out" "$image" || failing "the port took $(port_took) bytes that differ from the image"
calls=$(grep -o 'Call [A-Za-z0-9]*\.SetThreadExecutionState([0-9a-fA-F]\+)' "$app_log" | sed 's/^Call [A-Za-z0-9]*\.//' || true)
echo "execution-state calls in Wine's trace: $(echo $calls)"
[ "$(echo "$calls" | head -n1)" = "SetThreadExecutionState(80000001)" ] \
    || failing "the transfer did not ask for ES_CONTINUOUS | ES_SYSTEM_REQUIRED first: $(echo $calls)"
[ "$(echo "$calls" | grep -c .)" -ge 2 ] && echo "$calls" | tail -n1 | grep -q 'SetThreadExecutionState(8000' \
    || failing "the execution state was not given back (ES_CONTINUOUS) at the end: $(echo $calls)"
echo "ok: the port took the image byte for byte, status 0"

# --- no transfer: the session ends Firmhold as before ---------------------------------------------
start
find_window "$title" 120 >/dev/null || failing "no window"
sleep 1
"$wine64" wineboot --end-session >"$work/wineboot.log" 2>&1 || true
ended_within 10000 || failing "idle, Firmhold was still running 10 s after the session asked to end"
# Its windows agree (the framework's answer), and wineboot then ends the process itself,
# which Wine does with SIGKILL (137) unless Firmhold has already left by its own quit (0).
[ "$end_status" = 0 ] || [ "$end_status" = 137 ] || failing "idle, the session's end gave status $end_status"
! grep -q ' longmsg ' "$log" 2>/dev/null || failing "idle, something was sent"
echo "ok: idle, the session's end ends Firmhold (status $end_status)"
echo "PASS"
