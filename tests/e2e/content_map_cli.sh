#!/usr/bin/env bash
# brimvale-map: every shipped map checks clean; the exit status tells warnings from
# unreadable files; compile names the faulty source line.
set -uo pipefail
game=$1
map=$game/brimvale-map
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

for f in "$game"/lvls/*.tga; do
    out=$("$map" check "$f") || fail "$f: check exit $?: $out"
done

# A start hard against a wall: compiles, and the checker warns.
printf 'title: Stuck\ngoal: 50\nmap:\n####\n#@.#\n#..#\n####\n' >"$work/stuck.map"
"$map" compile "$work/stuck.map" "$work/stuck.tga" 2>"$work/err" || fail "compile stuck"
grep -q "cannot move" "$work/err" || fail "compile does not pass the warning on"
out=$("$map" check "$work/stuck.tga"); rc=$?
[ $rc -eq 1 ] || fail "warnings should exit 1, got $rc"
grep -q "warning: the player cannot move" <<<"$out" || fail "no stuck warning: $out"

# Not a picture at all, a truncated one, and a missing one.
printf 'hello' >"$work/junk.tga"
head -c 30 "$work/stuck.tga" >"$work/short.tga"
for f in junk short missing; do
    "$map" check "$work/$f.tga" >/dev/null; rc=$?
    [ $rc -eq 2 ] || fail "$f: unreadable should exit 2, got $rc"
done

# A broken source fails with its line and writes nothing.
printf 'title: Bad\ngoal: 50\nmap:\n####\n#@?#\n####\n####\n' >"$work/bad.map"
"$map" compile "$work/bad.map" "$work/bad.tga" 2>"$work/err" && fail "bad source compiled"
grep -q "line 5: unknown symbol '?'" "$work/err" || fail "message: $(cat "$work/err")"
[ ! -e "$work/bad.tga" ] || fail "bad source left a picture"

# Names that begin with a dash, after "--": a source, a picture and a list named so.
cp "$work/stuck.map" "$work/-rf.map"
cd "$work" || fail "cd $work"
"$map" compile -- -rf.map -rf.tga 2>/dev/null || fail "compile -- -rf.map: exit $?"
"$map" compile -- -rf.map -- 2>/dev/null || fail "compile into a file named --: exit $?"
cmp -s -- -rf.tga stuck.tga || fail "-rf.tga is not the stuck map's picture"
cmp -s -- -- stuck.tga || fail "the file named -- is not the stuck map's picture"
out=$("$map" check --backdrop -- -rf.tga); rc=$?
{ [ $rc -eq 1 ] && [ "$(head -n 1 <<<"$out")" = "-rf.tga" ]; } || fail "check -- -rf.tga: $rc: $out"
grep -q "warning: a backdrop needs no player start" <<<"$out" || fail "--backdrop before --: $out"
out=$("$map" check -- --backdrop); rc=$?
{ [ $rc -eq 2 ] && grep -q "^--backdrop: unreadable" <<<"$out"; } || fail "check -- --backdrop: $rc: $out"
"$map" levels -- -list.txt -rf.map || fail "levels -- -list.txt: exit $?"
[ "$(cat -- -list.txt)" = "$(printf -- '-rf\nStuck')" ] || fail "levels: $(cat -- -list.txt)"
echo "ok"
