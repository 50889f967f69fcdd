#!/usr/bin/env bash
# Long use of one window, and the record of every update, in the MIDI guest with the
# pedal's USB-MIDI port ("Corvane Chorus"):
#   - one window, driven from its panel: UPDATES updates of the built-in image, each whole;
#     after the last, the window's open files and threads are as after the 10th, and its
#     resident memory at most 2 MB more
#   - another window: the device pulled 100 000 bytes into each of PULLS updates and
#     plugged back in; after the last pull as after the 2nd, and the next update completes
#   - a transfer stopped by the window's close, one by SIGTERM and one killed (SIGKILL),
#     to the virtual port at MIDI's pace; an unattended update with a file where the record's
#     folder should be: exit 0, the whole image, one line on standard error
#   - --history (no display): one entry per transfer saying what happened
#
#   vm_long_use_test.sh RUN_IN_MIDI_VM FIRMHOLD LISTER DRIVER RELEASE_FILE [UPDATES [PULLS]]
set -euo pipefail
midivm=$1 app=$2 lister=$3 driver=$4 release=$5 updates=${6:-100} pulls=${7:-20}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$updates" -ge 10 ] && [ "$pulls" -ge 2 ] || fail "at least 10 updates and 2 pulls"

size=$(stat -c %s "$release")
cp "$release" "$work/builtin.syx"
cp "$here/vm_long_use_inside.sh" "$work/inside.sh"
# The first count includes the first window's updates: each count runs from the last plug.
unplugs=$((updates * size + 100000))
for ((j = 1; j < pulls; j++)); do unplugs+=",100000"; done

set +e
"$midivm" --xvfb --timeout 900 --usb-midi "$work/got.syx" --usb-midi-name "Corvane Chorus" \
    --usb-midi-unplug-after "$unplugs" --usb-midi-replug-after 1500 \
    --include "$work" --tool "$app" --tool "$lister" --tool "$driver" \
    -- /bin/sh "$work/inside.sh" "$app" "$lister" "$driver" "$work/builtin.syx" "$updates" "$pulls" > "$work/log" 2>&1
status=$?
set -e
grep -v -- "-fd| " "$work/log"
[ "$status" -eq 0 ] || fail "the guest run ended with $status"
grep -q "^== done$" "$work/log" || fail "the guest script did not finish"

python3 - "$work/log" "$work/got.syx" "$release" "$updates" "$pulls" <<'PY' || fail "long use or the record is not as it must be"
import re, sys
log, got, release, updates, pulls = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
lines = open(log, errors="replace").read().splitlines()
data, image = open(got, "rb").read(), open(release, "rb").read()
bad = []
def fields(label):
    line = next((l for l in lines if l.startswith("== %s " % label)), None)
    return dict(re.findall(r"(\w+)=(\S+)", line)) if line else None
def fds(label):
    return sorted(l.split("| ", 1)[1] for l in lines if l.startswith(label + "-fd| "))
def same(before, after, what):
    a, b = fields(before), fields(after)
    print("%s: open files %s -> %s, threads %s -> %s, resident memory %s -> %s kB (%+d kB)"
          % (what, a["fds"], b["fds"], a["threads"], b["threads"], a["rss_kb"], b["rss_kb"], int(b["rss_kb"]) - int(a["rss_kb"])))
    if a["fds"] != b["fds"]:
        bad.append("%s: %s open files, %s before; new: %s" % (what, b["fds"], a["fds"], sorted(set(fds(after)) - set(fds(before)))))
    if a["threads"] != b["threads"]:
        bad.append("%s: %s threads, %s before" % (what, b["threads"], a["threads"]))
    if int(b["rss_kb"]) - int(a["rss_kb"]) > 2048:
        bad.append("%s: resident memory grew by %d kB" % (what, int(b["rss_kb"]) - int(a["rss_kb"])))

done = fields("updates_done")
print("%d updates in one window in %s s; %s press(es) of update lost by the X server and made again"
      % (updates, done["seconds"], fields("lost_presses")["count"]))
same("updates10", "updates_last", "after update 10 and after update %d" % updates)
same("pulls2", "pulls_last", "after pull 2 and after pull %d" % pulls)

# What the device received: the image whole, once per update; then per pull the start of
# the image; then the image whole once more (the unattended run adds one more).
at = updates * len(image)
if data[:at] != image * updates:
    bad.append("the first window's updates did not each reach the device whole")
sessions = [int(fields("pull%d" % j)["session"]) for j in range(1, pulls + 1)]
print("pulled after %s bytes" % ", ".join(map(str, sessions)))
for j, s in enumerate(sessions, 1):
    if s < 100000 or s >= len(image) or data[at:at + s] != image[:s]:
        bad.append("pull %d: the %d bytes that arrived are not a cut-off start of the image" % (j, s))
    at += s
for label in ("after_pulls", "unwritable"):
    if data[at:at + len(image)] != image or int(fields(label)["session"]) != len(image):
        bad.append("%s: the device did not receive the whole image" % label)
    at += len(image)
if at != len(data):
    bad.append("the device received %d bytes, %d accounted for" % (len(data), at))

expect_exit = {"window1": "0", "window2": "0", "closed": "0", "TERM": "2", "KILL": "137", "unwritable": "0", "history": "0"}
for label, status in expect_exit.items():
    if fields(label)["exit"] != status:
        bad.append("%s: exit status %s, not %s" % (label, fields(label)["exit"], status))
unwritable = [l for l in lines if l.startswith("unwritable| ") and "record of updates" in l]
print("an unwritable record: exit %s, %s bytes; %s" % (fields("unwritable")["exit"], fields("unwritable")["session"], " / ".join(unwritable)))
if len(unwritable) != 1 or "/tmp/not-a-folder is a file, where a folder should be" not in unwritable[0]:
    bad.append("the unwritable record was told in %d lines: %s" % (len(unwritable), unwritable))

history = [l[len("history| "):] for l in lines if l.startswith("history| ")]
expected = (["completed"] * updates + ["failed (the device was disconnected)"] * pulls + ["completed"]
            + ["stopped (the window was closed)", "stopped (Firmhold was asked to quit", "did not end"])
if len(history) != len(expected):
    bad.append("--history printed %d entries, not %d" % (len(history), len(expected)))
for k, (entry, outcome) in enumerate(zip(history, expected), 1):
    if outcome not in entry.split("; ")[0] or "damaged" in entry:
        bad.append("--history entry %d does not say %r: %s" % (k, outcome, entry))
for entry in history[:updates]:
    if "the port took %d bytes" % len(image) not in entry or " to Corvane Chorus MIDI 1; " not in entry:
        bad.append("a completed entry does not tell the bytes and the port: " + entry)
        break
print("--history: %d entries; the last three: %s" % (len(history), " | ".join(h[:90] for h in history[-3:])))
for b in bad:
    print("FAIL: " + b)
sys.exit(1 if bad else 0)
PY
echo PASS
