#!/bin/sh
# Runs inside the MIDI guest with a desktop user's audio session (PipeWire and WirePlumber
# as Debian 12 configures them) and the USB-MIDI pedal "Corvane Chorus". Prints what it
# measured as "== " lines for the host script (vm_desktop_session_test.sh), and each
# Firmhold run's standard error as "LABEL| " lines.
#   vm_desktop_session_inside.sh FIRMHOLD LISTER DRIVER LONG_IMAGE BUILT_IN_SIZE
app=$1 lister=$2 driver=$3 long_image=$4 builtin_size=$5
exec 2>&1

port="Corvane Chorus MIDI 1"
received_file=/results/usbmidi.bin   # what the device has received, as it arrives
title="Corvane Chorus version"
run_guard=30                         # an unattended run that hangs is ended after this

now() { read -r up _ < /proc/uptime; echo "$up"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b - a}'; }
received() { stat -c %s "$received_file" 2>/dev/null || echo 0; }
die() { echo "== error: $*"; exit 1; }
card=$(awk '/USB-Audio - Corvane Chorus/ {print $1; exit}' /proc/asound/cards)
proc=/proc/asound/card$card/midi0
owner() { awk '/^Output 0/ {o = 1; next} /^[^ ]/ {o = 0} o && /Owner PID/ {print $4; exit}' "$1"; }

wait_until() {   # seconds command...: until the command succeeds (checked every 50 ms)
    limit=$(($1 * 20)); shift; i=0
    until "$@"; do i=$((i + 1)); [ $i -gt $limit ] && return 1; usleep 50000; done
}

autoupdate() {   # label [user] -- arguments...: one unattended update of the pedal, timed
    label=$1; shift
    user=""
    [ "$1" != -- ] && { user=$1; shift; }
    shift
    if [ -n "$user" ]; then
        midivm-helper time su -s /bin/sh -c "exec timeout -s KILL $run_guard '$app' --autoupdate --outputid $n $*" "$user" 2>/tmp/err
    else
        midivm-helper time timeout -s KILL $run_guard "$app" --autoupdate --outputid "$n" "$@" 2>/tmp/err
    fi
    status=$?
    ms=$(awk '/^midivm-time:/ {print $2}' /tmp/err)
    grep -v '^midivm-time:' /tmp/err | sed "s/^/$label| /"
    echo "== $label exit=$status ms=$ms"
}

start_app() {   # Firmhold's window in the background; /tmp/app.status gets its exit status
    rm -f /tmp/app.status
    ( "$app" "$@" 2>/tmp/app.err & echo $! > /tmp/app.pid; wait $!; echo $? > /tmp/app.status ) &
    wait_until 5 test -s /tmp/app.pid
}

close_app() {   # the close button, clicked again while the window is still there a second later
    clicks=0
    while [ ! -e /tmp/app.status ] && [ $clicks -lt 3 ]; do
        "$driver" --wait 0 "$title" close > /dev/null 2>&1 || break
        clicks=$((clicks + 1))
        wait_until 1 test -e /tmp/app.status
    done
    wait_until 15 test -e /tmp/app.status || { kill -9 "$(cat /tmp/app.pid)"; wait_until 5 test -e /tmp/app.status; }
    sed "s/^/window| /" /tmp/app.err
    echo "== window exit=$(cat /tmp/app.status) clicks=$clicks"
}

# A PipeWire MIDI link between two ports that are not the pedal: a virtual card's port,
# through the bridge, into a MIDI monitor. While it exists the bridge runs and holds every
# kernel port, the pedal's too.
pw-mididump > /dev/null 2>&1 &
dump=$!
link_ports() {
    link_out=$(pw-link -o | grep 'Midi-Bridge:' | grep 'VirMIDI 1-0' | head -n 1)
    link_in=$(pw-link -i | grep -v 'Midi-Bridge:' | grep midi-dump | head -n 1)
    [ -n "$link_out" ] && [ -n "$link_in" ]
}
held_by_bridge() { [ "$(owner "$proc")" = "$(pidof pipewire)" ]; }
pedal_free() { [ -z "$(owner "$proc")" ]; }
link() { pw-link "$link_out" "$link_in" && wait_until 10 held_by_bridge; }
unlink() { pw-link -d "$link_out" "$link_in"; }

listed() { "$lister" | grep -q -x "$port"; }
wait_until 20 listed || die "$port is not listed"
n=$("$lister" | grep -n -x "$port" | cut -d: -f1)
wait_until 10 link_ports || die "no PipeWire ports to link: $(pw-link -o -i | tr '\n' ' ')"
echo "== outputid=$n card=$card pipewire=$(pidof pipewire) link=$link_out -> $link_in"

# --- the session running, nothing linked: the pedal takes the built-in image --------------------
pedal_free || die "the pedal is held before anything was linked (owner $(owner "$proc"))"
base=$(received)
autoupdate idle --
echo "== idle received=$(($(received) - base))"

