#!/usr/bin/env bash
# Firmhold's transfer of the built-in image to a class-compliant USB-MIDI device in the
# MIDI guest, against amidi sending the same image to the same device, measured in one
# guest run: three rounds of a small image (Firmhold's start-up), amidi -s, and three
# automatic updates. Prints the medians and Firmhold's transfer time (median run less the
# median start-up) as a ratio to amidi's. A figure, not a check: whether the bytes arrive
# is vm_usb_midi_transfer's.
#
#   usb_transfer_benchmark.sh RUN_IN_MIDI_VM FIRMHOLD LISTER RELEASE_FILE
set -euo pipefail
midivm=$1 app=$2 lister=$3 release=$4
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/tests/e2e/make_test_image.py" "$work/small.syx" 12 1
cp "$release" "$work/builtin.syx"
cp "$root/tests/e2e/vm_usb_inside.sh" "$work/inside.sh"

"$midivm" --xvfb --timeout 400 --usb-midi "$work/got.syx" --usb-midi-name "Corvane Chorus" \
    --include "$work" --tool "$app" --tool "$lister" \
    -- /bin/sh "$work/inside.sh" bench "$app" "$lister" none "$work/small.syx" "$work/builtin.syx" none 9 0 \
    > "$work/log" 2>&1 || { tail -n 40 "$work/log"; echo "the guest run failed" >&2; exit 1; }

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
times_of() { awk -v kind="$1" '/^== send / {k = $3} /midivm-time:/ && k == kind {print $2}' "$work/log" | tr '\n' ' '; }
small_ms=$(times_of small) amidi_ms=$(times_of amidi) builtin_ms=$(times_of builtin)
startup=$(echo "$small_ms" | median) amidi=$(echo "$amidi_ms" | median) app_ms=$(echo "$builtin_ms" | median)
[ -n "$startup" ] && [ -n "$amidi" ] && [ -n "$app_ms" ] || { cat "$work/log"; echo "runs are missing" >&2; exit 1; }
transfer=$(awk -v m="$app_ms" -v s="$startup" 'BEGIN {printf "%.0f", m - s}')
echo "start-up (small image): $small_ms ms, median $startup ms"
echo "amidi -s of the built-in image: $amidi_ms ms, median $amidi ms"
echo "Firmhold, built-in image, start to exit: $builtin_ms ms, median $app_ms ms"
echo "Firmhold's transfer (median run less median start-up): $transfer ms = $(awk -v t="$transfer" -v a="$amidi" 'BEGIN {printf "%.2f", t / a}') x amidi"
