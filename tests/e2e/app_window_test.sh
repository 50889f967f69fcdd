#!/usr/bin/env bash
# Drives the real Firmhold binary on the X display in $DISPLAY and reads what it shows
# from the X server: the window title and size, the alerts about a firmware file that come
# before the window, paths with blanks and non-ASCII letters, the fixed size under a drag of
# the frame, the single-instance rule (per user, a second start with --file, a flood of later
# starts) and the quit signals; then the binary where no display
# can be opened.
#   app_window_test.sh FIRMHOLD_BINARY HANDOVER_FLOOD
set -euo pipefail
app=$1 flood=$2
outdir=$PWD
work=$(mktemp -d)
pids=()
cleanup() {
    # start runs in a subshell, so its processes are listed in a file.
    [ -f "$work/pids" ] && while read -r p; do pids+=("$p"); done < "$work/pids"
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    # What the display showed then: every visible window, its title and its process.
    for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
        echo "  window $w '$(xdotool getwindowname "$w" 2>/dev/null)' pid $(xdotool getwindowpid "$w" 2>/dev/null || echo -)" >&2
    done
    ps -eo pid,stat,etime,args | grep -i "[f]irmhold" | cut -c1-160 >&2 || true
    # Every window of the program, mapped or not, and what the last start wrote.
    for p in $(pgrep -f "$app"); do
        for w in $(xdotool search --pid "$p" 2>/dev/null); do
            echo "  pid $p window $w '$(xdotool getwindowname "$w" 2>/dev/null)' $(xwininfo -id "$w" 2>/dev/null | awk '/Map State/ {print $3}')" >&2
        done
    done
    last=$(ls -t "$work"/stderr-* 2>/dev/null | head -n1)
    [ -z "$last" ] || sed 's/^/  last start: /' "$last" >&2
    exit 1
}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x11_windows.sh"
cd "$work"

# Each start's standard error is kept for a failure's report.
start() { "$app" "$@" >/dev/null 2>"$work/stderr-$(date +%s%N)" & echo $! >> "$work/pids"; echo $!; }
# start runs in a subshell, so its process is no child to wait for: wait until it is gone, or
# the next start may still find its single-instance lock and hand over to it.
stop() {
    kill "$1" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$1" 2>/dev/null || true
}

builtin_title="Corvane Chorus version 1.1.01 - R272"

# --- no arguments: the built-in image's title, 650 x 400, centred ---------------------------
pid=$(start)
win=$(find_window "$builtin_title") || fail "no window titled '$builtin_title'"
[ "$(size_of "$win")" = "650x400" ] || fail "window is $(size_of "$win"), not 650x400"
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$X" -eq $(( (sw - 650) / 2 )) ] && [ "$Y" -eq $(( (sh - 400) / 2 )) ] || fail "window at $X,$Y is not centred"
echo "ok: '$builtin_title' 650x400 at $X,$Y"

# --- dragging the frame's lower right corner leaves the size alone ------------------------------
xdotool mousemove --sync $((X + 648)) $((Y + 398)) mousedown 1
for step in 20 60 120 200; do xdotool mousemove --sync $((X + 648 + step)) $((Y + 398 + step)); sleep 0.05; done
xdotool mouseup 1
sleep 0.5
[ "$(size_of "$win")" = "650x400" ] || fail "dragging the frame resized the window to $(size_of "$win")"
xdotool mousemove --sync $((X + 2)) $((Y + 200)) mousedown 1 mousemove --sync $((X - 150)) $((Y + 200)) mouseup 1
sleep 0.5
[ "$(size_of "$win")" = "650x400" ] || fail "dragging the left edge resized the window to $(size_of "$win")"
echo "ok: frame drags keep 650x400"

