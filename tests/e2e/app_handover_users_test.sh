#!/bin/bash
# The single-instance hand-over against another user of the machine (nobody), on the X
# display in $DISPLAY: a user's Firmhold opens its window and gets its own second starts
# while nobody holds the name the hand-over once had, tries the user's socket, and sends
# datagrams with descriptors attached; and a socket file left by a killed Firmhold does not
# stop the next start. Needs root (to run a program as nobody); says so and ends otherwise.
#   app_handover_users_test.sh FIRMHOLD_BINARY
set -euo pipefail

app=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: another user's hand-over (starting a program as another user needs root)"
    exit 0
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.txt; do [ -s "$f" ] && sed "s|^|  $(basename "$f"): |" "$f" >&2; done
    exit 1
}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/x11_windows.sh"
cd "$work"
chmod 755 "$work"

# The user's runtime folder, as a login session has it: theirs alone.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups -- env HOME="$work")
builtin_title="Corvane Chorus version 1.1.01 - R272"
start() { "$app" "$@" >/dev/null 2>>"$work/firmhold-stderr.txt" & pids+=("$!"); }

# --- nobody holds the abstract name the hand-over used to listen on -----------------------------------
# Bound before the user's first start, listening for anything sent there.
cat > listener.py <<'PY'
import os, socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(b'\0firmhold-instance/' + sys.argv[1].encode() + b'/Firmhold by Quillon')
open(sys.argv[2] + '.ready', 'w').close()
while True:
    data = s.recv(70000)
    with open(sys.argv[2], 'ab') as log:
        log.write(data + b'\n')
PY
mkdir -m 777 "$work/nobody"
received=$work/nobody/received
touch "$received"
"${as_nobody[@]}" python3 listener.py 0 "$received" 2>"$work/listener-stderr.txt" &
pids+=("$!")
for _ in $(seq 100); do [ -e "$received.ready" ] && break; sleep 0.05; done
[ -e "$received.ready" ] || fail "nobody's listener did not bind the old name"

start
pid=${pids[-1]}
win=$(find_window "$builtin_title") || fail "the user's Firmhold opened no window while nobody held the old name"

python3 "$here/make_test_image.py" other.syx 40 3
set +e
timeout 20 "$app" --file "$work/other.syx" >/dev/null 2>"$work/second-stderr.txt"
second=$?
set -e
[ "$second" -eq 1 ] || fail "the user's second start with --file exited with $second"
box=$(find_window "Firmhold is already running") || fail "no box in the user's window after the second start with --file"
for _ in $(seq 50); do
    box=$(xdotool search --onlyvisible --name "^Firmhold is already running\$" 2>/dev/null | head -n1) || break
    [ -n "$box" ] || break
    press_return "$box"
    sleep 0.2
done
[ ! -s "$received" ] || fail "nobody received the user's command line: $(cat "$received")"
echo "ok: nobody holding the old name: the user's window opened, its second start with --file came to it (exit 1, the box), nobody received nothing"

# --- nobody tries the user's socket, with and without descriptors ---------------------------------------
socket_file=$(ls "$XDG_RUNTIME_DIR"/firmhold-*.socket)
[ "$(stat -c %U "$XDG_RUNTIME_DIR")" = root ] || fail "the runtime folder is not the user's"
count_descriptors() { ls "/proc/$pid/fd" | wc -l; }
descriptors_before=$(count_descriptors)
cat > intruder.py <<'PY'
import array, os, socket, sys, time
path, seconds = sys.argv[1], float(sys.argv[2])
tried = refused = 0
end = time.monotonic() + seconds
while time.monotonic() < end:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    r, w = os.pipe()
    try:
        tried += 1
        if tried % 2:
            s.sendmsg([b'--file /tmp/theirs.syx'], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array('i', [r, w]))], 0, path)
        else:
            s.connect(path)
        print('reached the socket', flush=True)
        sys.exit(1)
    except PermissionError:
        refused += 1
    finally:
        os.close(r); os.close(w); s.close()
print(f'{tried} tries, {refused} refused')
PY
"${as_nobody[@]}" python3 intruder.py "$socket_file" 4 >"$work/intruder.txt" 2>&1 &
intruder=$!
eval "$(xdotool getwindowgeometry --shell "$win")"
sleep 1
xdotool mousemove --sync $((X + 4 + 585)) $((Y + 30 + 17)) click 1
find_window "Firmware Update Help" 3 >/dev/null || fail "the Help button went unanswered while nobody sent to the socket"
wait "$intruder" || fail "nobody reached the user's socket: $(cat "$work/intruder.txt")"
descriptors_after=$(count_descriptors)
[ "$descriptors_after" -eq "$descriptors_before" ] || fail "Firmhold's open descriptors went from $descriptors_before to $descriptors_after"
kill -0 "$pid" || fail "the user's Firmhold ended"
echo "ok: nobody could not connect nor send, with descriptors or without ($(cat "$work/intruder.txt")); Help answered; $descriptors_after descriptors before and after"

# --- a socket file left by a killed Firmhold: the next start takes it over -----------------------------
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
[ -S "$socket_file" ] || fail "the killed Firmhold left no socket file: the case shows nothing"
start
pid=${pids[-1]}
win=$(find_window "$builtin_title") || fail "a stale socket file stopped the next start"
xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ {print $4}')"
set +e
timeout 20 "$app" >/dev/null 2>"$work/third-stderr.txt"
third=$?
set -e
[ "$third" -eq 0 ] || fail "the second start after the takeover exited with $third"
for _ in $(seq 50); do [ "$(xdotool getwindowfocus)" = "$win" ] && break; sleep 0.1; done
[ "$(xdotool getwindowfocus)" = "$win" ] || fail "the second start did not come to the window that took the stale file over"
[ ! -s "$received" ] || fail "nobody received a command line: $(cat "$received")"
echo "ok: the stale socket file of a killed Firmhold was taken over; a second start came to the new window"
