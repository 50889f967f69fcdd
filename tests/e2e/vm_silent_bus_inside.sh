#!/bin/sh
# Runs inside the MIDI guest; the cases are described in vm_silent_bus_test.sh. Prints what
# it measured as "== " lines for the host script, and each Firmhold run's standard error as
# "LABEL| " lines, each with the uptime it was written at.
#   vm_silent_bus_inside.sh FIRMHOLD LISTER SILENT_BUS IMAGE
app=$1 lister=$2 silent=$3 image=$4
exec 2>&1

now() { read -r up _ < /proc/uptime; echo "$up"; }
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.0f", (b - a) * 1000}'; }
die() { echo "== error: $*"; exit 1; }
accepted() { grep -c accepted /tmp/accepted 2>/dev/null || echo 0; }
accepted_at() { sed -n "$1s/^accepted //p" /tmp/accepted; }
# Each line a run writes, with the uptime it came at.
stamp() { while IFS= read -r line; do echo "$(now) $line"; done; }

"$silent" /tmp/silent-bus.socket /tmp/accepted &
for _ in $(seq 100); do [ -S /tmp/silent-bus.socket ] && break; sleep 0.05; done
[ -S /tmp/silent-bus.socket ] || die "the silent bus did not start"
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/tmp/silent-bus.socket

n=$("$lister" | grep -n -x "VirMIDI 0-0" | cut -d: -f1)
[ -n "$n" ] || die "no \"VirMIDI 0-0\" among the outputs: $("$lister" | tr '\n' ' ')"

# --- an unattended transfer to the paced port: completes, after at most the bus's deadline --------------
start=$(now)
{ timeout 120 "$app" --autoupdate --outputid "$n" --file "$image" 2>&1 >/dev/null; echo "exit $?"; } | stamp > /tmp/stderr.txt
ended=$(now)
status=$(sed -n 's/^[0-9.]* exit //p' /tmp/stderr.txt)
held_off=$(sed -n 's/^\([0-9.]*\) Sleep and shutdown are not held off during the update: .*/\1/p' /tmp/stderr.txt | head -n1)
asked=$(accepted_at 1)
echo "== complete exit=$status ms=$(ms_between "$start" "$ended") asked_ms=$(ms_between "$start" "${asked:-$start}") started_ms=$(ms_between "${asked:-$start}" "${held_off:-$ended}")"
sed 's/^/complete| /' /tmp/stderr.txt

# --- SIGTERM a second into the wait on the bus: exit 2 within a second ---------------------------------
before=$(accepted)
"$app" --autoupdate --outputid "$n" --file "$image" 2>/tmp/stderr.txt >/dev/null &
pid=$!
for _ in $(seq 600); do [ "$(accepted)" -gt "$before" ] && break; sleep 0.05; done
[ "$(accepted)" -gt "$before" ] || die "the second run never asked the bus"
sleep 1
kill -0 "$pid" 2>/dev/null || { wait "$pid"; die "Firmhold ended (status $?) before the signal"; }
# Twice the bound and more: a miss is measured, not cut off.
( sleep 10; kill -s KILL "$pid" 2>/dev/null ) &
guard=$!
sent=$(now)
kill -s TERM "$pid"
status=0
wait "$pid" || status=$?
ended=$(now)
kill "$guard" 2>/dev/null
wait "$guard" 2>/dev/null
echo "== sigterm exit=$status ms=$(ms_between "$sent" "$ended") into_wait_ms=$(ms_between "$(accepted_at 2)" "$sent")"
sed 's/^/sigterm| /' /tmp/stderr.txt

echo "== done"
