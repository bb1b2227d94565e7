#!/usr/bin/env bash
# brimvale-sim's soak options: pseudo-random held keys from a seed, invariant checks after
# every step and the largest entity count, on a shipped level.
source "$(dirname "$0")/lib/common.bash"
SIM=$GAME_DIR/brimvale-sim
LEVEL=$(head -n 1 "$GAME_DIR/lvls/levels.txt" | tr -d '\r')

field() { grep -o "\"$2\": [^,}]*" <<<"$1" | head -n 1 | sed 's/^[^:]*: //'; }
run() { "$SIM" --root "$GAME_DIR" "$LEVEL" "$@" 2>"$WORK/err"; }

start=$(run --steps 0)
a=$(run --steps 3000 --random-keys 7 --check-invariants) || fail "seed 7: status $? ($(cat "$WORK/err"))"
b=$(run --steps 3000 --random-keys 7 --check-invariants) || fail "seed 7 again: status $?"
c=$(run --steps 3000 --random-keys 8 --check-invariants) || fail "seed 8: status $?"
[ "$a" = "$b" ] || fail "the same seed gave two different runs"
[ "$a" != "$c" ] || fail "seeds 7 and 8 gave the same run"

# The keys are really held: the player walked, and bombs or lights were used.
[ "$(field "$a" x),$(field "$a" y)" != "$(field "$start" x),$(field "$start" y)" ] ||
    fail "the player never moved"
most=$(field "$a" maxEntities)
total=$(grep -o '"total": [0-9]*' <<<"$a" | grep -o '[0-9]*$')
{ [ -n "$most" ] && [ "$most" -ge "$total" ] && [ "$most" -gt 1 ]; } ||
    fail "maxEntities '$most' with $total entities at the end"
grep -q maxEntities <<<"$start" && fail "maxEntities printed without --check-invariants"

# The skip-level chord gives 99 bombs while held: random keys reach it, --no-chord never.
chorded=0
for seed in 1 2 3 4 5; do
    with=$(run --steps 6000 --random-keys $seed) || fail "seed $seed: status $?"
    without=$(run --steps 6000 --random-keys $seed --no-chord) || fail "seed $seed: status $?"
    [ "$(field "$with" bombs)" -gt "$(field "$start" bombs)" ] && chorded=$((chorded + 1))
    [ "$(field "$without" bombs)" -le "$(field "$start" bombs)" ] ||
        fail "seed $seed with --no-chord ends with $(field "$without" bombs) bombs"
done
[ "$chorded" -gt 0 ] || fail "no seed of five ever held the chord"

# --peak: the highest lit share of the run, never below the last one.
p=$(run --steps 3000 --random-keys 7 --peak) || fail "--peak: status $?"
[ "$(field "$p" peakLitPercent)" -ge "$(field "$p" litPercent)" ] ||
    fail "peak $(field "$p" peakLitPercent) % below the last $(field "$p" litPercent) %"
awk -v a="$(field "$p" peakLitShare)" -v b="$(field "$p" litShare)" 'BEGIN { exit !(a >= b) }' ||
    fail "peakLitShare below litShare"
grep -q peakLit <<<"$a" && fail "peakLitShare printed without --peak"

# Wrong uses are command-line errors.
for args in "--random-keys" "--random-keys seven" "--random-keys 1 --input /dev/null" \
    "--no-chord"; do
    status=0
    # shellcheck disable=SC2086
    run --steps 10 $args >/dev/null || status=$?
    [ "$status" -eq 2 ] || fail "'$args': status $status, not 2"
done
echo "sim random keys: ok"
