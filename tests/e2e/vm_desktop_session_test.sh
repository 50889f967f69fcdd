#!/usr/bin/env bash
# The pedal on a desktop as users have it: the USB-MIDI pedal ("Corvane Chorus") in the MIDI
# guest with PipeWire and WirePlumber running as Debian 12 configures them, all in one boot:
#   - nothing linked in PipeWire: an unattended run delivers the built-in image;
#   - a PipeWire MIDI link between two other ports (its bridge then holds every kernel port):
#     the unattended run ends within 15 s (as long as a start takes) with exit status 1 and a line that names PipeWire
#     and the way out; the window, the pedal chosen, shows it (screenshot), opens the port
#     by itself once the link is removed, and update delivers the image without a restart;
#   - a link made while a long transfer (2 MB, about 4 s) runs: the transfer completes byte for byte;
#   - a program holding the raw device: named, with its process id; a sequencer connection
#     into the pedal's port: the source port named; a user without access to the raw device,
#     then to the sequencer: the permission text, and --list-outputs prints nothing, exit 0.
# Every refusal sends the pedal nothing.
#
#   vm_desktop_session_test.sh RUN_IN_MIDI_VM_PIPEWIRE FIRMHOLD LISTER DRIVER RELEASE_FILE SCREENSHOT
set -euo pipefail
midivm=$1 app=$2 lister=$3 driver=$4 release=$5 shot=$6
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$here/vm_desktop_session_inside.sh" "$work/inside.sh"
python3 "$here/make_test_image.py" "$work/long.syx" 20000 100
size=$(stat -c %s "$release")

set +e
nice "$midivm" --xvfb --timeout 500 --usb-midi "$work/got.syx" --usb-midi-name "Corvane Chorus" \
    --screenshot "$work/shot.png" --include "$work" --tool "$app" --tool "$lister" --tool "$driver" \
    -- /bin/sh "$work/inside.sh" "$app" "$lister" "$driver" "$work/long.syx" "$size" 2>&1 | tee "$work/log"
status=${PIPESTATUS[0]}
set -e
[ -f "$work/shot.png" ] && cp "$work/shot.png" "$shot"
[ "$status" -eq 0 ] || fail "the guest run ended with $status"
grep -q "^== done$" "$work/log" || fail "the guest script did not finish"

field() { sed -n "/^== $1[ =]/ s/.* $2=\([^ ]*\).*/\1/p" "$work/log" | head -n1; }
stderr_of() { sed -n "s/^$1| //p" "$work/log"; }
pid=$(field outputid pipewire) holder=$(field program pid) client=$(field connection client)
inuse="Update failed: the MIDI output is in use by another program"

echo "refusals (exit status after ms):"
for run in pipewire program connection forbidden-device forbidden-system; do
    echo "  $run: exit $(field "$run" exit) after $(field "$run" ms) ms: $(stderr_of "$run" | grep '^Update failed' | head -n1)"
done
echo "the link removed: the window's port open $(field reopened unlink_to_open) s later; update pressed $(field window presses) time(s)"
echo "an unattended run that completes, for comparison: $(field idle ms) ms"
echo "long transfer: linked after $(field long linked_at) bytes, bridge $(field long bridge), exit $(field long exit) after $(field long ms) ms"

expect_refusal() {   # run, expected text (a fixed string, after "Update failed: ")
    local run=$1 text=$2
    [ "$(field "$run" exit)" = 1 ] || fail "$run: exit status $(field "$run" exit), not 1"
    # As long as Firmhold's start takes in the emulated guest on a busy host (1.2 to 6 s seen).
    awk -v t="$(field "$run" ms)" 'BEGIN {exit !(t <= 15000)}' || fail "$run: the refusal took $(field "$run" ms) ms, more than 15 s"
    stderr_of "$run" | grep -q -F "Update failed: $text" || fail "$run: no \"Update failed: $text\" on standard error"
    [ "$(field "$run" received)" = "" ] || [ "$(field "$run" received)" = 0 ] || fail "$run: the pedal received $(field "$run" received) bytes"
}

[ "$(field idle exit)" = 0 ] || fail "nothing linked: exit status $(field idle exit), not 0"
[ "$(field idle received)" = "$size" ] || fail "nothing linked: the pedal received $(field idle received) bytes, not $size"

