# Shared helpers for the end-to-end scripts: each script runs its own Xvfb, so scripts can
# run side by side. Source this file; it sets GAME_DIR and TESTS_DIR from the arguments.
set -euo pipefail
GAME_DIR=$(cd "$1" && pwd)
# shellcheck disable=SC2034  # for the scripts that source this file
TESTS_DIR=$(cd "$2" && pwd)
WORK=$(mktemp -d)
XVFB_PID=""
GAME_PID=""

fail() { echo "FAIL: $*" >&2; exit 1; }

cleanup_e2e() {
    if [ -n "$GAME_PID" ]; then kill "$GAME_PID" 2>/dev/null || true; fi
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup_e2e EXIT

# Starts a private Xvfb and exports DISPLAY once a client has connected to it. -noreset: by
# default the server resets when its last client leaves, and a game that connects during the
# reset fails to open the display. A server that dies on the way is replaced, so a crowded
# test run costs a retry, not a failed test.
start_xvfb() {
    local size=${1:-1280x1024x24} try
    for try in 1 2 3; do
        : >"$WORK/display"
        Xvfb -displayfd 3 -noreset -screen 0 "$size" -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
        XVFB_PID=$!
        local deadline=$((SECONDS + 60))
        while [ ! -s "$WORK/display" ] && kill -0 "$XVFB_PID" 2>/dev/null; do
            [ $SECONDS -lt $deadline ] || fail "timed out waiting for Xvfb to start"
            sleep 0.1
        done
        if [ -s "$WORK/display" ]; then
            DISPLAY=":$(tr -d '[:space:]' <"$WORK/display")"
            export DISPLAY
            export LIBGL_ALWAYS_SOFTWARE=1
            deadline=$((SECONDS + 60))
            until xdpyinfo >/dev/null 2>&1; do
                kill -0 "$XVFB_PID" 2>/dev/null || break
                [ $SECONDS -lt $deadline ] || fail "Xvfb on $DISPLAY takes no clients"
                sleep 0.1
            done
            kill -0 "$XVFB_PID" 2>/dev/null && return 0
        fi
        wait "$XVFB_PID" 2>/dev/null || true
        echo "Xvfb attempt $try ended early: $(cat "$WORK/xvfb.log")" >&2
    done
    fail "Xvfb would not start"
}

# wait_for WHAT SECONDS COMMAND...: polls until COMMAND succeeds.
wait_for() {
    local what=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for $what"
        sleep 0.1
    done
}

# Starts the game in DIR (default the game directory) with the given switches.
start_game() {
    local dir=$GAME_DIR
    if [ "${1:-}" = "--in" ]; then dir=$2; shift 2; fi
    (cd "$dir" && exec "$GAME_DIR/brimvale" "$@") >"$WORK/stdout" 2>"$WORK/stderr" &
    GAME_PID=$!
}

# Says whether the test's X server is still there and takes clients, for failure messages.
display_state() {
    local alive=no takes=no
    kill -0 "$XVFB_PID" 2>/dev/null && alive=yes
    xdpyinfo >/dev/null 2>&1 && takes=yes
    echo "Xvfb on ${DISPLAY:-no display}: running $alive, takes clients $takes"
}

# Prints the id of the game's visible window once it is mapped.
game_window() {
    local wid=""
    local deadline=$((SECONDS + 60))
    while [ -z "$wid" ]; do
        wid=$(xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        kill -0 "$GAME_PID" 2>/dev/null || fail "game exited before showing a window: $(cat "$WORK/stdout" "$WORK/stderr" 2>/dev/null) ($(display_state))"
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for the game window"
        sleep 0.1
    done
    echo "$wid"
}

# Sends keys to the window (focused first, as a player's keyboard would reach it).
send_keys() {
    local wid=$1
    shift
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key --delay 60 "$@"
}

# choose WID MENU LABEL [FROM]: chooses the item LABEL of MENU ("main" or "pause", as
# tests/e2e/lib/menus.txt lists them) by name: Down from the highlighted item FROM (the
# first item unless given) until LABEL, then Return.
choose() {
    local wid=$1 menu=$2 label=$3 from=${4:-} i at=-1 start=0
    local -a items downs=()
    read -r -a items < <(awk -v m="$menu" '$1 == m { $1 = ""; print }' "$TESTS_DIR/e2e/lib/menus.txt")
    for i in "${!items[@]}"; do
        if [ "${items[$i]}" = "$label" ]; then at=$i; fi
        if [ -n "$from" ] && [ "${items[$i]}" = "$from" ]; then start=$i; fi
    done
    [ "$at" -ge 0 ] || fail "the $menu menu has no item $label"
    for ((i = start; i != at; i = (i + 1) % ${#items[@]})); do downs+=(Down); done
    send_keys "$wid" "${downs[@]}" Return
}

# Waits for the game to exit and prints its exit status. Call it in the shell that started
# the game, not inside $(...): a subshell cannot collect the status of a game that exits
# after the subshell began (bash then reports -1). Redirect to a file instead.
game_status() {
    local seconds=${1:-30} deadline
    deadline=$((SECONDS + seconds))
    while kill -0 "$GAME_PID" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "game did not exit within ${seconds}s"
        sleep 0.05
    done
    local status=0
    wait "$GAME_PID" || status=$?
    GAME_PID=""
    echo "$status"
}

# Saves the screen (or a window) as a PNG.
capture() {
    local out=$1 target=${2:-root}
    import -window "$target" "$out"
}
