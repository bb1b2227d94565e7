#!/usr/bin/env bash
# The map tool and the simulator given what never ends (devices, a named pipe with no
# writer) or an output that would destroy an input: the usual errors, within a time limit
# that shows a hang, and every good file left as it was.
set -uo pipefail
game=$1
tests=$2
map=$game/brimvale-map
sim=$game/brimvale-sim
content=$(cd "$tests/../content/levels" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkfifo "$work/pipe"

# run WANT_STATUS COMMAND...: at most 60 s (a hang is a failure), then the status wanted.
run() {
    local want=$1 status=0
    shift
    timeout 60 "$@" >"$work/out" 2>"$work/err" || status=$?
    [ $status -ne 124 ] || fail "$*: still running after 60 s"
    [ $status -eq "$want" ] || fail "$*: status $status, not $want: $(head -c 300 "$work/err")"
}

for input in /dev/zero /dev/urandom "$work/pipe"; do
    run 1 "$map" compile "$input" "$work/o.tga"
    grep -qx "cannot read $input" "$work/err" || fail "compile $input: $(cat "$work/err")"
    [ ! -e "$work/o.tga" ] || fail "compile $input wrote a picture"
    run 1 "$map" levels "$work/o.txt" "$content/glow.map" "$input"
    grep -qx "cannot read $input" "$work/err" || fail "levels $input: $(cat "$work/err")"
    run 2 "$map" check "$input"
    grep -q "unreadable" "$work/out" || fail "check $input: $(cat "$work/out")"
    run 2 "$sim" --input "$input" glow --root "$game"
    grep -q "cannot read the input file" "$work/err" || fail "sim --input $input: $(cat "$work/err")"
    mkdir -p "$work/root/lvls"
    ln -sfn "$input" "$work/root/lvls/dev.tga"
    run 1 "$sim" --root "$work/root" dev
    grep -q 'Could not load map "lvls/dev.tga"' "$work/err" || fail "sim on $input: $(cat "$work/err")"
done
echo "  devices and pipes: ok"

# An output that is an input is refused and the input kept: by the same name, by another
# name for the same file, and among the sources of a level list.
cp "$content/glow.map" "$work/glow.map"
ln "$work/glow.map" "$work/hard.map"
ln -s glow.map "$work/soft.map"
for out in glow.map hard.map soft.map ./glow.map; do
    run 1 "$map" compile "$work/glow.map" "$work/$out"
    grep -q "cannot write .*: it is the input" "$work/err" || fail "compile over $out: $(cat "$work/err")"
    cmp -s "$content/glow.map" "$work/glow.map" || fail "compile over $out changed the source"
    run 1 "$map" levels "$work/$out" "$content/brimvale.map" "$work/glow.map"
    cmp -s "$content/glow.map" "$work/glow.map" || fail "levels over $out changed the source"
done
echo "  output over an input: ok"

# A write that fails part way (here the file size limit of 4 KiB; a full disk alike) leaves
# the old picture whole and no temporary file beside it. The level written is the largest
# there is, 64 x 64 cells, so its picture is well past the limit.
{
    printf 'title: Wide\ngoal: 50\nmap:\n'
    awk 'BEGIN {
        for (y = 0; y < 64; y++) {
            row = ""
            for (x = 0; x < 64; x++) {
                row = row (x == 0 || y == 0 || x == 63 || y == 63 ? "#" : x == 32 && y == 32 ? "@" : ".")
            }
            print row
        }
    }'
} >"$work/wide.map"
run 0 "$map" compile "$content/glow.map" "$work/good.tga"
cp "$work/good.tga" "$work/expected.tga"
(trap '' XFSZ; ulimit -f 4; exec "$map" compile "$work/wide.map" "$work/good.tga") \
    2>"$work/err" && fail "a write past the size limit succeeded"
grep -qx "cannot write $work/good.tga" "$work/err" || fail "size limit: $(cat "$work/err")"
cmp -s "$work/expected.tga" "$work/good.tga" || fail "the failed write changed the old picture"
leftovers=$(find "$work" -name 'good.tga?*')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
# The complete write replaces it.
run 0 "$map" compile "$work/wide.map" "$work/good.tga"
[ "$(stat -c %s "$work/good.tga")" -gt 4096 ] || fail "the wide level's picture fits in 4 KiB"
run 0 "$map" check "$work/good.tga"
echo "  interrupted write: ok"

# With the standard streams closed, the warnings do not end up inside the output.
printf 'title: Stuck\ngoal: 50\nmap:\n####\n#@.#\n#..#\n####\n' >"$work/stuck.map"
"$map" compile "$work/stuck.map" "$work/open.tga" 2>/dev/null || fail "compile stuck"
(exec "$map" compile "$work/stuck.map" "$work/closed.tga" <&- >&- 2>&-) ||
    fail "compile with closed streams failed"
cmp -s "$work/open.tga" "$work/closed.tga" || fail "closed streams changed the picture"
echo "  closed streams: ok"
# The largest map the game accepts, open floor with the player in the middle: the checker
# searches every place the figure can stand within seconds and, where no sanitizer reserves
# its shadow memory, within 1 GB.
LC_ALL=C awk 'BEGIN {
    printf "%c%c%c%c%c%c%c%c%c%c%c%c", 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0
    printf "%c%c%c%c%c%c", 0, 16, 0, 16, 24, 0
    for (row = 0; row < 4096; row++) {
        if (row != 2048) { for (i = 0; i < 32; i++) printf "%c%c%c%c", 255, 100, 0, 50; continue }
        for (i = 0; i < 16; i++) printf "%c%c%c%c", 255, 100, 0, 50
        printf "%c%c%c%c", 0, 100, 255, 50
        for (i = 0; i < 15; i++) printf "%c%c%c%c", 255, 100, 0, 50
        printf "%c%c%c%c", 254, 100, 0, 50
    }
}' </dev/null >"$work/open.tga"
# (Not `ldd | grep -q`: grep leaving early can end ldd by SIGPIPE, and pipefail counts that.)
limit=1048576
case $(ldd "$map") in *libasan*) limit=unlimited ;; esac
(ulimit -v $limit; exec timeout 60 "$map" check "$work/open.tga") >"$work/out" 2>&1 ||
    fail "check of the 4096 x 4096 open map: status $?: $(head -c 300 "$work/out")"
if ! grep -q "16777216 floor" "$work/out" || ! grep -q "no warnings" "$work/out"; then
    fail "check of the open map: $(cat "$work/out")"
fi
echo "  largest open map: ok"
echo "tools hostile: ok"
