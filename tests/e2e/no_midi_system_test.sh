#!/usr/bin/env bash
# A machine without a MIDI system (a server, a container, a kernel without sound: no ALSA
# sequencer, /dev/snd/seq): ALSA's own lines never reach standard error, and one line says
# why there is nothing to send through. On a host that has a sequencer, /dev/snd is hidden
# in a mount namespace of the test's own (skipped where that cannot be made).
#   no_midi_system_test.sh FIRMHOLD      (needs an X display in $DISPLAY for the window)
set -euo pipefail
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ -e /dev/snd/seq ] && [ -z "${FIRMHOLD_NO_SND:-}" ]; then
    FIRMHOLD_NO_SND=1 unshare -r -m sh -c 'mount -t tmpfs none /dev/snd && exec "$0" "$@"' "$0" "$@" && exit 0
    status=$?
    [ "$status" -eq 1 ] && exit 1
    echo "SKIP: this host has a sequencer and no mount namespace could hide it"
    exit 77
fi

why="this computer has no MIDI system to send through (the ALSA sequencer, /dev/snd/seq, is missing)"

# --list-outputs: nothing on standard output, exit 0, and the reason in one line.
status=0
timeout 20 "$app" --list-outputs > "$work/out" 2> "$work/err" || status=$?
[ "$status" -eq 0 ] || fail "--list-outputs exited with $status"
[ ! -s "$work/out" ] || fail "--list-outputs printed: $(cat "$work/out")"
[ "$(cat "$work/err")" = "No MIDI outputs: $why" ] || fail "--list-outputs said on standard error: $(cat "$work/err")"
echo "ok: --list-outputs prints nothing, exit 0, and on standard error: $(cat "$work/err")"

# An unattended run: its one line is the reason.
status=0
timeout 30 "$app" --autoupdate --outputid 1 > /dev/null 2> "$work/err" || status=$?
[ "$status" -eq 1 ] || fail "--autoupdate exited with $status, not 1"
[ "$(cat "$work/err")" = "Update failed: $why" ] || fail "--autoupdate said on standard error: $(cat "$work/err")"
echo "ok: --autoupdate exit 1: $(cat "$work/err")"

# The window reads the port list once a second: 4 s of it, then a quit signal.
"$app" > /dev/null 2> "$work/err" &
pid=$!
sleep 4
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the window ended with $status after SIGTERM: $(cat "$work/err")"
! grep -q "ALSA lib" "$work/err" || fail "ALSA's own lines reached standard error: $(grep -c "ALSA lib" "$work/err") of them"
echo "ok: 4 s of the window wrote $(wc -l < "$work/err") lines on standard error, none of them ALSA's"
echo PASS
