#!/bin/sh
# Runs inside the MIDI guest: Firmhold --list-outputs without a display, then the number it
# gives "VirMIDI 0-0" used as --outputid for an unattended update with a small image; the
# same image sent by the port's name (--output), an ambiguous and an unknown name refused
# with the ports named; and a 30 KB image sent to the paced "VirMIDI 0-0" under a terminal
# (script), whose progress line is written over in place with the time left, then with
# standard error in a file, which gets none of it. Last, the small image sent from the
# window by the keyboard alone: Tab to the selector, Down to "VirMIDI 0-0", Tab to update,
# space.
#   vm_list_outputs_inside.sh FIRMHOLD LISTER IMAGE BIG_IMAGE DRIVER
set -e
app=$1
lister=$2
image=$3
big=$4
driver=$5
work=$(mktemp -d)

list=$(env -u DISPLAY "$app" --list-outputs)
echo "--list-outputs:"
printf '%s\n' "$list"

# Numbered 1, 2, ... with a tab before each name, the names as the framework lists them.
printf '%s\n' "$list" | awk -F '\t' 'NF != 2 || $1 != NR { bad = 1 } END { exit bad }' \
    || { echo "not N<TAB>name lines"; exit 1; }
[ "$(printf '%s\n' "$list" | cut -f2)" = "$("$lister")" ] \
    || { echo "names differ from the framework's list:"; "$lister"; exit 1; }

n=$(printf '%s\n' "$list" | awk -F '\t' '$2 == "VirMIDI 0-0" { print $1 }')
[ -n "$n" ] || { echo "no VirMIDI 0-0 among the outputs"; exit 1; }
echo "VirMIDI 0-0 is output $n"

"$app" --autoupdate --outputid "$n" --file "$image"
echo "sent with --outputid $n: exit 0"

"$app" --autoupdate --output "virmidi 0-0" --file "$image"
echo "sent with --output \"virmidi 0-0\": exit 0"

# Refused, with the ports that matched (several) or the ports there are (none); nothing sent.
refused() {   # name, texts the reason must hold...
    name=$1
    shift
    set +e
    "$app" --autoupdate --output "$name" --file "$image" 2>"$work/err"
    status=$?
    set -e
    echo "--output $name: exit $status: $(cat "$work/err")"
    [ "$status" -eq 1 ] || { echo "--output $name did not end with exit 1"; exit 1; }
    grep -q "^Update failed: " "$work/err" || { echo "no \"Update failed: \" line"; exit 1; }
    for text in "$@"; do
        grep -qF "$text" "$work/err" || { echo "the reason does not name $text"; exit 1; }
    done
}
refused VirMIDI "several MIDI outputs match" "$n \"VirMIDI 0-0\"" "\"VirMIDI 1-0\""
refused Kestrix "there is no MIDI output named" "$n \"VirMIDI 0-0\"" "\"Midi Through Port-0\""

# Under a terminal: one line written over in place, the time left in it.
script -q -e -c "$app --autoupdate --output 'VirMIDI 0-0' --file $big" "$work/typescript" >/dev/null
updates=$(tr '\r' '\n' < "$work/typescript" | grep -c '^Update progress: .* left')
echo "under a terminal: $updates progress lines with the time left; the last:"
tr '\r' '\n' < "$work/typescript" | grep '^Update progress: ' | tail -n 1
[ "$updates" -ge 5 ] || { echo "fewer than five progress lines with the time left"; exit 1; }
tr '\r' '\n' < "$work/typescript" | grep -q '^Update progress: 100% .*Update completed' \
    || { echo "the progress line did not end with the completed transfer"; exit 1; }

# Standard error in a file: today's lines only, none of the progress line.
"$app" --autoupdate --output "VirMIDI 0-0" --file "$big" 2>"$work/log"
if grep -q 'Update progress' "$work/log" || [ "$(tr -cd '\r' < "$work/log" | wc -c)" -ne 0 ]; then
    echo "standard error in a file got progress: $(cat "$work/log")"
    exit 1
fi
echo "standard error in a file: no progress ($(wc -l < "$work/log") lines of their own)"

# The keyboard alone. The selector lists "(Disconnected)" first, then the ports in this
# order: one Down per port up to "VirMIDI 0-0". Update comes on once the port is open;
# Tab goes past a disabled button, so the next Tab waits for it.
received() { stat -c %s /results/capture.bin 2>/dev/null || echo 0; }
before=$(received)
size=$(stat -c %s "$image")
title="$(basename "$image" .syx) version"
rm -f "$work/app.status"
( "$app" --file "$image" 2>"$work/app.err"; echo $? > "$work/app.status" ) &
downs=""
i=0
while [ $i -lt "$n" ]; do downs="$downs key Down"; i=$((i + 1)); done
# shellcheck disable=SC2086
"$driver" --wait 30 "$title" key Tab $downs ready key Tab key space \
    || { echo "the window could not be worked from the keyboard"; exit 1; }
echo "keyboard: Tab, Down x $n, Tab, space pressed"
i=0
while [ "$(received)" -lt $((before + size)) ]; do
    [ -e "$work/app.status" ] && { echo "Firmhold ended before the image had arrived: $(cat "$work/app.err")"; exit 1; }
    i=$((i + 1))
    [ $i -le 1500 ] || { echo "only $(($(received) - before)) of $size bytes arrived within 30 s of space"; exit 1; }
    usleep 20000
done
echo "keyboard: $size bytes arrived"
# The window is closed as a user would; a click now and then goes astray in this server
# without a window manager, so it is clicked again while the window stays.
clicks=0
while [ ! -e "$work/app.status" ] && [ $clicks -lt 3 ]; do
    "$driver" --wait 0 "$title" close >/dev/null 2>&1 || break
    clicks=$((clicks + 1))
    i=0
    while [ ! -e "$work/app.status" ] && [ $i -lt 100 ]; do usleep 20000; i=$((i + 1)); done
done
i=0
while [ ! -e "$work/app.status" ] && [ $i -lt 1000 ]; do usleep 10000; i=$((i + 1)); done
[ -e "$work/app.status" ] || { echo "the window did not close"; exit 1; }
[ "$(cat "$work/app.status")" -eq 0 ] || { echo "Firmhold ended with $(cat "$work/app.status"): $(cat "$work/app.err")"; exit 1; }
echo "keyboard: window closed after $clicks clicks"
