#!/usr/bin/env bash
# brimvale-sim: its JSON, the stepping rule, input scripts, --until-goal and its errors.
source "$(dirname "$0")/lib/common.bash"
SIM=$GAME_DIR/brimvale-sim
ROOT=$WORK/root
mkdir -p "$ROOT/lvls"

# write_map NAME GOAL BOMBS LIGHTS ROW...: a map from cell rows, row y = 0 first, column
# x = 0 first: '.' floor, ' ' void, 'b' breakable, '#' stone, 'P' player, 'L' light,
# 'D' darkness. The settings go into the blue of the picture's top-left three pixels.
# The byte escapes are built into the format on purpose.
# shellcheck disable=SC2059
write_map() {
    local file=$ROOT/lvls/$1.tga goal=$2 bombs=$3 lights=$4
    shift 4
    local rows=("$@")
    local h=${#rows[@]} w=${#rows[0]} x y r g b ch
    {
        printf '\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00'
        printf "\\x$(printf %02x $((w & 255)))\\x$(printf %02x $((w >> 8)))"
        printf "\\x$(printf %02x $((h & 255)))\\x$(printf %02x $((h >> 8)))"
        printf '\x18\x00'
        # Stored bottom row first (cell row 0), each row left to right (x from high to low).
        for ((y = 0; y < h; y++)); do
            for ((x = w - 1; x >= 0; x--)); do
                ch=${rows[y]:x:1}
                case $ch in
                    ' ') r=0 g=0 ;;
                    b) r=180 g=0 ;;
                    '#') r=255 g=0 ;;
                    P) r=50 g=255 ;;
                    L) r=50 g=254 ;;
                    D) r=50 g=64 ;;
                    *) r=50 g=0 ;;
                esac
                b=0
                if [ $y -eq $((h - 1)) ]; then
                    [ $x -eq $((w - 1)) ] && b=$goal
                    [ $x -eq $((w - 2)) ] && b=$bombs
                    [ $x -eq $((w - 3)) ] && b=$lights
                fi
                printf "\\x$(printf %02x "$b")\\x$(printf %02x $g)\\x$(printf %02x $r)"
            done
        done
    } >"$file"
}

# field JSON KEY: the first value of "KEY" in the JSON text.
field() { grep -o "\"$2\": [^,}]*" <<<"$1" | head -n 1 | sed 's/^[^:]*: //'; }

# sim ARGS...: runs the simulator on the scratch root; stdout to $OUT, status to $STATUS.
sim() {
    STATUS=0
    OUT=$("$SIM" --root "$ROOT" "$@" 2>"$WORK/err") || STATUS=$?
    ERR=$(cat "$WORK/err")
}

expect_status() {
    [ "$STATUS" -eq "$1" ] || fail "$2: exit status $STATUS, not $1 (stderr: $ERR)"
}

# --- The whole JSON of a small map before any step, with the cells -------------------------
write_map small 40 3 2 "####" "#P.#" "#.b#" "# ##"
sim small --cells
expect_status 0 "small map"
expected='{"name": "small", "width": 4, "height": 4, "goalPercent": 40, "goalReached": false, "litShare": 0, "litPercent": 0, "steps": 0, "tickCount": 0, "clock": 0, "player": {"x": 1.5, "y": 1.5, "bombs": 3, "lights": 2, "bombCooldown": 0, "lightCooldown": 0}, "entities": {"total": 1, "lightSources": 1, "darknessSources": 0, "breakers": 0, "particles": 0}, "cells": {"kinds": ["####", "#..#", "#.b#", "# ##"], "brightness": [[0, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0]], "cornerLight": [[0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0], [0, 0, 0, 0, 0]]}}'
[ "$OUT" = "$expected" ] || fail "small map JSON differs:
$OUT
expected:
$expected"
[ -z "$ERR" ] || fail "small map wrote on stderr: $ERR"

# One lighting step per two entity steps: 3 steps light like 2, 4 steps light more.
sim small --steps 2
two=$(field "$OUT" litShare)
sim small --steps 3
three=$(field "$OUT" litShare)
[ "$(field "$OUT" tickCount)" = 3 ] || fail "tickCount after 3 steps"
[ "$(field "$OUT" clock)" = 0.03 ] || fail "clock after 3 steps is $(field "$OUT" clock)"
sim small --steps 4
four=$(field "$OUT" litShare)
[ "$two" = "$three" ] || fail "a third entity step changed the light ($two, $three)"
[ "$two" != "$four" ] || fail "the fourth step ran no lighting step"
awk -v s="$two" 'BEGIN { exit !(s > 0) }' || fail "no light after one lighting step"

