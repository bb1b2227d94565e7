#!/usr/bin/env bash
# The display going away under the game (the X server ends) ends it as a quit signal does:
# the level being recorded is written, and brimvale-sim replays it to the state written.
source "$(dirname "$0")/lib/common.bash"

name=$(head -n 1 "$GAME_DIR/lvls/levels.txt")
rec=$WORK/recordings
start_xvfb 1280x1024x24
BRIMVALE_RECORD=$rec start_game -window
wid=$(game_window)
# Play level 1, then Restart: the first attempt's files say that the keys have arrived, and
# the second attempt is being recorded.
send_keys "$wid" Return Escape Down Return
wait_for "the first attempt's files" 60 test -s "$rec/$name-1.json"
xdotool keydown Up
kill "$XVFB_PID"
XVFB_PID=""
game_status 60 >"$WORK/status"
[ "$(cat "$WORK/status")" -eq 1 ] || fail "exit status $(cat "$WORK/status") when the display went away"
for attempt in 1 2; do
    keys=$rec/$name-$attempt.keys
    [ -s "$keys" ] || fail "no $keys: $(ls "$rec")"
    "$GAME_DIR/brimvale-sim" --root "$GAME_DIR" "$name" --input "$keys" --cells \
        >"$WORK/replay-$attempt.json" || fail "brimvale-sim failed on $keys"
    cmp -s "$WORK/replay-$attempt.json" "$rec/$name-$attempt.json" ||
        fail "attempt $attempt replays to another state than the game's"
done
echo "display_lost: ok (the attempt in play: $(grep -o '"steps": [0-9]*' "$rec/$name-2.json"))"
