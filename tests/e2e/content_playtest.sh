#!/usr/bin/env bash
# The playtest report's rules hold for the shipped levels: no level is won by idling,
# random keys win at most one run in twenty from the third level on, and every recorded
# solution wins within its time.
set -uo pipefail
game=$1
root=$(cd "$2/.." && pwd)
exec "$root/scripts/playtest" "$game" "$root/content"
