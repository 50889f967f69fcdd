#!/usr/bin/env bash
# The transfer's hold on the computer against a system bus that accepts the connection and
# never answers (DBUS_SYSTEM_BUS_ADDRESS names it), Firmhold under Xvfb in the MIDI guest,
# in one guest boot:
#   - an unattended transfer of a 6 KB image to the paced port ("VirMIDI 0-0", 31250
#     baud: 2 s of wire) completes byte for byte, its first message within 3 s of asking
#     the bus;
#   - SIGTERM 1 s into the wait on the bus ends the run with exit status 2 within 1 s.
#   vm_silent_bus_test.sh RUN_IN_MIDI_VM FIRMHOLD LISTER SILENT_BUS
set -euo pipefail
midivm=$1 app=$2 lister=$3 silent=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Begin, 60 data messages of 100 bytes, end: 6 KB.
python3 "$here/make_test_image.py" "$work/six-kb.syx" 100 60
cp "$here/vm_silent_bus_inside.sh" "$work/inside.sh"

set +e
"$midivm" --xvfb --timeout 300 --capture "$work/got.syx" --include "$work" \
    --tool "$app" --tool "$lister" --tool "$silent" \
    -- /bin/sh "$work/inside.sh" "$app" "$lister" "$silent" "$work/six-kb.syx" 2>&1 | tee "$work/log"
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || fail "the guest run ended with $status"
grep -q "^== done$" "$work/log" || fail "the guest script did not finish"

# field LABEL KEY: KEY's value on the "== LABEL" line
field() { sed -n "/^== $1 / s/.* $2=\([^ ]*\).*/\1/p" "$work/log" | head -n1; }

echo "silent bus, unattended transfer: exit $(field complete exit), $(field complete ms) ms in all; the bus asked $(field complete asked_ms) ms after the start, the first message $(field complete started_ms) ms after that (bound 3000 ms)"
[ "$(field complete exit)" = 0 ] || fail "the transfer did not complete: exit $(field complete exit)"
cmp "$work/got.syx" "$work/six-kb.syx" || fail "the port did not get the image byte for byte"
[ "$(field complete started_ms)" -le 3000 ] || fail "the transfer started $(field complete started_ms) ms after asking the bus"
grep -q "^complete| [0-9.]* Sleep and shutdown are not held off during the update: the system bus did not answer within 2 s$" "$work/log" \
    || fail "the unattended run did not say why the computer was not held"

echo "silent bus, SIGTERM $(field sigterm into_wait_ms) ms into the wait: exit $(field sigterm exit) $(field sigterm ms) ms after the signal (bound 1000 ms)"
[ "$(field sigterm exit)" = 2 ] || fail "SIGTERM: exit status $(field sigterm exit), not 2"
[ "$(field sigterm ms)" -le 1000 ] || fail "SIGTERM: the run ended $(field sigterm ms) ms after the signal"
echo "PASS ($(stat -c %s "$work/got.syx") bytes arrived exactly)"