# The cell arrays follow the light: the player's own cell is the brightest.
sim small --steps 40 --cells
percent=$(field "$OUT" litPercent)
share=$(field "$OUT" litShare)
awk -v s="$share" -v p="$percent" 'BEGIN { exit !(int(100 * s + 0.25) == p) }' ||
    fail "litPercent $percent does not match litShare $share"
grep -q '"brightness": \[\[0, 0, 0, 0\], \[0, [0-9.e-]*, [0-9.e-]*, 0\]' <<<"$OUT" ||
    fail "brightness rows look wrong: $OUT"

# --- An input script: walking, kicking, comments, blank lines, keys released at the end ------
write_map room 100 5 4 \
    "########" "#......#" "#......#" "#.P....#" "#......#" "#......#" "#......#" "########"
cat >"$WORK/walk.keys" <<'EOF'
# walk toward +x (the Left key), then kick while walking
20 Left

1 Left LeftCtrl   # the kick
0 Up
10
EOF
sim room --input "$WORK/walk.keys"
expect_status 0 "input script"
[ "$(field "$OUT" steps)" = 31 ] || fail "the script holds 31 steps, ran $(field "$OUT" steps)"
x=$(field "$OUT" x)
awk -v x="$x" 'BEGIN { exit !(x > 3.549 && x < 3.551) }' || fail "player x is $x, not 3.55"
[ "$(field "$OUT" bombs)" = 4 ] || fail "bombs after one kick: $(field "$OUT" bombs)"
[ "$(field "$OUT" bombCooldown)" = 90 ] || fail "cooldown $(field "$OUT" bombCooldown)"
[ "$(field "$OUT" breakers)" = 1 ] || fail "the bomb is not in flight"
# --steps cuts the script short, or runs on with no key held.
sim room --input "$WORK/walk.keys" --steps 10
x=$(field "$OUT" x)
awk -v x="$x" 'BEGIN { exit !(x > 2.999 && x < 3.001) }' || fail "after 10 steps x is $x"
sim room --input "$WORK/walk.keys" --steps 200
x=$(field "$OUT" x)
awk -v x="$x" 'BEGIN { exit !(x > 3.549 && x < 3.551) }' || fail "x moved on without keys: $x"
[ "$(field "$OUT" breakers)" = 0 ] || fail "the bomb never burst"

# The same run twice gives the same state: nothing depends on the machine.
first=$OUT
sim room --input "$WORK/walk.keys" --steps 200
[ "$OUT" = "$first" ] || fail "two runs differ"

# --- --until-goal ----------------------------------------------------------------------------
open16="................"
write_map goal 40 0 0 "$open16" "$open16" "$open16" "$open16" "$open16" "$open16" "$open16" \
    ".......P........" "$open16" "$open16" "$open16" "$open16" "$open16" "$open16" "$open16" \
    "$open16"
sim goal --steps 5000 --until-goal
expect_status 0 "until goal"
steps=$(field "$OUT" steps)
[ "$(field "$OUT" goalReached)" = true ] || fail "--until-goal ended without the goal"
{ [ "$steps" -lt 5000 ] && [ $((steps % 2)) -eq 0 ]; } || fail "--until-goal stopped at $steps"
sim goal --steps $((steps - 2)) --until-goal
[ "$(field "$OUT" goalReached)" = false ] || fail "the goal was reached before step $steps"
[ "$(field "$OUT" steps)" = $((steps - 2)) ] || fail "--until-goal ran past --steps"

# The cheat chord: goal at once, 99 bombs.
printf '2 F3 F10\n' >"$WORK/cheat.keys"
sim room --input "$WORK/cheat.keys" --until-goal
{ [ "$(field "$OUT" goalReached)" = true ] && [ "$(field "$OUT" bombs)" = 99 ] &&
    [ "$(field "$OUT" steps)" = 2 ]; } || fail "cheat chord: $OUT"

