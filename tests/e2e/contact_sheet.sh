#!/usr/bin/env bash
# The contact sheet on a one-level list: a real solution is won and drawn; a recording that
# begins late in the game's tick count is taken as far as brimvale-sim takes it and no
# further (no count past what the level holds, which the sanitizer build would catch), and
# one that brimvale-sim refuses is refused, naming the file. With --start the level is drawn
# two seconds in, as the player first sees it, whatever its keys.
source "$(dirname "$0")/lib/common.bash"
SHEET=$GAME_DIR/../tools/brimvale-contact-sheet
SIM=$GAME_DIR/brimvale-sim
start_xvfb 1024x768x24

game=$WORK/game
mkdir -p "$game/lvls" "$WORK/content/levels"
ln -s "$GAME_DIR/gfx" "$game/gfx"
ln -s "$GAME_DIR/sfx" "$game/sfx"
cp "$GAME_DIR/lvls/title.tga" "$GAME_DIR/lvls/glow.tga" "$game/lvls/"
printf 'glow\nFirst Light\n' >"$game/lvls/levels.txt"

# sheet KEYS_TEXT WANT_STATUS: the contact sheet with glow.keys holding KEYS_TEXT.
sheet() {
    printf '%b' "$1" >"$WORK/content/levels/glow.keys"
    rm -f "$WORK/sheet.png"
    local status=0
    timeout 240 "$SHEET" "$game" "$WORK/content" "$WORK/sheet.png" >"$WORK/out" 2>"$WORK/err" ||
        status=$?
    [ $status -eq "$2" ] || fail "contact sheet on '$1': status $status, not $2: $(head -c 600 "$WORK/err")"
}

# sim_status KEYS_TEXT: brimvale-sim's status on the same file.
sim_status() {
    local status=0
    "$SIM" --root "$game" glow --input "$WORK/content/levels/glow.keys" >/dev/null 2>&1 || status=$?
    echo $status
}

sheet "$(cat "$TESTS_DIR/../content/levels/glow.keys")" 0
grep -qx "glow: won, [0-9]* % lit" "$WORK/out" || fail "the solution: $(cat "$WORK/out")"
[ -s "$WORK/sheet.png" ] || fail "no sheet written"
won=$(sed -n 's/^glow: won, \([0-9]*\) % lit$/\1/p' "$WORK/out")

timeout 240 "$SHEET" --start "$game" "$WORK/content" "$WORK/start.png" >"$WORK/out" 2>"$WORK/err" ||
    fail "the start sheet: $(head -c 600 "$WORK/err")"
lit=$(sed -n 's/^glow: NOT won, \([0-9]*\) % lit$/\1/p' "$WORK/out")
if [ -z "$lit" ] || [ "$lit" -le 0 ] || [ "$lit" -ge "$won" ]; then
    fail "the start sheet is not the level two seconds in: $(cat "$WORK/out") (won at $won %)"
fi
cmp -s "$WORK/sheet.png" "$WORK/start.png" && fail "the start sheet draws the won level"

# 2147483600 + 47 steps is the most the tick count holds: accepted by both.
late='tick 2147483600\nclock 0\nrandom 0\n47 Up\n'
sheet "$late" 0
[ "$(sim_status)" -eq 0 ] || fail "brimvale-sim refuses the late recording"
grep -qx "glow: NOT won, [0-9]* % lit" "$WORK/out" || fail "late recording: $(cat "$WORK/out")"
[ -s "$WORK/sheet.png" ] || fail "no sheet for the late recording"

# One step more: refused by both.
for keys in 'tick 2147483601\nclock 0\nrandom 0\n47 Up\n' 'tick 2147483647\n1\n'; do
    sheet "$keys" 1
    [ "$(sim_status)" -eq 2 ] || fail "brimvale-sim takes '$keys'"
    grep -qx "$WORK/content/levels/glow.keys: the tick count would pass what the level can count" \
        "$WORK/err" || fail "refused '$keys': $(cat "$WORK/err")"
    [ ! -e "$WORK/sheet.png" ] || fail "a sheet for '$keys'"
done
echo "contact sheet: ok"
