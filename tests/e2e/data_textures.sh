#!/usr/bin/env bash
# Every texture removed, replaced by garbage or cut short: the game still plays its round,
# and only the flare and the help picture are reported, once each.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/data_cases.bash"
start_xvfb 1024x768x24
for how in removed garbage truncated; do
    for tile in boards stone breakable grad; do
        data_case "gfx/$tile.tga" "$how" ""
    done
    data_case gfx/flare.tga "$how" "could not load flare"
    data_case gfx/help.tga "$how" "could not load help screen"
done
echo "data textures: ok"
