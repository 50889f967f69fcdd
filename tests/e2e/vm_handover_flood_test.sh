#!/usr/bin/env bash
# A steady sender on the hand-over socket neither freezes the window nor stalls the
# transfer: Firmhold under Xvfb in the MIDI guest sends an image of 90 KB (about 29 s on
# the wire) unattended to the 3125 B/s UART ("Serial MIDI 1"); for 10 s of it another
# process of the same user floods its hand-over socket. Two screenshots taken 2 s apart
# meanwhile show the progress bar further on in the second; the transfer ends with exit 0
# and the image on the wire byte for byte.
#   vm_handover_flood_test.sh RUN_IN_MIDI_VM FIRMHOLD LISTER FLOOD
set -euo pipefail
midivm=$1 app=$2 lister=$3 flood=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/in"
cp "$here/vm_handover_flood_inside.sh" "$work/in/inside.sh"
# 150 data messages of 600 bytes, as long as the built-in image's.
python3 "$here/make_test_image.py" "$work/in/image.syx" 600 150

set +e
"$midivm" --xvfb --timeout 400 --uart "$work/wire.bin" --uart-rate 3125 --keep "$work/keep" \
    --include "$work/in" --tool "$app" --tool "$lister" --tool "$flood" \
    -- /bin/sh "$work/in/inside.sh" "$app" "$lister" "$flood" "$work/in/image.syx" 2>&1 | tee "$work/log"
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || fail "the guest run ended with $status"

grep -q '^flood: [1-9][0-9]* datagrams sent' "$work/log" || fail "the sender sent nothing"
firmhold=$(sed -n 's/^firmhold exit \([0-9]*\)$/\1/p' "$work/log")
[ "$firmhold" = 0 ] || fail "Firmhold exit ${firmhold:-none}, not 0"
cmp "$work/wire.bin" "$work/in/image.syx" || fail "the bytes that left the UART differ from the image"
echo "ok: exit 0, the wire holds the image"

# Where the bar's fill ends (the window centred on the 1024 x 768 screen, its panel 4 px in
# under a 26 px title bar): the last filled pixel of a row near the bar's top, above the
# percentage drawn in its middle.
px=$(( (1024 - 650) / 2 + 4 )) py=$(( (768 - 400) / 2 + 30 ))
fill_end() {
    convert "$1" -crop 503x1+$((px + 10 + 8))+$((py + 215 + 7)) -colorspace gray -depth 8 -compress none pgm:- \
        | grep -v '^#' | awk 'NR > 3 { for (i = 1; i <= NF; i++) if ($i < 247) last = n + i; n += NF } END { print last + 0 }'
}
first=$(fill_end "$work/keep/results/flood-1.xwd")
second=$(fill_end "$work/keep/results/flood-2.xwd")
echo "screenshots 2 s apart during the flood: the bar's fill ends at $first, then at $second (of 503 px)"
[ "$first" -gt 0 ] && [ "$first" -lt 503 ] || fail "the first screenshot shows no bar part-way"
[ "$second" -gt "$first" ] || fail "the bar did not move in 2 s: the window was not repainted"
echo PASS
