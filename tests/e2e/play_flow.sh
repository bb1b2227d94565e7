#!/usr/bin/env bash
# The real binary on maps of our own: title screen, Enter into level 1 with its HUD, the
# pause menu when the focus goes, Escape to the pause menu, "Quit" back to the title, Escape
# out with status 0; then window sizes.
source "$(dirname "$0")/lib/common.bash"

# write_map FILE GOAL BOMBS LIGHTS ROW...: a 24-bit TGA map from text rows, top row first.
# '#' stone, '.' floor, '@' player start, '*' light. The settings go in the top-left pixels.
# The byte escapes are built into the format on purpose.
# shellcheck disable=SC2059
write_map() {
    local file=$1 goal=$2 bombs=$3 lights=$4
    shift 4
    local rows=("$@")
    local h=${#rows[@]} w=${#1}
    {
        printf '\0\0\2\0\0\0\0\0\0\0\0\0'
        printf "\\$(printf %03o $((w & 255)))\\$(printf %03o $((w >> 8)))"
        printf "\\$(printf %03o $((h & 255)))\\$(printf %03o $((h >> 8)))"
        printf '\030\0'
        local r c ch red green blue
        for ((r = h - 1; r >= 0; r--)); do
            for ((c = 0; c < w; c++)); do
                ch=${rows[r]:c:1}
                red=50 green=0 blue=0
                case $ch in
                    '#') red=255 ;;
                    '@') green=255 ;;
                    '*') green=254 ;;
                esac
                if [ "$r" -eq 0 ]; then
                    case $c in 0) blue=$goal ;; 1) blue=$bombs ;; 2) blue=$lights ;; esac
                fi
                printf "\\$(printf %03o "$blue")\\$(printf %03o "$green")\\$(printf %03o "$red")"
            done
        done
    } >"$file"
}

game=$WORK/game
mkdir -p "$game/lvls" "$game/gfx" "$game/sfx"
cp "$GAME_DIR/gfx/Arialbd.ttf" "$game/gfx/"
printf 'one\nFirst steps\ntwo\nSecond\n' >"$game/lvls/levels.txt"
write_map "$game/lvls/title.tga" 0 0 0 \
    '########' '#......#' '#.*....#' '#......#' '#......#' '#....*.#' '#......#' '########'
# The player's room is less than half the floor; the sealed room beside it stays dark, so
# the lit bar keeps a red part up to the goal.
write_map "$game/lvls/one.tga" 90 10 5 \
    '################' '#......##......#' '#......##......#' '#......##......#' \
    '#...@..##......#' '#......##......#' '#......##......#' '################'
cp "$game/lvls/one.tga" "$game/lvls/two.tga"

# pixel IMAGE X Y: "r g b" at flat-view (x, y) of an 800 x 600 capture (y up).
pixel() {
    convert "$1" -format "%[fx:int(255*u.p{$2,$((599 - $3))}.r)] %[fx:int(255*u.p{$2,$((599 - $3))}.g)] %[fx:int(255*u.p{$2,$((599 - $3))}.b)]" info:
}
# cyan_pixels IMAGE: highlighted menu ink (light cyan) in the middle of the view. In the
# txt: lines "x,y: (r,g,b) ...", fields 3 to 5 are red, green and blue.
cyan_pixels() {
    convert "$1" -crop 240x120+280+260 +repage txt:- |
        awk -F'[(,)]' 'NR > 1 && $5 > 150 && $4 > 150 && $3 < $4 - 50 { n++ } END { print n + 0 }'
}
is_colour() {  # is_colour "r g b" R G B: within 12 of each
    local r g b
    read -r r g b <<<"$1"
    [ $((r > $2 ? r - $2 : $2 - r)) -le 12 ] && [ $((g > $3 ? g - $3 : $3 - g)) -le 12 ] &&
        [ $((b > $4 ? b - $4 : $4 - b)) -le 12 ]
}
hud_shown() {  # the bombs bar ready (green) and the lit bar short of its goal (red)
    is_colour "$(pixel "$1" 96 36)" 0 230 0 && is_colour "$(pixel "$1" 700 12)" 230 0 0
}
menu_shown() { [ "$(cyan_pixels "$1")" -gt 20 ]; }

# screen_shows WHAT TEST...: captures the window until TEST holds for the capture.
shot=0
screen_shows() {
    local what=$1
    shift
    local deadline=$((SECONDS + 60))
    while :; do
        shot=$((shot + 1))
        last="$WORK/shot$shot.png"
        capture "$last" "$wid"
        if "$@" "$last"; then return 0; fi
        kill -0 "$GAME_PID" 2>/dev/null || fail "game exited while waiting for $what"
        [ $SECONDS -lt $deadline ] || { cp "$last" "${TMPDIR:-/tmp}/e2e-play_flow-failed.png"; fail "timed out waiting for $what"; }
        sleep 0.2
    done
}
title_screen() { menu_shown "$1" && ! hud_shown "$1"; }
playing() { hud_shown "$1" && ! menu_shown "$1"; }
paused() { hud_shown "$1" && menu_shown "$1"; }

start_xvfb 1280x1024x24
start_game --in "$game" -window
wid=$(game_window)
screen_shows "the title screen" title_screen

# The focus going elsewhere: the title stays as it is; during play the pause menu opens,
# the focus coming back changes nothing, and P resumes.
root_window=$(xwininfo -root | awk '/Window id:/ {print $4}')
xdotool windowfocus "$root_window"
screen_shows "the title screen without the focus" title_screen
choose "$wid" main Play
screen_shows "level 1 with its HUD" playing
xdotool windowfocus "$root_window"
screen_shows "the pause menu once the focus went" paused
send_keys "$wid" p
screen_shows "level 1 again after P" playing

send_keys "$wid" Escape
screen_shows "the pause menu over the level" paused

choose "$wid" pause Quit
screen_shows "the title screen after Quit" title_screen

start=$(date +%s%N)
send_keys "$wid" Escape
game_status 30 >"$WORK/status"
status=$(cat "$WORK/status")
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
[ "$status" -eq 0 ] || fail "exit status $status after Escape on the title screen"
[ "$elapsed_ms" -le 10000 ] || fail "the game took ${elapsed_ms} ms to end after Escape"
grep -q "Could not load map" "$WORK/stdout" && fail "a map did not load: $(cat "$WORK/stdout")"

# Window sizes asked for on the command line.
for sizes in "-640 640x480" "-1024 1024x768"; do
    read -r switch expected <<<"$sizes"
    start_game --in "$game" -window "$switch"
    wid=$(game_window)
    geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
    [ "$geometry" = "$expected" ] || fail "-window $switch gave $geometry, not $expected"
    send_keys "$wid" Escape
    game_status 30 >"$WORK/status"
    status=$(cat "$WORK/status")
    [ "$status" -eq 0 ] || fail "exit status $status after Escape ($switch)"
done
echo "play_flow: ok (ended ${elapsed_ms} ms after Escape)"
