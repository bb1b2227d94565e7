# shellcheck shell=bash
# Sourced by the scripts that draw. start_xvfb_server starts a private Xvfb, exports DISPLAY
# once a client has connected and sets xvfb_pid, which the caller kills on exit. -noreset:
# by default the server resets when its last client leaves, and a program that connects
# during the reset fails to open the display.
start_xvfb_server() {
    local numfile
    numfile=$(mktemp)
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" 2>/dev/null &
    # shellcheck disable=SC2034  # the caller kills it
    xvfb_pid=$!
    for _ in $(seq 600); do [ -s "$numfile" ] && break; sleep 0.1; done
    [ -s "$numfile" ] || { echo "Xvfb did not start" >&2; rm -f "$numfile"; exit 1; }
    DISPLAY=":$(tr -d '[:space:]' <"$numfile")"
    export DISPLAY
    rm -f "$numfile"
    for _ in $(seq 600); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb on $DISPLAY takes no clients" >&2; exit 1; }
    export LIBGL_ALWAYS_SOFTWARE=1
}
