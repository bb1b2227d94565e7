#!/usr/bin/env bash
# The real binary: no display, then a 640 x 480 window whose loop runs and takes keys, with
# nothing on standard error although this machine has no sound device.
source "$(dirname "$0")/lib/common.bash"

out=$(cd "$GAME_DIR" && env -u DISPLAY -u WAYLAND_DISPLAY ./brimvale -window 2>/dev/null) && status=0 || status=$?
[ "$status" -eq 1 ] || fail "without a display the exit status is $status, not 1"
[ "$out" = "Unable to init GL framework" ] || fail "without a display it printed '$out'"

start_xvfb 1280x1024x24
# SDL's own choice of audio driver, then ALSA's probe of the missing device by name.
for driver in "" alsa; do
    if [ -n "$driver" ]; then export SDL_AUDIODRIVER=$driver; else unset SDL_AUDIODRIVER; fi
    start_game -window -640
    wid=$(game_window)
    geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
    [ "$geometry" = "640x480" ] || fail "window is $geometry, not 640x480"
    # The sound system has started (or given up) before the window opens.
    [ ! -s "$WORK/stderr" ] ||
        fail "SDL_AUDIODRIVER='$driver': standard error holds: $(head -n 3 "$WORK/stderr")"

    # Escape on the title screen ends the game: the loop is running and handling keys.
    send_keys "$wid" Escape
    game_status 30 >"$WORK/status"
    status=$(cat "$WORK/status")
    [ "$status" -eq 0 ] || fail "exit status $status after Escape"
    [ ! -s "$WORK/stdout" ] || fail "SDL_AUDIODRIVER='$driver': printed '$(cat "$WORK/stdout")'"
done
echo "startup: ok"
