#!/bin/sh
# Runs inside the MIDI guest with the serial UART ("Serial MIDI 1", 3125 B/s): Firmhold
# sends IMAGE unattended; 8 s in (the window up, the transfer under way), a sender floods
# its hand-over socket for 10 s, and the screen is saved twice, 2 s apart, while it does.
# Prints the sender's count and Firmhold's exit status.
#   vm_handover_flood_inside.sh FIRMHOLD LISTER FLOOD IMAGE
app=$1 lister=$2 flood=$3 image=$4
exec 2>&1

n=$("$lister" | grep -n -x "Serial MIDI 1" | cut -d: -f1)
[ -n "$n" ] || { echo "no Serial MIDI 1 among the outputs:"; "$lister"; exit 1; }

"$app" --autoupdate --outputid "$n" --file "$image" 2>/tmp/firmhold.err &
pid=$!

sleep 8
"$flood" 10 &
flooder=$!
sleep 4
cp /tmp/xvfb/Xvfb_screen0 /results/flood-1.xwd
sleep 2
cp /tmp/xvfb/Xvfb_screen0 /results/flood-2.xwd
wait $flooder
echo "flood exit $?"

wait $pid
status=$?
cat /tmp/firmhold.err
echo "firmhold exit $status"