# --- Tab moves the keyboard focus from control to control, and the mark goes with it ------------
# Window coordinates of the controls (the panel starts at 4,26): the selector's row, update, Help.
changed() {   # before.png after.png WxH+X+Y -> pixels that differ there
    convert "$1" -crop "$3" +repage "$work/crop-a.png"
    convert "$2" -crop "$3" +repage "$work/crop-b.png"
    compare -metric AE "$work/crop-a.png" "$work/crop-b.png" null: 2>&1 | cut -d' ' -f1 || true
}
selector_area=622x50+14+131 update_area=94x30+542+241 help_area=94x30+542+28
xdotool windowfocus --sync "$win"
sleep 0.3
import -window "$win" "$work/tab0.png"
xdotool key --window "$win" Tab
sleep 0.5
import -window "$win" "$work/tab1.png"
xdotool key --window "$win" Tab
sleep 0.5
import -window "$win" "$work/tab2.png"
cp "$work/tab0.png" "$outdir/focus-before-tab.png"
cp "$work/tab1.png" "$outdir/focus-after-tab.png"
cp "$work/tab2.png" "$outdir/focus-after-second-tab.png"
first=$(changed "$work/tab0.png" "$work/tab1.png" "$selector_area")
[ "${first:-0}" -gt 100 ] || fail "the first Tab showed no mark on the selector ($first pixels changed)"
[ "$(changed "$work/tab0.png" "$work/tab1.png" "$update_area")" = 0 ] && [ "$(changed "$work/tab0.png" "$work/tab1.png" "$help_area")" = 0 ] \
    || fail "the first Tab changed a button as well"
back=$(changed "$work/tab0.png" "$work/tab2.png" "$selector_area")
[ "$back" = 0 ] || fail "the selector kept $back changed pixels after the second Tab"
# The second Tab reaches update when a port is open on this machine, Help when none is.
second=$(( $(changed "$work/tab0.png" "$work/tab2.png" "$update_area") + $(changed "$work/tab0.png" "$work/tab2.png" "$help_area") ))
[ "$second" -gt 100 ] || fail "the second Tab showed no mark on the next control ($second pixels changed)"
echo "ok: Tab marks the selector ($first pixels), a second Tab moves the mark on ($second pixels) and the selector looks as before"

# --- a second instance opens nothing, brings the window to the front and exits 0 ------------------
# (No window manager: the focus is what "in front" is; it is taken from the window first.)
xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ {print $4}')"
[ "$(xdotool getwindowfocus)" != "$win" ] || fail "the window kept the focus"
set +e
timeout 20 "$app" >/dev/null 2>&1
second=$?
set -e
[ "$second" -eq 0 ] || fail "second instance exited with $second"
count=$(xdotool search --onlyvisible --name "Corvane Chorus" | wc -l)
[ "$count" -eq 1 ] || fail "$count windows after a second start"
for _ in $(seq 50); do [ "$(xdotool getwindowfocus)" = "$win" ] && break; sleep 0.1; done
[ "$(xdotool getwindowfocus)" = "$win" ] || fail "the window did not come to the front after a second start"
echo "ok: second instance exited 0, still one window, and it came to the front"

# --- an unattended second start has sent nothing: exit 1 and why, the window left alone -------------
set +e
timeout 20 "$app" --autoupdate --outputid 1 >/dev/null 2>"$work/stderr.txt"
second=$?
set -e
[ "$second" -eq 1 ] || fail "an unattended second start exited with $second: $(cat "$work/stderr.txt")"
lines=$(grep -v "^ALSA lib" "$work/stderr.txt" || true)
[ "$lines" = "Update failed: Firmhold is already running (close it and try again)" ] \
    || fail "an unattended second start said: $lines"
[ "$(xdotool search --onlyvisible --name "Corvane Chorus")" = "$win" ] || fail "the window changed after an unattended second start"
[ "$(xdotool getwindowname "$win")" = "$builtin_title" ] && kill -0 "$pid" || fail "the first instance was disturbed"
echo "ok: unattended second start: exit 1, '$lines', the window untouched"

