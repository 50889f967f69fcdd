#!/bin/sh
# Runs inside the MIDI guest with the USB-MIDI device "Corvane Chorus" (see
# vm_long_use_test.sh). Prints what it measured as "== " lines for the host script, each
# Firmhold run's standard error as "LABEL| " lines and the record as "history| " lines.
#   vm_long_use_inside.sh FIRMHOLD LISTER DRIVER IMAGE UPDATES PULLS
app=$1 lister=$2 driver=$3 image=$4 updates=$5 pulls=$6
exec 2>&1

port="Corvane Chorus MIDI 1"
received_file=/results/usbmidi.bin
image_size=$(stat -c %s "$image")
title="Corvane Chorus version"
export XDG_STATE_HOME=/tmp/state
record=$XDG_STATE_HOME/firmhold/history.jsonl

now() { read -r up _ < /proc/uptime; echo "$up"; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b - a}'; }
received() { stat -c %s "$received_file" 2>/dev/null || echo 0; }
card() { awk '/USB-Audio - Corvane Chorus/ {print $1; exit}' /proc/asound/cards; }
outputid() { "$lister" | grep -n -x "$1" | cut -d: -f1; }
die() {
    echo "== error: $*"
    # What the window and the record said by then.
    sed 's/^/app-err| /' /tmp/app.err 2>/dev/null
    tail -n 2 "$record" 2>/dev/null | sed 's/^/record| /'
    "$lister" | sed 's/^/listed| /'
    [ -e /tmp/app.pid ] && kill -9 "$(cat /tmp/app.pid)" 2>/dev/null
    exit 1
}
started_entries() { n=$(grep -c '"record": *"started"' "$record" 2>/dev/null); echo "${n:-0}"; }

wait_until() {   # seconds command...: until the command succeeds; false when it never did
    deadline=$(awk -v t="$(now)" -v s="$1" 'BEGIN {print t + s}')
    shift
    until "$@"; do
        awk -v t="$(now)" -v d="$deadline" 'BEGIN {exit !(t > d)}' && return 1
        usleep 20000
    done
}

port_listed() { [ -n "$(outputid "$port")" ]; }
port_gone() { [ ! -e "$dev" ]; }
has_bytes() { [ "$(received)" -ge "$1" ]; }
app_ended() { [ -e /tmp/app.status ]; }
more_entries() { [ "$(started_entries)" -gt "$1" ]; }

