#!/usr/bin/env bash
# A quit signal ends the game at once even on a map whose lighting step takes many seconds
# (1024 x 1024 cells, nearly every one a light behind pillars): the step under way stops
# part-way. Prints the time from the signal to the end.
source "$(dirname "$0")/lib/common.bash"

game=$WORK/game
mkdir -p "$game/lvls" "$game/gfx" "$game/sfx"
cp "$GAME_DIR/gfx/Arialbd.ttf" "$game/gfx/"
printf 'big\nBig\n' >"$game/lvls/levels.txt"
# Floor with a light on every cell but one stone pillar in each 4 x 4 block.
convert -size 4x4 xc:'rgb(50,254,0)' -fill 'rgb(255,0,0)' -draw 'point 0,0' -write mpr:tile \
    +delete -size 1024x1024 tile:mpr:tile -depth 8 -type TrueColor "$game/lvls/title.tga"

# cpu_seconds PID: the processor time the process has used.
cpu_seconds() {
    awk -v tck="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print int(($12 + $13) / tck) }' \
        "/proc/$1/stat"
}
busy() { [ "$(cpu_seconds "$GAME_PID")" -ge 3 ]; }

start_xvfb 1280x1024x24
for sig in TERM HUP; do
    start_game --in "$game" -window
    game_window >/dev/null
    # The map is loaded within the first second of work; the first lighting steps follow.
    wait_for "the game to be busy in its steps" 120 busy
    signalled=$EPOCHREALTIME
    kill -"$sig" "$GAME_PID"
    game_status 60 >"$WORK/status"
    took=$(awk -v a="$signalled" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
    status=$(cat "$WORK/status")
    [ "$status" -gt 128 ] || fail "SIG$sig: exit status $status"
    # One lighting step of this map takes far longer than this on any machine.
    awk -v t="$took" 'BEGIN { exit !(t < 10) }' || fail "SIG$sig: the game took ${took}s to end"
    echo "  SIG$sig: ended ${took}s after the signal"
done
echo "quit_big_map: ok"
