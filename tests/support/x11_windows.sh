# Shell helpers for tests that read a program's windows from the X server (xdotool,
# xwininfo). Sourced; the caller defines fail.

find_window_matching() {   # title regex [seconds, default 10] -> window id
    local id="" tries=$(( ${2:-10} * 20 ))
    for _ in $(seq "$tries"); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

find_window() {   # exact title [seconds, default 10] -> window id
    find_window_matching "^$(printf '%s' "$1" | sed 's/[][\.*^$]/\\&/g')\$" "${2:-10}"
}

size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

# Gives window $1 the focus and presses Return there. xdotool presses through XTEST while the window has the focus,
# and releases through an event sent to the window once it no longer has it: a window that
# goes in between (an alert that an earlier press, handled late, has just answered) leaves
# Return held down in the X server, whose key repeat then answers the next program's alert
# the moment it shows. The release through XTEST after it ends any such hold; for a key that
# is up, the server drops it.
press_return() {   # window id
    xdotool windowfocus "$1" 2>/dev/null || true
    xdotool key --window "$1" Return 2>/dev/null || true
    xdotool keyup Return 2>/dev/null || true
}

# Answers, with Return, every visible window whose title matches the regex $2 until one
# matching $1 shows (for up to 10 s). An alert box may be re-created while it settles, so
# it is looked up afresh each time. An untitled window that no program claims (no
# _NET_WM_PID: the X server's own, say) is no alert, and is left alone.
answer_alerts_until() {   # main window regex, alert regex
    local id
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
        for id in $(xdotool search --onlyvisible --name "$2" 2>/dev/null); do
            if [ -z "$(xdotool getwindowname "$id" 2>/dev/null)" ] && ! xdotool getwindowpid "$id" >/dev/null 2>&1; then
                continue
            fi
            press_return "$id"
        done
        sleep 0.2
    done
}
