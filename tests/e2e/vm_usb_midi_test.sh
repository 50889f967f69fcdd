#!/usr/bin/env bash
# Firmhold sending to a class-compliant USB-MIDI device ("Corvane Chorus") in the MIDI
# guest at its default 2 CPUs: through the device's raw MIDI device, at the device's pace.
#
#   vm_usb_midi_test.sh RUN_IN_MIDI_VM FIRMHOLD LISTER SENDER RELEASE_FILE MODE
#
#   transfer  10 automatic updates with the built-in image, 3 with a file of 20 KB
#             messages and 3 sends of the built-in image by the windowless sender (the
#             same interface and transfer): every byte of every run arrives and every run
#             exits 0 (how fast, against amidi, is bench/usb_transfer_benchmark.sh's)
#   transfer-loaded  5 automatic updates with the built-in image while two busy loops keep
#             the host's cores loaded: every run exits 0 and every send, found in what the
#             device received by its first message, is the image byte for byte (no time
#             bound: a loaded host is what it checks, not how fast)
#   unplug    the device is pulled after 100000 bytes: Firmhold ends by itself with exit
#             status 1 within 60 s and "Update failed" on its standard error
set -euo pipefail
midivm=$1 app=$2 lister=$3 sender=$4 release=$5 mode=$6
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

python3 "$here/make_test_image.py" "$work/small.syx" 12 1
python3 "$here/make_test_image.py" "$work/file20k.syx" 20000 10
cp "$release" "$work/builtin.syx"
cp "$here/vm_usb_inside.sh" "$work/inside.sh"

if [ "$mode" = unplug ]; then
    set +e
    "$midivm" --xvfb --timeout 200 --usb-midi "$work/got.syx" --usb-midi-name "Corvane Chorus" \
        --usb-midi-unplug-after 100000 --include "$work" --tool "$app" --tool "$lister" \
        -- /bin/sh -c "n=\$('$lister' | grep -n -x 'Corvane Chorus MIDI 1' | cut -d: -f1); \
                       [ -n \"\$n\" ] || exit 3; \
                       midivm-helper time '$app' --autoupdate --outputid \"\$n\" 2>'$work/err.txt'; \
                       s=\$?; cat '$work/err.txt' >&2; echo \"firmhold exit \$s\"; exit 0" 2>&1 | tee "$work/log"
    set -e
    status=$(sed -n 's/^firmhold exit \([0-9]*\)$/\1/p' "$work/log")
    ms=$(awk '/midivm-time:/ {print $2; exit}' "$work/log")
    echo "unplugged after 100000 bytes: exit ${status:-?} after ${ms:-?} ms, $(stat -c %s "$work/got.syx" 2>/dev/null || echo 0) bytes arrived"
    [ "$status" = 1 ] || fail "exit status ${status:-none}, not 1"
    grep -q "^Update failed" "$work/log" || fail "no \"Update failed\" on standard error"
    awk -v t="$ms" 'BEGIN {exit !(t <= 60000)}' || fail "the process took ${ms} ms to end"
    echo PASS
    exit 0
fi

if [ "$mode" = transfer-loaded ]; then
    runs=5
    # Both host cores busy for the whole guest run: the guest's CPUs and its emulated bus
    # then lose the host in the middle of transfers.
    burners=()
    trap 'kill "${burners[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
    for _ in 1 2; do bash -c 'while :; do :; done' & burners+=($!); done
    set +e
    "$midivm" --xvfb --timeout 500 --usb-midi "$work/got.syx" --usb-midi-name "Corvane Chorus" \
        --include "$work" --tool "$app" --tool "$lister" \
        -- /bin/sh -c "n=\$('$lister' | grep -n -x 'Corvane Chorus MIDI 1' | cut -d: -f1); \
                       [ -n \"\$n\" ] || exit 3; \
                       i=0; while [ \$i -lt $runs ]; do i=\$((i + 1)); \
                           midivm-helper time '$app' --autoupdate --outputid \"\$n\" 2>'$work/err.txt'; \
                           s=\$?; cat '$work/err.txt' >&2; echo \"run \$i: exit \$s\"; done" 2>&1 | tee "$work/log"
    status=${PIPESTATUS[0]}
    set -e
    kill "${burners[@]}"
    [ "$status" -eq 0 ] || fail "the guest run ended with $status"
    echo "runs under load, start to exit: $(awk '/midivm-time:/ {printf "%s ms ", $2}' "$work/log")"
    echo "exit statuses: $(sed -n 's/^run [0-9]*: exit \([0-9]*\)$/\1/p' "$work/log" | tr '\n' ' ')"
    [ "$(grep -c '^run [0-9]*: exit' "$work/log")" = "$runs" ] || fail "not every run was made"
    bad=$(grep '^run [0-9]*: exit' "$work/log" | grep -v 'exit 0$' || true)
    [ -z "$bad" ] || fail "runs that did not exit 0: $bad"
    # Each send starts with the image's first message, which comes nowhere else in it.
    python3 - "$work/got.syx" "$release" "$runs" <<'PY' || fail "a send under load differs from the image"