expect_refusal pipewire "the MIDI output is in use by another program: PipeWire (process id $pid) holds it because a MIDI connection is active in PipeWire (a synthesizer, a DAW, a patchbay); remove those MIDI connections or close those programs, then try again"
[ "$(field reopened unlink_to_open)" != - ] || fail "the window did not open the port by itself once the link was removed"
[ "$(field window received)" = "$size" ] || fail "the window, update pressed again: the pedal received $(field window received) bytes, not $size"
[ "$(field window exit)" = 0 ] || fail "the window closed with exit status $(field window exit)"
grep -q "^== window: " "$work/log" && fail "$(grep "^== window: " "$work/log" | head -n1)"

[ -n "$(field long linked_at)" ] && [ "$(field long linked_at)" -lt "$(stat -c %s "$work/long.syx")" ] \
    || fail "the long transfer ended before the link was made"
[ "$(field long bridge)" = running ] || fail "the link made during the long transfer did not start PipeWire's bridge"
[ "$(field long exit)" = 0 ] || fail "the long transfer: exit status $(field long exit), not 0"
[ "$(field long received)" = "$(stat -c %s "$work/long.syx")" ] || fail "the long transfer: the pedal received $(field long received) bytes"

expect_refusal program "the MIDI output is in use by another program: sleep (process id $holder) holds it; quit that program and try again"
expect_refusal connection "the MIDI output is in use by another program: the port \"Midi Through Port-0\" of \"Midi Through\" (14:0) is connected to it; removing that connection frees it (in the patchbay that made it, or aconnect -d 14:0 $client:0), then try again"
expect_refusal forbidden-device "this user may not use the MIDI output (permission denied on /dev/snd/midiC$(field outputid card)D0): Linux gives the user of the desktop session at this computer access to its MIDI devices; anyone else needs to be in the audio group (sudo usermod -aG audio anna, then log in again)"
system_text="this user may not use the computer's MIDI system (permission denied on /dev/snd/seq): Linux gives the user of the desktop session at this computer access to its MIDI devices"
expect_refusal forbidden-system "$system_text"
[ "$(field forbidden-list exit)" = 0 ] && [ "$(field forbidden-list lines)" = 0 ] \
    || fail "--list-outputs without the sequencer: exit $(field forbidden-list exit), $(field forbidden-list lines) lines"
[ "$(stderr_of forbidden-list | wc -l)" = 1 ] && stderr_of forbidden-list | grep -q -F "No MIDI outputs: $system_text" \
    || fail "--list-outputs without the sequencer did not say why in one line: $(stderr_of forbidden-list)"
# The screenshot, the pedal chosen while PipeWire held it: the window is centred on the 1024 x
# 768 screen, its panel 4 px in under a 26 px title bar. The reason, too long for the line
# above the bar, stands whole below it: text (dark pixels) in its three lines under the bar.
px=$(( (1024 - 650) / 2 + 4 )) py=$(( (768 - 400) / 2 + 30 ))
for line in 0 1 2; do
    darkest=$(convert "$shot" -crop 600x12+$((px + 14))+$((py + 255 + 2 + 15 * line)) -format "%[fx:minima.intensity]" info:)
    echo "screenshot: darkest pixel of line $((line + 1)) below the bar: $darkest"
    awk -v m="$darkest" 'BEGIN {exit !(m < 0.3)}' || fail "the screenshot shows no line $((line + 1)) of the reason below the bar"
done
below=$(convert "$shot" -crop 600x40+$((px + 14))+$((py + 255 + 2 + 45 + 8)) -format "%[fx:minima.intensity]" info:)
awk -v m="$below" 'BEGIN {exit !(m > 0.8)}' || fail "the screenshot shows more than three lines below the bar"

grep -q "ALSA lib" "$work/log" && fail "ALSA's own lines reached standard error: $(grep -m1 "ALSA lib" "$work/log")"

# Everything the pedal received: the built-in image (unattended, then from the window) and
# the long file, in that order; every refusal sent nothing.
cat "$release" "$release" "$work/long.syx" | cmp - "$work/got.syx" || fail "the pedal did not receive the images byte for byte"
echo "PASS (screenshot of the window while PipeWire held the pedal: $shot)"