# --- a PipeWire MIDI link between two other ports: refused at once, naming PipeWire --------------
link || die "the link did not make the bridge hold the pedal"
base=$(received)
autoupdate pipewire --
echo "== pipewire received=$(($(received) - base))"

# The window: the pedal chosen while the link holds it (its reason shown, and on the screen),
# the link removed, the port opening by itself, update pressed: the whole image, no restart.
start_app
base=$(received)
# The selector's list may not open under a click that goes astray (no window manager):
# the driver clicks three times, and is started once more if none of them took.
"$driver" "$title" choose "$n" > /dev/null || "$driver" "$title" choose "$n" > /dev/null || die "the window could not be driven"
sleep 1.5
midivm-screenshot
held_by_bridge || echo "== window: the bridge no longer held the pedal when the window chose it"
unlink
t0=$(now)
opened_by_app() { [ "$(owner "$proc")" = "$(cat /tmp/app.pid)" ]; }
if wait_until 10 opened_by_app; then
    echo "== reopened unlink_to_open=$(elapsed "$t0" "$(now)")"
else
    echo "== reopened unlink_to_open=- owner=$(owner "$proc")"
fi
# A click now and then goes astray in this server without a window manager: while no byte
# has gone out 3 s after a press, update is pressed again (a press during a transfer starts
# nothing).
sleep 1
began() { [ "$(received)" -gt "$base" ]; }
presses=0
while [ $presses -lt 3 ] && ! began; do
    "$driver" --wait 0 "$title" update > /dev/null || echo "== window: update could not be pressed"
    presses=$((presses + 1))
    wait_until 3 began
done
echo "== window presses=$presses"
got_all() { [ "$(received)" -ge $((base + builtin_size)) ]; }
wait_until 20 got_all || echo "== window: the transfer did not complete within 20 s"
echo "== window received=$(($(received) - base))"
close_app

# --- a link made while a long transfer runs: the transfer is Firmhold's to the end -------------
base=$(received)
( autoupdate long -- --file "$long_image" > /tmp/long.out; echo done > /tmp/long.done ) &
under_way() { [ "$(received)" -ge $((base + 100000)) ] || [ -e /tmp/long.done ]; }
if wait_until 30 under_way && [ ! -e /tmp/long.done ]; then
    pw-link "$link_out" "$link_in"
    linked_at=$(($(received) - base))
    # The bridge runs: it has connected itself to every other port ("Midi Through" too).
    bridge_runs() { aconnect -l | sed -n '/^client 14:/,/^client [^1]/p' | grep -q Connect; }
    wait_until 10 bridge_runs && bridge=running || bridge=idle
    echo "== long linked_at=$linked_at bridge=$bridge"
fi
wait_until 120 test -e /tmp/long.done || die "the long transfer did not end"
cat /tmp/long.out
echo "== long received=$(($(received) - base))"
unlink
wait_until 10 pedal_free || die "the bridge still holds the pedal after the link was removed"

# --- a program holding the raw device ----------------------------------------------------------
sleep 60 > /dev/snd/midiC${card}D0 &
holder=$!
holds() { [ "$(readlink /proc/$holder/fd/1)" = /dev/snd/midiC${card}D0 ]; }
wait_until 5 holds || die "the holder did not open the device"
base=$(received)
autoupdate program --
echo "== program pid=$holder received=$(($(received) - base))"
kill $holder; wait $holder 2>/dev/null

# --- a sequencer connection into the pedal's port ------------------------------------------------
client=$(aconnect -l | awk -F'[ :]' "/^client .*'Corvane Chorus'/ {print \$2; exit}")
aconnect 14:0 "$client:0" || die "aconnect 14:0 $client:0 failed"
base=$(received)
autoupdate connection --
echo "== connection client=$client received=$(($(received) - base))"
aconnect -d 14:0 "$client:0"

# --- a user without access ---------------------------------------------------------------------
# The sequencer and the card's control device are the user's, the raw device is not (0600, root's).
# The guest's folders are root's alone (0700): Anna may read the program's libraries and
# runs her own copy of it.
find /usr /etc -type d -exec chmod a+rx {} +
chmod 1777 /tmp
cp "$app" /tmp/firmhold && chmod 0755 /tmp/firmhold
app=/tmp/firmhold
echo "anna:x:1000:1000:Anna:/tmp/user1000:/bin/sh" >> /etc/passwd
echo "anna:x:1000:" >> /etc/group
mkdir -p /tmp/user1000 && chown 1000:1000 /tmp/user1000
chmod 0666 /dev/snd/seq /dev/snd/controlC$card /dev/snd/timer
chmod 0600 /dev/snd/midiC${card}D0
autoupdate forbidden-device anna --
# Nor the sequencer: no port is listed at all, and each run says why.
chmod 0600 /dev/snd/seq
su -s /bin/sh -c "exec '$app' --list-outputs" anna > /tmp/list.out 2> /tmp/list.err
echo "== forbidden-list exit=$? lines=$(wc -l < /tmp/list.out)"
sed "s/^/forbidden-list| /" /tmp/list.err
autoupdate forbidden-system anna --

kill $dump 2>/dev/null
echo "== done"
