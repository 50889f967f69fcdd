#!/usr/bin/env bash
# The Windows build's MIDI output on the bad day: Firmhold.exe under Wine sends to a
# simulated pedal port (../shared/winmm-sim, a stand-in winmm.dll beside the program) that
# writes every byte it took to a file and logs every WinMM call.
#   - the built-in image byte for byte, at once and paced at 31250 B/s;
#   - a port held by another program, a port that stalls, a port unplugged mid-transfer:
#     each ends with status 1 and its reason, the stall within 6 s, handed back (reset) and
#     closed;
#   - the window mid-transfer shows the bar partly filled and the status text, and closing
#     it during a stall ends Firmhold within 5.2 s (status 2);
#   - in the window: unplugged mid-transfer, plugged back in, update pressed again: the
#     whole image reaches the port;
#   - long use: 30 updates in one window (FIRMHOLD_WINE_UPDATES), each whole; every open of
#     the port closed and every header unprepared, and the process's handles, open files and
#     threads after the last as after the 10th.
#   windows_port_test.sh Firmhold-VERSION-windows-x64.zip WINEPREFIX DRIVE_PANEL [SHOT.png]
# WINEPREFIX is created when it is new.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
zip=$(realpath "$1")
drive_panel=$(realpath "$3")
shot_copy=${4:-}
release="$root/src/firmware/CorvaneChorus_1.1.01_R272.syx"
sim_src="$root/../shared/winmm-sim"
work=$(mktemp -d)
cleanup() {
    wine_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/../support/x11_windows.sh"
source "$here/../support/wine.sh"

[ -x "$sim_src/build.sh" ] || fail "no simulated WinMM at $sim_src"
unzip -q "$zip" -d "$work"
dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
"$sim_src/build.sh" "$work/sim" >/dev/null
cp "$work/sim/winmm.dll" "$dir/"
wine_prepare "$2"
# The test's X server has no window manager. Wine, told so, hides a window at once instead
# of waiting 2 s for a manager to withdraw it; the close and failure times below are then
# Firmhold's own.
"$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
# The stand-in is taken before Wine's own WinMM.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winmm=n,b"
out="$work/port.bin" log="$work/port.log"
image_size=$(stat -c %s "$release")
title="Corvane Chorus version 1.1.01 - R272"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

app_pid="" app_log="" starts=0
start() {   # Firmhold.exe's arguments; the port's settings come from WINMM_SIM_* in the environment
    starts=$((starts + 1))
    app_log="$work/start-$starts.log"
    rm -f "$out" "$log"
    (cd "$dir" && WINMM_SIM_OUT="$out" WINMM_SIM_LOG="$log" exec "$wine64" Firmhold.exe "$@") >"$app_log" 2>&1 &
    app_pid=$!
}

failing() {   # reason: fails with what Wine, Firmhold and the port said in this start
    echo "--- what Wine and Firmhold printed (start $starts):" >&2
    tail -n 30 "$app_log" >&2 || true
    echo "--- the port's log, without its per-message lines:" >&2
    grep -vE ' (prepare|longmsg|done|unprepare|caps) ' "$log" | tail -n 30 >&2 || true
    fail "$*"
}

end_status="" end_ms=""
ended_within() {   # milliseconds: waits for this start's process to end; end_status, end_ms
    local limit=$1 t0
    t0=$(now_ms)
    while kill -0 "$app_pid" 2>/dev/null; do
        [ $(( $(now_ms) - t0 )) -le "$limit" ] || return 1
        sleep 0.05
    done
    end_ms=$(( $(now_ms) - t0 ))
    end_status=0
    wait "$app_pid" || end_status=$?
}

wait_for_log() {   # event regex, seconds: waits for a line of the port's log
    local tries=$(( $2 * 20 ))
    for _ in $(seq "$tries"); do
        grep -qE "$1" "$log" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

port_took() { [ -f "$out" ] && stat -c %s "$out" || echo 0; }

# --- the built-in image, unattended: at once, then paced at 31250 B/s ---------------------------
for rate in 0 31250; do
    t0=$(now_ms)
    WINMM_SIM_RATE=$rate start --autoupdate --outputid 1
    # The first start of the program in this prefix has more to set up; the limit is generous
    # and says nothing of speed.
    ended_within 120000 || failing "the update at $rate B/s had not ended after 120 s"
    [ "$end_status" = 0 ] || failing "the update at $rate B/s ended with status $end_status"
    cmp -s "$out" "$release" || failing "at $rate B/s the port took $(port_took) bytes that differ from the release file"
    grep -q ' close ' "$log" || failing "the port was never closed"
    echo "ok: at $rate B/s the port took the release file byte for byte ($image_size bytes), status 0, $(( $(now_ms) - t0 )) ms from start to end"
done

# --- a port another program holds: refused at once -----------------------------------------------
WINMM_SIM_BUSY=1 start --autoupdate --outputid 1
ended_within 30000 || failing "with the port held by another program Firmhold had not ended after 30 s"
[ "$end_status" = 1 ] || failing "with the port held by another program the status was $end_status, not 1"
grep -q "Update failed: the MIDI output is in use by another program" "$app_log" \
    || failing "no 'in use by another program' line for a busy port"
# Choosing the port, the selector's own notification of it and the press each try it once;
# nothing waits and tries again (the framework's open retried for over a second).
span=$(awk '/ open / {if (first == "") first = $1; last = $1} END {print last - first}' "$log")
[ "$span" -le 500 ] || failing "the busy port was tried again over $span ms"
echo "ok: a port held by another program: $(grep -c ' open ' "$log") opens within $span ms, status 1, '$(grep -o 'Update failed: .*' "$app_log" | head -n1 | tr -d '\r')'"

# --- a port that stalls: given up within 6 s, the header taken back, the port closed -------------
WINMM_SIM_RATE=0 WINMM_SIM_STALL_AFTER=100000 start --autoupdate --outputid 1
wait_for_log ' stall ' 120 || failing "the port never stalled"
ended_within 15000 || failing "Firmhold was still running 15 s after the port stalled"
[ "$end_status" = 1 ] || failing "after a stall the status was $end_status, not 1"
# Measured by the port's own clock, from the stall to the end of the Windows process (Wine
# takes another second or two to end its loader after that).
given_up=$(awk '/ stall / {s = $1} / unload / {u = $1} END {print u - s}' "$log")
[ "$given_up" -le 6000 ] || failing "after a stall Firmhold ended only after $given_up ms"
grep -q "Update failed: the device stopped taking data" "$app_log" || failing "no 'stopped taking data' line after a stall"
grep -qE ' reset ' "$log" && grep -qE ' close .*result=ok' "$log" \
    || failing "after the stall the port was not reset and closed"
echo "ok: a stalled port: status 1 $given_up ms after the stall, 'the device stopped taking data'; the port's log shows reset and close"

# --- a port unplugged mid-transfer ----------------------------------------------------------------
WINMM_SIM_RATE=0 WINMM_SIM_UNPLUG_AFTER=100000 start --autoupdate --outputid 1
wait_for_log ' unplug ' 120 || failing "the port was never unplugged"
ended_within 15000 || failing "Firmhold was still running 15 s after the port was unplugged"
[ "$end_status" = 1 ] || failing "after an unplug the status was $end_status, not 1"
grep -q "Update failed: the device was disconnected" "$app_log" || failing "no 'the device was disconnected' line after an unplug"
ended_after=$(awk '/ unplug / {s = $1} / unload / {u = $1} END {print u - s}' "$log")
echo "ok: an unplugged port: status 1, the program ended $ended_after ms after the unplug, 'the device was disconnected'"

# --- the window mid-transfer, then closed during a stall ------------------------------------------
# 31250 B/s: the stall comes about 3 s in, once the window shows.
WINMM_SIM_RATE=31250 WINMM_SIM_STALL_AFTER=100000 start --autoupdate --outputid 1
win=$(find_window "$title" 60) || failing "no window during the transfer"
wait_for_log ' stall ' 60 || failing "the port never stalled"
# What the window shows is read from the screen as drawn: it is centred on the 1024 x 768
# screen, its panel 4 px in under a 26 px title bar; the bar 10 px in and 215 px down, its
# label just above it.
sleep 0.5
import -window root "$work/shot.png"
px=$(( (1024 - 650) / 2 + 4 )) py=$(( (768 - 400) / 2 + 30 ))
pixel() { convert "$work/shot.png" -format "%[fx:p{$1,$2}.intensity]" info:; }
fill_start=$(pixel $((px + 10 + 8)) $((py + 215 + 15)))
fill_end=$(pixel $((px + 10 + 510)) $((py + 215 + 15)))
# "Update progress:" alone ends before 150 px; the status text follows it.
status_ink=$(convert "$work/shot.png" -crop 250x18+$((px + 10 + 150))+$((py + 215 - 22)) -format "%[fx:minima.intensity]" info:)
echo "screenshot: bar start $fill_start, bar end $fill_end, darkest pixel right of 'Update progress:' $status_ink"
[ -z "$shot_copy" ] || cp "$work/shot.png" "$shot_copy"
awk -v a="$fill_start" -v b="$fill_end" 'BEGIN {exit !(a < 0.95 && b > 0.98)}' \
    || failing "the window does not show the bar partly filled (start $fill_start, end $fill_end)"
awk -v m="$status_ink" 'BEGIN {exit !(m < 0.5)}' || failing "the window shows no status text after 'Update progress:'"
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --sync $((X + WIDTH - 52)) $((Y + 45))
xdotool mousemove --sync $((X + WIDTH - 22)) $((Y + 15))
sleep 0.3
clicked_at=$(now_ms)
xdotool click 1
ended_within 5200 || failing "Firmhold was still running 5.2 s after its close button was clicked during a stall"
[ "$end_status" = 2 ] || failing "closed during a stall, the status was $end_status, not 2"
grep -q ' close ' "$log" || failing "closed during a stall, the port was never closed"
echo "ok: mid-transfer the window shows the bar part-way and the status; closed during the stall, Firmhold ended $(( $(now_ms) - clicked_at )) ms after the click, status 2"

# --- in the window: unplugged, plugged back in, update pressed again ------------------------------
WINMM_SIM_RATE=0 WINMM_SIM_UNPLUG_AFTER=100000 WINMM_SIM_REPLUG_AFTER_MS=1500 start
find_window "$title" 60 >/dev/null || failing "no window"
"$drive_panel" --wait 30 "$title" choose 1 update >"$work/drive.log" 2>&1 \
    || { cat "$work/drive.log" >&2; failing "could not choose the port and press update"; }
wait_for_log ' replug ' 30 || failing "the port never came back"
first_run=$(awk '/ unplug / {for (i = 1; i <= NF; i++) if ($i ~ /^taken=/) {sub("taken=", "", $i); print $i}}' "$log")
# The selector lists the port again within its refresh; a press before that finds it gone.
sleep 2
"$drive_panel" --wait 5 "$title" update >>"$work/drive.log" 2>&1 || failing "could not press update again"
for _ in $(seq 600); do
    [ "$(port_took)" -ge $((first_run + image_size)) ] && break
    sleep 0.05
done
[ "$(port_took)" = $((first_run + image_size)) ] && tail -c "$image_size" "$out" | cmp -s - "$release" \
    || failing "after the replug the port took $(( $(port_took) - first_run )) more bytes, not the release file"
opens=$(grep -c ' open .*result=ok' "$log" || true)
"$drive_panel" --wait 5 "$title" close >>"$work/drive.log" 2>&1 || true
ended_within 5200 || failing "Firmhold did not end after its close button"
[ "$end_status" = 0 ] || failing "closed by hand, the status was $end_status, not 0"
echo "ok: unplugged after $first_run bytes, plugged back in, update pressed again: the port ($opens opens) took the whole image"

# --- long use: update after update in one window --------------------------------------------------
# Every midiOutOpen has its midiOutClose and every header its unprepare (the port's log), and
# the process's handles, open files and threads after the last update are as after the 10th.
rounds=${FIRMHOLD_WINE_UPDATES:-30}
x86_64-w64-mingw32-gcc -O2 -o "$work/handle_count.exe" "$here/handle_count.c" \
    || fail "could not build handle_count.exe"
WINMM_SIM_RATE=0 start
find_window "$title" 60 >/dev/null || failing "no window for the long use"
"$drive_panel" --wait 30 "$title" choose 1 >"$work/drive.log" 2>&1 \
    || { cat "$work/drive.log" >&2; failing "could not choose the port for the long use"; }
windows_pid=$(awk '/ load pid=/ {sub(/.*pid=/, ""); print $1; exit}' "$log")
counts() {   # the Windows process's handles; the Wine process's open files and threads
    local handles
    handles=$("$wine64" "$work/handle_count.exe" "$windows_pid" 2>/dev/null | tr -d '\r')
    echo "handles=${handles:-?} fds=$(ls /proc/"$app_pid"/fd | wc -l) threads=$(ls /proc/"$app_pid"/task | wc -l)"
}
at10="" t0=$(now_ms)
for k in $(seq "$rounds"); do
    "$drive_panel" --wait 0 "$title" update >>"$work/drive.log" 2>&1 || failing "could not press update ($k)"
    for _ in $(seq 400); do
        [ "$(port_took)" -ge $((k * image_size)) ] && break
        sleep 0.05
    done
    [ "$(port_took)" = $((k * image_size)) ] || failing "update $k: the port took $(port_took) bytes in all"
    # Counted once every header the update prepared has been unprepared.
    for _ in $(seq 100); do
        [ "$(grep -c ' prepare .*result=ok' "$log")" = "$(grep -c ' unprepare .*result=ok' "$log")" ] && break
        sleep 0.05
    done
    [ "$k" != 10 ] || at10=$(counts)
done
last=$(counts)
seconds=$(( ($(now_ms) - t0) / 1000 ))
"$drive_panel" --wait 5 "$title" close >>"$work/drive.log" 2>&1 || true
ended_within 5200 || failing "Firmhold did not end after its close button"
for k in $(seq "$rounds"); do cat "$release"; done | cmp -s - "$out" || failing "the $rounds updates did not each reach the port whole"
opens=$(grep -c ' open .*result=ok' "$log") closes=$(grep -c ' close .*result=ok' "$log")
prepares=$(grep -c ' prepare .*result=ok' "$log") unprepares=$(grep -c ' unprepare .*result=ok' "$log")
echo "ok: $rounds updates in one window in $seconds s; after update 10: $at10; after update $rounds: $last;" \
     "$opens opens, $closes closes, $prepares headers prepared, $unprepares unprepared"
[ "$opens" = "$closes" ] || failing "$opens opens of the port, $closes closes"
[ "$prepares" = "$unprepares" ] || failing "$prepares headers prepared, $unprepares unprepared"
grep -q 'unload open_handles=0' "$log" || failing "the port's log does not end with no handle open"
# Wine reports no handle count for another process (0): then the handles go unchecked here.
if [ "${at10%% *}" != "handles=0" ] && [ "${at10%% *}" != "handles=?" ]; then
    [ "${at10%% *}" = "${last%% *}" ] || failing "handles after update 10 and after update $rounds differ: $at10 / $last"
else
    echo "note: Wine gives no handle count for the process; its open files and threads are compared"
fi
[ "${at10#* }" = "${last#* }" ] || failing "open files or threads after update 10 and after update $rounds differ: $at10 / $last"

echo "PASS"