import sys
data, image, runs = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), int(sys.argv[3])
first = image[:image.index(0xF7) + 1]
starts, at = [], data.find(first)
while at >= 0:
    starts.append(at)
    at = data.find(first, at + 1)
sends = [data[a:b] for a, b in zip(starts, starts[1:] + [len(data)])]
print("%d bytes arrived; sends found at %s, %s bytes long" % (len(data), starts, [len(s) for s in sends]))
bad = [k + 1 for k, s in enumerate(sends) if s != image]
if starts[:1] != [0] or len(sends) != runs or bad:
    sys.exit("%d sends found for %d runs; not the image: %s%s" % (len(sends), runs, bad, "" if starts[:1] == [0] else "; bytes before the first send"))
PY
    echo PASS
    exit 0
fi

runs=10 fileruns=3
set +e
"$midivm" --xvfb --timeout 500 --usb-midi "$work/got.syx" --usb-midi-name "Corvane Chorus" \
    --include "$work" --tool "$app" --tool "$lister" --tool "$sender" \
    -- /bin/sh "$work/inside.sh" test "$app" "$lister" "$sender" "$work/small.syx" "$work/builtin.syx" "$work/file20k.syx" $runs $fileruns 2>&1 | tee "$work/log"
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || fail "the guest run ended with $status"

# The facts the raw path rests on: the card's driver, the client of the card, the port
# number (device x 32 + subdevice) and the subdevice named as the port is.
grep -q "USB-Audio - Corvane Chorus" "$work/log" || fail "no USB-Audio card for the device"
grep -q "client [0-9]*: 'Corvane Chorus' \[type=kernel,card=[0-9]*\]" "$work/log" || fail "no kernel client with a card"
grep -q "^    0 'Corvane Chorus MIDI 1" "$work/log" || fail "the device's port is not port 0"
grep -q "hw:[0-9]*,0,0 *Corvane Chorus MIDI 1" "$work/log" || fail "no raw MIDI subdevice hw:C,0,0 named like the port"

bad=$(grep "^run .*: exit" "$work/log" | grep -v "exit 0$" || true)
[ "$(grep -c "^run builtin: exit" "$work/log")" = "$runs" ] || fail "not every built-in run was made"
[ -z "$bad" ] || fail "runs that did not exit 0: $bad"

# What the device took, send by send: every send must be its image.
python3 - "$work/log" "$work/got.syx" "$release" "$work/file20k.syx" <<'PY' || fail "bytes of our runs differ from the images"
import sys
log, got, builtin, fileimage = sys.argv[1:]
images = {k: open(f, "rb").read() for k, f in (("builtin", builtin), ("file", fileimage), ("sender", builtin))}
data = open(got, "rb").read()
sends = [l.split()[2] for l in open(log, errors="replace") if l.startswith("== send ")]
at = 0
for k, kind in enumerate(sends):
    image = images[kind]
    if data[at:at + len(image)] != image:
        sys.exit("send %d (%s) at byte %d differs from its image" % (k + 1, kind, at))
    at += len(image)
if at != len(data):
    sys.exit("%d bytes arrived, %d were sent" % (len(data), at))
print("ok: %d sends, %d bytes, each of ours byte for byte" % (len(sends), at))
PY

times_of() { awk -v kind="$1" '/^== send / {k = $3} /midivm-time:/ && k == kind {print $2}' "$work/log" | tr '\n' ' '; }
echo "built-in runs, start to exit: $(times_of builtin) ms; file runs: $(times_of file) ms; windowless sender: $(times_of sender) ms"
echo PASS