# A recording goes on from where its level began in the game's run: its tick count and clock,
# the clock moving by the game's single-precision step. Lighting steps run where it says.
printf 'tick 100\nclock 0\nrandom 5\n4 Left\nlighting 0 1 3\n' >"$WORK/rec.keys"
sim room --input "$WORK/rec.keys"
{ [ "$(field "$OUT" tickCount)" = 104 ] && [ "$(field "$OUT" steps)" = 4 ] &&
    [ "$(field "$OUT" clock)" = 0.0399999991 ]; } || fail "recording: $OUT"
printf 'tick 2147483647\n1 Left\n' >"$WORK/late.keys"
sim room --input "$WORK/late.keys"
expect_status 2 "a recording's tick count past the counter"
grep -qF "the tick count would pass" <<<"$ERR" || fail "late recording: $ERR"

# --- Errors ----------------------------------------------------------------------------------
check_input_error() {
    local what=$1 line=$2
    printf '%b' "$3" >"$WORK/bad.keys"
    sim room --input "$WORK/bad.keys"
    expect_status 2 "$what"
    [ -z "$OUT" ] || fail "$what printed on stdout: $OUT"
    grep -qF "$WORK/bad.keys:$line:" <<<"$ERR" || fail "$what: stderr does not name line $line: $ERR"
}
check_input_error "unknown key" 2 '10 Left\n5 Space\n'
check_input_error "lower-case key" 1 '3 left\n'
check_input_error "no count" 3 '# keys\n\nLeft 5\n'
check_input_error "negative count" 1 '-4 Up\n'
check_input_error "count with letters" 1 '4x Up\n'
check_input_error "lighting step with a bad key" 2 '4 Up\nlighting 2=Up+Jump\n'
check_input_error "lighting step past the entity steps" 3 'tick 5\n4 Up\nlighting 2x2 1\n'

sim missing --steps 10
expect_status 1 "missing map"
[ -z "$OUT" ] || fail "missing map printed on stdout: $OUT"
grep -qF 'Could not load map "lvls/missing.tga"' <<<"$ERR" || fail "missing map: $ERR"

printf 'not a picture' >"$ROOT/lvls/junk.tga"
sim junk
expect_status 1 "unreadable map"

# The most steps the tick counter can hold are taken (the goal ends this run at once); one
# more is refused.
sim room --input "$WORK/cheat.keys" --steps 2147483647 --until-goal
[ "$(field "$OUT" steps)" = 2 ] || fail "--steps 2147483647: $OUT"
for args in "" "room --steps" "room --steps many" "room --steps 2147483648" "room --bogus" \
    "room other" "room -- other" "-- room room" "--"; do
    # shellcheck disable=SC2086
    sim $args
    expect_status 2 "arguments '$args'"
    [ -z "$OUT" ] || fail "arguments '$args' printed on stdout"
done

# --- Names after "--", and an output that cannot be written ------------------------------
cp "$ROOT/lvls/room.tga" "$ROOT/lvls/-rf.tga"
for args in "-- -rf" "--steps 3 -- -rf" "--steps 3 --cells -- -rf"; do
    # shellcheck disable=SC2086
    sim $args
    expect_status 0 "arguments '$args'"
    [ "$(field "$OUT" name)" = '"-rf"' ] || fail "arguments '$args': $OUT"
done
sim -rf
expect_status 2 "-rf without --"
grep -qF "unknown option -rf" <<<"$ERR" || fail "-rf without --: $ERR"
sim -- --steps
expect_status 1 "a name --steps after --"
grep -qF 'Could not load map "lvls/--steps.tga"' <<<"$ERR" || fail "--steps after --: $ERR"
# A full disk: the JSON is lost, and the status and standard error say so.
for args in "room --steps 3" "room --steps 3 --cells --check-invariants"; do
    STATUS=0
    # shellcheck disable=SC2086
    "$SIM" --root "$ROOT" $args >/dev/full 2>"$WORK/err" || STATUS=$?
    ERR=$(cat "$WORK/err")
    expect_status 4 "output to /dev/full ($args)"
    grep -qx "brimvale-sim: cannot write the output: No space left on device" <<<"$ERR" ||
        fail "output to /dev/full: $ERR"
done

# --- The shipped title map, from the game directory --------------------------------------
OUT=$(cd "$GAME_DIR" && ./brimvale-sim title --steps 200)
{ [ "$(field "$OUT" name)" = '"title"' ] && [ "$(field "$OUT" steps)" = 200 ] &&
    [ "$(field "$OUT" tickCount)" = 200 ]; } || fail "title run: $OUT"
echo "sim: ok"
