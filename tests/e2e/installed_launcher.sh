#!/usr/bin/env bash
# The installed launcher, started from an unrelated directory, runs the game inside its game
# directory with the arguments it was given and frame pacing on, and the game reaches its
# title screen. A relative recording directory is the one where the launcher was started.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/install.bash"

install_game "$WORK/prefix"
game_dir=$(cd "$WORK/prefix/share/brimvale" && pwd -P)
mkdir -p "$WORK/elsewhere"

# lit_share WINDOW: the share of the window's pixels that are clearly not black.
lit_share() {
    import -window "$1" "$WORK/frame.png" 2>/dev/null &&
        convert "$WORK/frame.png" -colorspace Gray -threshold 8% -format '%[fx:mean]' info:
}

# wait_for_picture WINDOW SECONDS: true once at least 1 % of the window shows something.
wait_for_picture() {
    local wid=$1 deadline=$((SECONDS + $2)) share
    while [ $SECONDS -lt "$deadline" ]; do
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited on its title screen"
        share=$(lit_share "$wid" || echo 0)
        awk -v s="$share" 'BEGIN { exit !(s >= 0.01) }' && return 0
        sleep 0.2
    done
    return 1
}

start_xvfb 1280x1024x24
(cd "$WORK/elsewhere" && BRIMVALE_RECORD=rec exec env -u BRIMVALE_PACE "$WORK/prefix/bin/brimvale" -window -640 "two words" -x) \
    >"$WORK/stdout" 2>"$WORK/stderr" &
GAME_PID=$!
wid=$(game_window)

# The launcher hands over its process (the desktop and signals reach the game itself), in
# the game directory, with the arguments unchanged.
[ "$(readlink "/proc/$GAME_PID/exe")" = "$game_dir/brimvale" ] ||
    fail "the window belongs to $(readlink "/proc/$GAME_PID/exe"), not the installed game"
[ "$(readlink "/proc/$GAME_PID/cwd")" = "$game_dir" ] ||
    fail "the game runs in $(readlink "/proc/$GAME_PID/cwd"), not in $game_dir"
args=$(tr '\0' '\n' <"/proc/$GAME_PID/cmdline" | tail -n +2)
[ "$args" = $'-window\n-640\ntwo words\n-x' ] || fail "the game got the arguments: $args"
# Started from the launcher (as from the desktop entry), the game paces its frames.
environment=$(tr '\0' '\n' <"/proc/$GAME_PID/environ")
case $'\n'$environment$'\n' in
    *$'\nBRIMVALE_PACE=1\n'*) ;;
    *) fail "the launcher did not switch frame pacing on" ;;
esac
[ -d "$WORK/elsewhere/rec" ] || fail "the relative BRIMVALE_RECORD is not under the starting directory"
[ ! -e "$game_dir/rec" ] || fail "the relative BRIMVALE_RECORD went to the game directory"
[ ! -s "$WORK/stdout" ] || fail "the game printed '$(cat "$WORK/stdout")'"
geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
[ "$geometry" = "640x480" ] || fail "window is $geometry, not 640x480"

# The desktop matches the window to its menu entry by the window's class.
wm_class=$(xprop -id "$wid" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
entry_class=$(sed -n 's/^StartupWMClass=//p' "$WORK"/prefix/share/applications/*.desktop)
[ "$wm_class" = "$entry_class" ] ||
    fail "the window's class is '$wm_class', the desktop entry expects '$entry_class'"

if ! wait_for_picture "$wid" 60; then
    # A black title screen is the installed game's fault only if the game in the build
    # tree draws one.
    send_keys "$wid" Escape
    game_status 30 >/dev/null
    start_game -window -640
    ref=$(game_window)
    if wait_for_picture "$ref" 20; then
        cp "$WORK/frame.png" "$BUILD_DIR/installed_launcher_reference.png"
        fail "the installed game shows a black window where the build tree's shows a picture"
    fi
    echo "the game draws no title screen yet; only the launch was checked"
    exit 77
fi

send_keys "$wid" Escape
# Not in $(...): only this shell, the game's parent, can collect its exit status.
game_status 30 >"$WORK/status"
status=$(cat "$WORK/status")
[ "$status" -eq 0 ] || fail "exit status $status after Escape on the title screen"
echo "installed_launcher: ok"
