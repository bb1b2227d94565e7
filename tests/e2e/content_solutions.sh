#!/usr/bin/env bash
# Every level in the shipped list has a title; its recorded solution wins it in the
# simulator, and a minute of game time without input does not.
set -uo pipefail
game=$1
content=$(cd "$2/../content" && pwd)
sim=$game/brimvale-sim
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$sim" ] || fail "no simulator at $sim"

mapfile -t lines <"$game/lvls/levels.txt"
[ ${#lines[@]} -ge 2 ] || fail "empty level list"
count=0
for ((i = 0; i < ${#lines[@]}; i += 2)); do
    name=${lines[i]}
    title=${lines[i + 1]:-}
    [ -n "$title" ] || fail "$name has no title"
    keys=$content/levels/$name.keys
    [ -f "$keys" ] || fail "$name has no recorded solution"

    out=$("$sim" --root "$game" "$name" --input "$keys" --until-goal) || fail "$name: sim exit $?"
    grep -q '"goalReached": true' <<<"$out" || fail "$name: the solution does not win: $out"

    out=$("$sim" --root "$game" "$name" --steps 6000) || fail "$name: idle sim exit $?"
    grep -q '"goalReached": false' <<<"$out" || fail "$name: idling for 60 s wins: $out"
    count=$((count + 1))
done
echo "ok: $count levels"