# --- a second start with --file: the file is not loaded, the start says so, the window tells -------
python3 "$here/make_test_image.py" other.syx 40 3
xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ {print $4}')"
set +e
timeout 20 "$app" --file other.syx >/dev/null 2>"$work/stderr.txt"
second=$?
set -e
[ "$second" -eq 1 ] || fail "a second start with --file exited with $second: $(cat "$work/stderr.txt")"
lines=$(grep -v "^ALSA lib" "$work/stderr.txt" || true)
[ "$lines" = "Firmhold is already running: the firmware file other.syx was not loaded (close Firmhold to load it)" ] \
    || fail "a second start with --file said: $lines"
box=$(find_window "Firmhold is already running") || fail "no box in the running window after a second start with --file"
[ "$(xdotool getwindowname "$win")" = "$builtin_title" ] || fail "the running window changed its image"
for _ in $(seq 50); do [ "$(xdotool getwindowfocus)" = "$box" ] && break; sleep 0.1; done
[ "$(xdotool getwindowfocus)" = "$box" ] || fail "the box did not come to the front"
# Its one button answers Return (the box may be re-created while it settles: looked up afresh).
for _ in $(seq 50); do
    box=$(xdotool search --onlyvisible --name "^Firmhold is already running\$" 2>/dev/null | head -n1) || break
    [ -n "$box" ] || break
    press_return "$box"
    sleep 0.2
done
! xdotool search --onlyvisible --name "^Firmhold is already running\$" >/dev/null 2>&1 || fail "the box did not close on Return"
kill -0 "$pid" || fail "the first instance ended"
echo "ok: second start with --file: exit 1, '$lines', a box in front of the running window"

# --- another user: a Firmhold of their own, and their second start comes to their own window -------
# (Both users on this one display; what counts is whose Firmhold a start finds.)
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    xauth_env=()
    if [ -n "${XAUTHORITY:-}" ] && [ -r "$XAUTHORITY" ]; then
        cp "$XAUTHORITY" "$work/xauthority" && chmod 644 "$work/xauthority"
        xauth_env=(XAUTHORITY="$work/xauthority")
    fi
    as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups -- env HOME="$work" "${xauth_env[@]}" "$app")
    windows() { xdotool search --onlyvisible --name "Corvane Chorus" 2>/dev/null | sort; }
    "${as_nobody[@]}" >/dev/null 2>"$work/nobody-stderr.txt" &
    other=$!; pids+=("$other")
    for _ in $(seq 200); do [ "$(windows | wc -l)" -eq 2 ] && break; sleep 0.05; done
    [ "$(windows | wc -l)" -eq 2 ] || fail "another user's first start opened no window of its own: $(cat "$work/nobody-stderr.txt")"
    other_win=$(windows | grep -vx "$win")
    for who in nobody root; do
        xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ {print $4}')"
        set +e
        if [ "$who" = nobody ]; then timeout 20 "${as_nobody[@]}" >/dev/null 2>&1; else timeout 20 "$app" >/dev/null 2>&1; fi
        second=$?
        set -e
        [ "$second" -eq 0 ] || fail "the second start of $who exited with $second"
        [ "$(windows | wc -l)" -eq 2 ] || fail "$(windows | wc -l) windows after the second start of $who"
        own=$([ "$who" = nobody ] && echo "$other_win" || echo "$win")
        for _ in $(seq 50); do [ "$(xdotool getwindowfocus)" = "$own" ] && break; sleep 0.1; done
        [ "$(xdotool getwindowfocus)" = "$own" ] || fail "the second start of $who did not bring $who's own window to the front"
    done
    kill "$other"; wait "$other" || true
    echo "ok: two users, a Firmhold each; each user's second start came to that user's own window"
else
    echo "skipped: two users (starting a program as another user needs root)"
fi

# --- a steady sender on the hand-over socket: the window still answers a click --------------------
eval "$(xdotool getwindowgeometry --shell "$win")"
"$flood" 6 >"$work/flood.txt" &
flooder=$!
sleep 1
xdotool mousemove --sync $((X + 4 + 585)) $((Y + 30 + 17)) click 1
find_window "Firmware Update Help" 3 >/dev/null || fail "the Help button went unanswered while a sender flooded the hand-over"
wait "$flooder" || fail "the sender failed: $(cat "$work/flood.txt")"
kill -0 "$pid" || fail "the first instance ended under the flood"
echo "ok: the Help button answered during the flood ($(cat "$work/flood.txt"))"
stop "$pid"

