#!/usr/bin/env bash
# The level list, the title map and a level map removed, replaced by garbage or cut short:
# the game still plays its round and reports exactly the maps it could not load.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/data_cases.bash"
start_xvfb 1024x768x24

first=$(level_names "$GAME_DIR/lvls/levels.txt" | head -n 1)
missing_map() { printf 'Could not load map "lvls/%s.tga"' "$1"; }

# The list: without it there is nothing to play, so "Play" keeps the title screen up.
data_case --list-empty lvls/levels.txt removed ""
# Cut short, it still names the first levels.
data_case lvls/levels.txt truncated ""

# Lines of noise: names of maps that do not exist, each reported when it is reached.
garbage_lines 6 40 7 >"$WORK/noise.txt"
noise_list() { cp "$WORK/noise.txt" "$1/lvls/levels.txt"; }
mapfile -t names < <(level_names "$WORK/noise.txt")
[ ${#names[@]} -ge 2 ] || fail "the noise list holds ${#names[@]} names; it needs two"
data_case --setup noise_list --label "noise names" --levels "no no" lvls/levels.txt kept \
    "$(missing_map "${names[0]}")$(missing_map "${names[1]}")"

# Real names with titles of noise: the HUD draws them.
noise_titles() {
    local list=$1/lvls/levels.txt name
    level_names "$list" >"$1/names"
    while IFS= read -r name; do
        printf '%s\n' "$name"
        garbage_lines 1 60 "${#name}"
    done <"$1/names" >"$list"
}
data_case --setup noise_titles --label "noise titles" lvls/levels.txt kept ""

for how in removed garbage truncated; do
    # Reported at start-up and again on the way back from the pause menu.
    data_case lvls/title.tga "$how" "$(missing_map title)$(missing_map title)"
    data_case --levels "no yes" "lvls/$first.tga" "$how" "$(missing_map "$first")"
done
echo "data levels: ok"
