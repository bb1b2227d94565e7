#!/usr/bin/env bash
# The font and every sound removed, replaced by garbage or cut short: the game still plays
# its round, without text or silently, and prints nothing.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/data_cases.bash"
start_xvfb 1024x768x24

# Every sound file the build made from the table of sounds.
sounds=()
for wav in "$GAME_DIR"/sfx/*.wav; do
    [ -e "$wav" ] || fail "no sound files in $GAME_DIR/sfx"
    sounds+=("sfx/${wav##*/}")
done

for how in removed garbage truncated; do
    data_case --font no gfx/Arialbd.ttf "$how" ""
    for sound in "${sounds[@]}"; do
        data_case --setup sound_levels "$sound" "$how" ""
    done
done
echo "data font and sounds: ok"
