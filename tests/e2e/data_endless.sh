#!/usr/bin/env bash
# Data files replaced by what never ends: /dev/zero, /dev/urandom, or a named pipe with no
# writer. Each reads as a missing file: the same messages, the same round played, and never
# a hang (every screen of the round must come within the round's time limits).
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/data_cases.bash"
start_xvfb 1024x768x24

first=$(level_names "$GAME_DIR/lvls/levels.txt" | head -n 1)
missing_map() { printf 'Could not load map "lvls/%s.tga"' "$1"; }

for how in zero urandom fifo; do
    # Every texture and sound, and the first level's map: what the game draws and plays
    # goes on without them.
    break_all() {
        local f
        for f in "$1"/gfx/*.tga "$1"/sfx/*.wav; do
            break_file "$f" "$how"
        done
    }
    data_case --setup break_all --levels "no yes" --label "$how, with every texture and sound" \
        "lvls/$first.tga" "$how" \
        "could not load flarecould not load help screen$(missing_map "$first")"

    # The level list, the font and the title map: a title screen without text or backdrop.
    break_start() {
        break_file "$1/gfx/Arialbd.ttf" "$how"
        break_file "$1/lvls/title.tga" "$how"
    }
    data_case --setup break_start --list-empty --font no \
        --label "$how, with the font and the title map" lvls/levels.txt "$how" "$(missing_map title)"
done
echo "data endless: ok"