# --- a quit signal closes the window as its close button does: exit 0, within 5.2 s ------------------
for sig in TERM HUP INT; do
    "$app" >/dev/null 2>&1 &
    pid=$!; pids+=("$pid")
    find_window "$builtin_title" >/dev/null || fail "no window for the SIG$sig run"
    begin=$(date +%s%N)
    kill -s "$sig" "$pid"
    status=0
    wait "$pid" || status=$?
    ms=$(( ($(date +%s%N) - begin) / 1000000 ))
    [ "$status" -eq 0 ] || fail "SIG$sig ended the window with status $status, not 0"
    [ "$ms" -le 5200 ] || fail "SIG$sig took $ms ms to end the program"
    echo "ok: SIG$sig: exit 0 after $ms ms"
done

# --- a valid --file image names the window after the file ------------------------------------------
python3 "$here/make_test_image.py" pedal_v2.syx 40 3
pid=$(start --file pedal_v2.syx)
win=$(find_window "pedal_v2 version ") || fail "no window titled 'pedal_v2 version '"
[ "$(xdotool getwindowname "$win")" = "pedal_v2 version " ] || fail "title is '$(xdotool getwindowname "$win")'"
echo "ok: 'pedal_v2 version ' (one trailing blank)"
stop "$pid"

# Answers the alert whose title matches the regex $1 (and any that follow it) with Return
# until the built-in image's window shows; fails if that window shows before the alert.
alert_then_builtin_window() {
    find_window_matching "$1" 30 >/dev/null || fail "no alert matching '$1'"
    if xdotool search --onlyvisible --name "Corvane Chorus" >/dev/null 2>&1; then
        fail "main window is showing before the alert '$1' was answered"
    fi
    # A firmware alert names its file; the no-output warning has no title.
    answer_alerts_until "Corvane Chorus" "^(File .*|)\$"
    find_window "$builtin_title" >/dev/null || fail "no built-in window after the alert '$1'"
}

# --- a missing file: the alert comes first, then the built-in image's window -----------------------
pid=$(start --file "$work/missing.syx")
alert_then_builtin_window "^File $work/missing.syx not found\$"
echo "ok: not-found alert before the window, then '$builtin_title'"
stop "$pid"

# --- an empty file: its own alert, then the built-in image ----------------------------------------
: > "$work/empty.syx"
pid=$(start --file "$work/empty.syx")
alert_then_builtin_window "^File $work/empty.syx is empty\$"
echo "ok: 'is empty' alert before the window, then '$builtin_title'"
stop "$pid"

# --- an unreadable file: its own alert, then the built-in image -----------------------------------
# Root reads a mode-000 file regardless, so the program runs as an unprivileged user then.
cp pedal_v2.syx "$work/locked.syx"
chmod 000 "$work/locked.syx"
chmod 755 "$work"
if [ "$(id -u)" -eq 0 ]; then
    # The display may want the cookie of whoever started it (xvfb-run makes one).
    xauth_env=()
    if [ -n "${XAUTHORITY:-}" ] && [ -r "$XAUTHORITY" ]; then
        cp "$XAUTHORITY" "$work/xauthority" && chmod 644 "$work/xauthority"
        xauth_env=(XAUTHORITY="$work/xauthority")
    fi
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
        env HOME="$work" "${xauth_env[@]}" "$app" --file "$work/locked.syx" >/dev/null 2>"$work/nobody-stderr.txt" &
    pid=$!; pids+=("$pid")
    find_window_matching "^File $work/locked.syx cannot be read\$" 30 >/dev/null \
        || fail "no alert from the program as nobody ($(kill -0 "$pid" 2>/dev/null && echo "still running" || echo "it has ended"); its standard error: '$(cat "$work/nobody-stderr.txt")')"
    # Seen before the window; answered as the other alerts are.
    ! xdotool search --onlyvisible --name "Corvane Chorus" >/dev/null 2>&1 || fail "main window is showing before the alert about locked.syx was answered"
    answer_alerts_until "Corvane Chorus" "^(File .*|)\$"
    find_window "$builtin_title" >/dev/null || fail "no built-in window after the alert about locked.syx"
