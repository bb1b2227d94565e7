#!/usr/bin/env bash
# The font and every sound removed, replaced by garbage or cut short: the game still plays
# its round, without text or silently, and prints nothing.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/data_cases.bash"
start_xvfb 1024x768x24

for how in removed garbage truncated; do
    data_case --font no gfx/Arialbd.ttf "$how" ""
    for sound in win shoe pop suck expl; do
        data_case --setup sound_levels "sfx/$sound.wav" "$how" ""
    done
done
echo "data font and sounds: ok"