# No thread of the transfer left: what is counted then is what stays between updates.
transfer_thread_gone() {
    for comm in /proc/"$(cat /tmp/app.pid)"/task/*/comm; do
        [ "$(cat "$comm" 2>/dev/null)" = "Protocol Thread" ] && return 1
    done
    return 0
}

snapshot() {   # label: the window's open files, threads and resident memory
    wait_until 10 transfer_thread_gone || die "$1: the transfer's thread did not end"
    pid=$(cat /tmp/app.pid)
    echo "== $1 fds=$(ls /proc/"$pid"/fd | wc -l) threads=$(ls /proc/"$pid"/task | wc -l)" \
         "rss_kb=$(awk '/^VmRSS:/ {print $2}' /proc/"$pid"/status) received=$(received)"
    ls -l /proc/"$pid"/fd | awk '{print $NF}' | sed "s/^/$1-fd| /"
}

# A click now and then goes astray in this server without a window manager (the window
# never sees it). The record tells whether a press began a transfer: one that began none
# within 5 s is counted as lost and pressed again, at most twice.
lost_presses=0
press_update() {   # label
    entries=$(started_entries)
    for try in 1 2 3; do
        "$driver" --wait 0 "$title" update > /dev/null || die "$1: update could not be pressed"
        wait_until 5 more_entries "$entries" && return 0
        lost_presses=$((lost_presses + 1))
    done
    die "$1: update was pressed three times, but no transfer began"
}

start_app() {   # arguments...: Firmhold in the background; /tmp/app.status gets its exit status
    rm -f /tmp/app.status /tmp/app.pid
    ( "$app" "$@" 2>/tmp/app.err & echo $! > /tmp/app.pid; wait $!; echo $? > /tmp/app.status ) &
    wait_until 5 test -s /tmp/app.pid || die "Firmhold did not start"
}

close_app() {   # label: clicks the close button (again if a click went astray), reports the end
    clicks=0
    while [ ! -e /tmp/app.status ] && [ $clicks -lt 3 ]; do
        "$driver" --wait 0 "$title" close > /dev/null 2>&1 || break
        clicks=$((clicks + 1))
        wait_until 1 app_ended
    done
    wait_until 15 app_ended || die "$1: the window did not close"
    sed "s/^/$1| /" /tmp/app.err
    echo "== $1 exit=$(cat /tmp/app.status)"
}

wait_until 20 port_listed || die "$port is not listed"
n=$(outputid "$port")

# One window, update after update, each whole before the next press.
start_app
"$driver" "$title" choose "$n" > /dev/null || die "the window could not be driven"
t0=$(now)
k=0
while [ $k -lt "$updates" ]; do
    k=$((k + 1))
    press_update "update $k"
    wait_until 20 has_bytes $((k * image_size)) || die "update $k: the device has $(received) bytes"
    [ $k -eq 10 ] && snapshot updates10
done
snapshot updates_last
echo "== updates_done count=$updates seconds=$(elapsed "$t0" "$(now)")"
close_app window1

# Another window: the device pulled mid-transfer and plugged back in, again and again.
start_app
"$driver" "$title" choose "$n" > /dev/null || die "the second window could not be driven"
j=0
while [ $j -lt "$pulls" ]; do
    j=$((j + 1))
    dev=/dev/snd/midiC$(card)D0
    before=$(received)
    press_update "pull $j"
    wait_until 10 port_gone || die "pull $j: the device was not pulled ($(received) bytes)"
    wait_until 15 port_listed || die "pull $j: the device did not come back"
    # The panel reads the port list once a second: two of its rounds see the port again.
    sleep 2
    echo "== pull$j session=$(($(received) - before))"
    [ $j -eq 2 ] && snapshot pulls2
done
snapshot pulls_last
before=$(received)
press_update "the update after the pulls"
wait_until 20 has_bytes $((before + image_size)) || die "the update after the pulls: $(($(received) - before)) bytes"
echo "== after_pulls session=$(($(received) - before))"
close_app window2
echo "== lost_presses count=$lost_presses"

# What the record says of a stop and a kill: sent at MIDI's pace to the virtual port
# (about 80 s for the image), so each is certainly mid-transfer.
v=$(outputid "VirMIDI 0-0")
[ -n "$v" ] || { "$lister"; die "VirMIDI 0-0 is not listed"; }
start_app
"$driver" "$title" choose "$v" update > /dev/null || die "the third window could not be driven"
wait_until 10 more_entries $((updates + pulls + 1)) || die "the third window's transfer did not begin"
close_app closed
for signal in TERM KILL; do
    entries=$(started_entries)
    start_app --autoupdate --outputid "$v"
    wait_until 10 more_entries "$entries" || die "$signal: the transfer did not begin"
    kill -"$signal" "$(cat /tmp/app.pid)"
    wait_until 15 app_ended || die "$signal: Firmhold did not end"
    sed "s/^/$signal| /" /tmp/app.err
    echo "== $signal exit=$(cat /tmp/app.status)"
done

# A file where the record's folder should be: the update goes on as ever.
: > /tmp/not-a-folder
before=$(received)
XDG_STATE_HOME=/tmp/not-a-folder "$app" --autoupdate --outputid "$(outputid "$port")" 2>/tmp/app.err
status=$?
sed "s/^/unwritable| /" /tmp/app.err
echo "== unwritable exit=$status session=$(($(received) - before))"

env -u DISPLAY "$app" --history > /tmp/history 2>/tmp/app.err
status=$?
sed "s/^/history| /" /tmp/history
sed "s/^/history-err| /" /tmp/app.err
echo "== history exit=$status"
echo "== done"