else
    pid=$(start --file "$work/locked.syx")
    alert_then_builtin_window "^File $work/locked.syx cannot be read\$"
fi
echo "ok: 'cannot be read' alert (as $( [ "$(id -u)" -eq 0 ] && echo nobody || id -un)) before the window, then '$builtin_title'"
stop "$pid"

# --- another device's SysEx and another model's image: refused, the built-in image instead ----------
printf '\xf0\x43\x10\x4c\x00\x00\x7e\x00\xf7' > "$work/synth-dump.syx"
python3 "$here/make_test_image.py" "$work/other-model.syx" 40 3 --model 6E
for refused in synth-dump other-model; do
    pid=$(start --file "$work/$refused.syx")
    alert_then_builtin_window "^File $work/$refused.syx is not a firmware image\$"
    echo "ok: '$refused.syx' refused with an alert before the window, then '$builtin_title'"
    stop "$pid"
done

# --- a path under folders with blanks and non-ASCII letters, as one argument -----------------------
odd="$work/Prüfung Ordner/My Pedal ペダル"
mkdir -p "$odd"
cp pedal_v2.syx "$odd/pedal_v3.syx"
pid=$(start --file "$odd/pedal_v3.syx")
find_window "pedal_v3 version " >/dev/null || fail "the file under '$odd' did not load"
echo "ok: '$odd/pedal_v3.syx' as one argument loads"
stop "$pid"

# --- the same path in quotes inside the one argument (as a Windows-style launcher passes it) -------
pid=$(start --file "\"$odd/pedal_v3.syx\"")
find_window "pedal_v3 version " >/dev/null || fail "the quoted path did not load"
echo "ok: the quoted path loads"
stop "$pid"

# --- unattended runs that cannot go on: no box, exit 1 within seconds, nothing but the reason ------
# (This host has no MIDI system, so no output.) Each must end by itself; a box left waiting would hold it.
unattended() {   # expected line, arguments...
    local expected=$1; shift
    local start=$(date +%s%N) status=0
    timeout 30 "$app" "$@" >/dev/null 2>"$work/stderr.txt" || status=$?
    local ms=$(( ($(date +%s%N) - start) / 1000000 ))
    [ "$status" -eq 1 ] || fail "'$*' exited with $status, not 1 (124: it waited, on a box perhaps): $(cat "$work/stderr.txt")"
    # One line, the reason; never a word of the built-in image, which is not sent in its place.
    local lines=$(grep -v "^ALSA lib" "$work/stderr.txt" || true)
    [ "$lines" = "$expected" ] || fail "'$*' did not say just '$expected': $lines"
    echo "ok: '$*' exit 1 after $ms ms: $(tail -n 1 "$work/stderr.txt")"
}
unattended "Update failed: this computer has no MIDI system to send through (the ALSA sequencer, /dev/snd/seq, is missing)" --autoupdate
unattended "Update failed: --outputid needs the number of a MIDI output, from 1 up" --autoupdate --outputid=2
unattended "Update failed: the firmware file $work/missing.syx was not found" --autoupdate --outputid 99 --file "$work/missing.syx"
mkfifo "$work/pipe.syx"
unattended "Update failed: the firmware file $work/pipe.syx cannot be read: it is not a regular file" --autoupdate --file "$work/pipe.syx"
unattended "Update failed: the firmware file $work/synth-dump.syx is not firmware for the Corvane Chorus: the message at byte 0 is for another device (F0 43 10 4C 00 00 7E 00 F7)" \
    --autoupdate --file "$work/synth-dump.syx"
