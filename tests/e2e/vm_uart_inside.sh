#!/bin/sh
# Runs inside the MIDI guest with the serial UART ("Serial MIDI 1"): Firmhold sends the
# built-in image unattended (FILE, when one is given); with "interfere", once it holds the
# port, another program tries to play notes to the same port through the sequencer
# (aplaymidi) and through the raw device (amidi), once a second for 10 s; with "held",
# once the driver has taken all but the image's last HOLD_BEFORE bytes, Firmhold is
# stopped for 15 s (SIGSTOP, then SIGCONT): its sending thread is held longer than the
# driver's own buffer lasts while the UART sends that buffer and then idles, and what is
# left no longer fills it again. Prints each attempt's exit status, then Firmhold's.
#   vm_uart_inside.sh FIRMHOLD LISTER NOTES_FILE interfere|held|quiet [IMAGE_SIZE HOLD_BEFORE [FILE]]
app=$1 lister=$2 notes=$3 mode=$4 image_size=${5:-0} hold_before=${6:-0} file=${7:-}
exec 2>&1

n=$("$lister" | grep -n -x "Serial MIDI 1" | cut -d: -f1)
[ -n "$n" ] || { echo "no Serial MIDI 1 among the outputs:"; "$lister"; exit 1; }
seqport=$(aplaymidi -l | awk '/Serial MIDI 1/ {print $1; exit}')
hw=$(amidi -l | awk '/Serial MIDI 1/ {print $2; exit}')
card=$(echo "$hw" | sed 's/^hw:\([0-9]*\),.*/\1/')
echo "outputid $n, sequencer port $seqport, raw device $hw"

set -- --autoupdate --outputid "$n"
[ -z "$file" ] || set -- "$@" --file "$file"
midivm-helper time "$app" "$@" 2>/tmp/firmhold.err &
pid=$!

# Once the port is open (the kernel then names its owner), and not before: a program that
# had it first would rightly keep Firmhold out.
if [ "$mode" != quiet ]; then
    i=0
    while ! grep -q "Owner PID" "/proc/asound/card$card/midi0"; do
        i=$((i + 1)); [ $i -gt 600 ] && { echo "the port was never opened"; break; }; sleep 0.05
    done
    echo "port held: $(grep "Owner PID" "/proc/asound/card$card/midi0" | tr -s ' ')"
fi

if [ "$mode" = held ]; then
    owner=$(awk '/Owner PID/ {print $NF; exit}' "/proc/asound/card$card/midi0")
    # What the driver has taken from the raw buffer so far.
    taken() { awk '/Tx bytes/ {print $NF; exit}' "/proc/asound/card$card/midi0"; }
    until [ "$(taken)" -ge $((image_size - hold_before)) ]; do
        grep -q "Owner PID" "/proc/asound/card$card/midi0" || break
        usleep 20000
    done
    kill -STOP "$owner" && echo "stopped $owner with $(taken) bytes taken by the driver"
    sleep 15
    kill -CONT "$owner" && echo "continued $owner"
fi

if [ "$mode" = interfere ]; then
    i=0
    while [ $i -lt 10 ]; do
        i=$((i + 1))
        aplaymidi -p "$seqport" "$notes"; echo "attempt $i: aplaymidi exit $?"
        amidi -p "$hw" -S '90 3C 40 80 3C 00'; echo "attempt $i: amidi exit $?"
        sleep 1
    done
fi

wait $pid
status=$?
cat /tmp/firmhold.err
echo "firmhold exit $status"
