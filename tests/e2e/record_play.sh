#!/usr/bin/env bash
# Recording by playing: the real game in Xvfb, played with key presses, writes each attempt
# at level 1 as a keys file and the state it reached; brimvale-sim replays every keys file to
# that very state (cells and light included).
source "$(dirname "$0")/lib/common.bash"

name=$(head -n 1 "$GAME_DIR/lvls/levels.txt")
rec=$WORK/recordings
start_xvfb 1280x1024x24
BRIMVALE_RECORD=$rec start_game -window
wid=$(game_window)

send_keys "$wid" Return # Play: level 1
xdotool keydown Up
sleep 0.6
xdotool keydown Left
sleep 0.4
xdotool keyup Up
sleep 0.3
xdotool keyup Left
send_keys "$wid" Escape Down Return # Restart: the first attempt is written
xdotool keydown Right
sleep 0.5
xdotool keyup Right
send_keys "$wid" Escape Down Down Return # Quit to the title: the second one
wait_for "the second attempt's files" 60 test -s "$rec/$name-2.json"
send_keys "$wid" Escape
game_status 30 >"$WORK/status"
[ "$(cat "$WORK/status")" -eq 0 ] || fail "exit status $(cat "$WORK/status")"

for attempt in 1 2; do
    keys=$rec/$name-$attempt.keys
    [ -s "$keys" ] || fail "no $keys"
    "$GAME_DIR/brimvale-sim" --root "$GAME_DIR" "$name" --input "$keys" --cells \
        >"$WORK/replay-$attempt.json" || fail "brimvale-sim failed on $keys"
    cmp -s "$WORK/replay-$attempt.json" "$rec/$name-$attempt.json" ||
        fail "attempt $attempt replays to another state than the game's:
$(head -c 600 "$rec/$name-$attempt.json")
$(head -c 600 "$WORK/replay-$attempt.json")"
    grep -q '"steps": [1-9]' "$WORK/replay-$attempt.json" || fail "attempt $attempt ran no step"
done
grep -Eq '^[0-9]+ .*Up' "$rec/$name-1.keys" || fail "the held Up is not in the first recording"
grep -Eq '^[0-9]+ Right' "$rec/$name-2.keys" || fail "the held Right is not in the second"
[ "$(ls "$rec")" = "$(printf '%s\n' "$name-1.json" "$name-1.keys" "$name-2.json" "$name-2.keys")" ] ||
    fail "unexpected files: $(ls "$rec")"
echo "record_play: ok ($(grep -o '"steps": [0-9]*' "$rec/$name-1.json"), $(grep -o '"steps": [0-9]*' "$rec/$name-2.json"))"