unattended "Update failed: the firmware file $work/other-model.syx is not firmware for the Corvane Chorus: the message at byte 0 is for another model (F0 00 4F 51 00 6E 51 01 F7)" \
    --autoupdate --file "$work/other-model.syx"

# --- no display: one line and a non-zero status, never a crash -------------------------------------
for display in unset ":9371"; do
    set +e
    if [ "$display" = unset ]; then
        env -u DISPLAY timeout 20 "$app" >"$work/out.txt" 2>"$work/err.txt"
    else
        DISPLAY=$display timeout 20 "$app" >"$work/out.txt" 2>"$work/err.txt"
    fi
    status=$?
    set -e
    [ "$status" -eq 3 ] || fail "without a display ($display) the exit status is $status, not 3: $(cat "$work/err.txt")"
    line=$(grep -v "^ALSA lib" "$work/err.txt" || true)
    [ "$(printf '%s\n' "$line" | wc -l)" -eq 1 ] || fail "without a display ($display) it printed: $line"
    case "$line" in
        "Firmhold needs a graphical display"*) ;;
        *) fail "without a display ($display) the line is: $line" ;;
    esac
    if [ "$display" = unset ]; then
        case "$line" in *"DISPLAY is not set"*) ;; *) fail "the line does not say DISPLAY is unset: $line" ;; esac
    else
        case "$line" in *"\"$display\""*) ;; *) fail "the line does not name display $display: $line" ;; esac
    fi
    echo "ok: no display ($display): exit 3, '$line'"
done

# --- a display that lets the check before the start in and refuses the framework's own connection:
# one line and exit 3, never a crash at the first window --------------------------------------------
real_display=${DISPLAY#:}; real_display=${real_display%%.*}
proxy_display=$(for n in $(seq 150 199); do [ -e "/tmp/.X11-unix/X$n" ] || { echo "$n"; break; }; done)
mkfifo "$work/proxy.in"
python3 "$here/one_client_display.py" "$real_display" "$proxy_display" <"$work/proxy.in" >"$work/proxy.out" 2>&1 &
pids+=("$!")
exec 9>"$work/proxy.in"
for _ in $(seq 100); do grep -q ready "$work/proxy.out" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/proxy.out" || fail "the one-client display did not start: $(cat "$work/proxy.out")"
proxy_auth=()
if [ -n "${XAUTHORITY:-}" ] && [ -r "$XAUTHORITY" ]; then
    cp "$XAUTHORITY" "$work/proxy-xauthority"
    xauth -f "$work/proxy-xauthority" add ":$proxy_display" . "$(xauth list "$DISPLAY" | awk 'NR == 1 {print $3}')"
    proxy_auth=(XAUTHORITY="$work/proxy-xauthority")
fi
set +e
env DISPLAY=":$proxy_display" "${proxy_auth[@]}" timeout 20 "$app" >"$work/out.txt" 2>"$work/err.txt"
status=$?
set -e
exec 9>&-
line=$(grep -v "^ALSA lib" "$work/err.txt" || true)
[ "$status" -eq 3 ] || fail "with the framework's connection refused the exit status is $status, not 3: $line"
[ "$line" = "Firmhold needs a graphical display, but none could be opened for its windows." ] \
    || fail "with the framework's connection refused it printed: $line"
echo "ok: the framework's own connection refused: exit 3, '$line'"

# --- --list-outputs needs no display, opens no window and exits 0 ---------------------------------
set +e
env -u DISPLAY timeout 20 "$app" --list-outputs >"$work/out.txt" 2>"$work/err.txt"
status=$?
set -e
[ "$status" -eq 0 ] || fail "--list-outputs without a display exited $status"
if [ -s "$work/out.txt" ]; then
    awk -F '\t' 'NF != 2 || $1 != NR { bad = 1 } END { exit bad }' "$work/out.txt" || fail "--list-outputs printed: $(cat "$work/out.txt")"
fi
echo "ok: --list-outputs without a display exits 0 ($(wc -l < "$work/out.txt") outputs on this host)"

echo "PASS"
