#!/bin/sh
# Runs inside the MIDI guest with the serial UART ("Serial MIDI 1", 3125 B/s): Firmhold
# sends the built-in image unattended; 20 s in, a sender floods its hand-over socket for
# 10 s, and the screen is saved twice, 2 s apart, while it does. Prints the sender's count
# and Firmhold's exit status.
#   vm_handover_flood_inside.sh FIRMHOLD LISTER FLOOD
app=$1 lister=$2 flood=$3
exec 2>&1

n=$("$lister" | grep -n -x "Serial MIDI 1" | cut -d: -f1)
[ -n "$n" ] || { echo "no Serial MIDI 1 among the outputs:"; "$lister"; exit 1; }

"$app" --autoupdate --outputid "$n" 2>/tmp/firmhold.err &
pid=$!

sleep 20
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
