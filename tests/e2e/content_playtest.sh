#!/usr/bin/env bash
# The playtest report's rules hold for the shipped levels: no level is won by idling,
# random keys win at most one run in twenty from the third level on, every recorded
# solution wins within its time, the first three were recorded in the game, and the
# solver's puzzle rules (greedy play, ideas, room, margin, stock, idea, seen, order) hold.
set -uo pipefail
game=$1
root=$(cd "$2/.." && pwd)
exec "$root/scripts/playtest" "$game" "$root/content"
