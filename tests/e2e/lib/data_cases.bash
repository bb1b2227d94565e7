# Missing and broken data files: the real game in a copy of the game directory with one
# data file removed, replaced by garbage or cut short, played through one fixed round:
#
#   title screen -> Help and back -> Play: level 1 with keys held (walking, bombs, lights,
#   the skip-level chord) -> Enter: level 2, keys held again -> Escape: pause menu ->
#   Quit: title screen -> Escape: the game ends with status 0
#
# and standard output must hold exactly the game's own messages for that file. Source after
# common.bash; start_xvfb once, then call data_case for each case.

# Sound is on (SDL's dummy output), so the sound bank really loads the sound files.
export SDL_AUDIODRIVER=dummy

# garbage FILE SIZE SEED: SIZE bytes of noise, never a zero byte, the same for the same seed.
garbage() {
    awk -v n="$2" -v seed="$3" 'BEGIN { srand(seed); for (i = 0; i < n; i++) printf "%c", 1 + int(rand() * 255) }' \
        </dev/null >"$1"
}

# garbage_lines LINES LENGTH SEED: lines of noise (no zero bytes, no line feeds inside).
garbage_lines() {
    awk -v lines="$1" -v n="$2" -v seed="$3" 'BEGIN {
        srand(seed)
        for (l = 0; l < lines; l++) {
            for (i = 0; i < n; i++) { c = 1 + int(rand() * 254); if (c >= 10) c++; printf "%c", c }
            printf "\n"
        }
    }' </dev/null
}

# level_names FILE: the names of a level list by the game's rule: a non-empty line is a
# name, the line after it its title; a carriage return before the line feed is dropped.
level_names() {
    LC_ALL=C awk '{ sub(/\r$/, "") } want_title { want_title = 0; next } $0 != "" { print; want_title = 1 }' "$1"
}

# write_map FILE GOAL BOMBS LIGHTS ROW...: a 24-bit TGA map from text rows as seen, top
# row first: '#' stone, '.' floor, '@' player start, '*' light, 'D' darkness. The settings
# go into the blue of the top row's first three pixels. Sides must be powers of two.
# The byte escapes are built into the format on purpose.
# shellcheck disable=SC2059
write_map() {
    local file=$1 goal=$2 bombs=$3 lights=$4
    shift 4
    local rows=("$@") h=$# w=${#1} r c ch red green blue
    {
        printf '\0\0\2\0\0\0\0\0\0\0\0\0'
        printf "\\$(printf %03o $((w & 255)))\\$(printf %03o $((w >> 8)))"
        printf "\\$(printf %03o $((h & 255)))\\$(printf %03o $((h >> 8)))"
        printf '\030\0'
        for ((r = h - 1; r >= 0; r--)); do
            for ((c = 0; c < w; c++)); do
                ch=${rows[r]:c:1} red=50 green=0 blue=0
                case $ch in
                    '#') red=255 ;;
                    '@') green=255 ;;
                    '*') green=254 ;;
                    D) green=64 ;;
                esac
                if [ "$r" -eq 0 ]; then
                    case $c in 0) blue=$goal ;; 1) blue=$bombs ;; 2) blue=$lights ;; esac
                fi
                printf "\\$(printf %03o "$blue")\\$(printf %03o "$green")\\$(printf %03o "$red")"
            done
        done
    } >"$file"
}

# sound_levels DIR: two levels on which the round plays every sound in its first hold:
# the goal is reached at once (win), the player kicks a bomb that bursts on the wall (shoe,
# expl), sets down a light (pop) and walks down and right into the corner, where it stays
# beside a darkness source for as long as the source lasts (suck: the sound comes on every
# 40th step, so the player must stay in reach for longer than that, whatever the phase).
sound_levels() {
    HOLD=3
    printf 'sounds\nEvery sound\nsounds\nEvery sound again\n' >"$1/lvls/levels.txt"
    write_map "$1/lvls/sounds.tga" 0 5 5 \
        '################' '#..............#' '#......D.......#' '#.....D@D......#' \
        '#......D.......#' '#..............#' '#.............D#' '################'
}

# break_file FILE HOW: removed, garbage (noise of about the same size), truncated (the
# first half of the file), kept (left as a --setup function made it), or replaced by what
# never ends: zero and urandom (links to those devices), fifo (a named pipe nobody writes).
break_file() {
    local file=$1 how=$2 size
    size=$(stat -c %s "$file")
    case $how in
        removed) rm -f "$file" ;;
        zero | urandom) ln -sf "/dev/$how" "$file" ;;
        fifo) rm -f "$file" && mkfifo "$file" ;;
        garbage) garbage "$file" $((size < 64 ? 64 : size)) "$(cksum <<<"$file" | cut -d' ' -f1)" ;;
        truncated) head -c $((size / 2)) "$file" >"$file.half" && mv "$file.half" "$file" ;;
        kept) ;;
        *) fail "unknown way to break a file: $how" ;;
    esac
}

# rgb IMAGE X Y W H: the red, green and blue of every pixel of a block of an 800 x 600
# capture, one pixel a line; (X, Y) is the block's bottom-left corner in the flat view (y up).
rgb() {
    convert "$1" -crop "$4x$5+$2+$((600 - $3 - $5))" +repage -depth 8 rgb:- |
        od -An -v -tu1 | tr -s ' \n' '\n' | grep . | paste - - -
}
# A bar segment: clearly red or clearly green (the gradient texture only darkens them).
bar_colour() {
    local r g b
    read -r r g b <<<"$(rgb "$1" "$2" "$3" 1 1)"
    [ "$b" -lt 90 ] || return 1
    { [ "$r" -gt 100 ] && [ "$g" -lt 90 ]; } || { [ "$g" -gt 100 ] && [ "$r" -lt 90 ]; }
}
# The HUD: the lights and bombs bars, beside their texts.
hud_shown() { bar_colour "$1" 94 46 && bar_colour "$1" 94 70; }
# The lights bar as a level starts: green with lights to set down, red without.
lights_bar() {
    local r g b
    read -r r g b <<<"$(rgb "$1" 94 70 1 1)"
    if [ "$2" = green ]; then [ "$g" -gt "$r" ]; else [ "$r" -gt "$g" ]; fi
}
# start_lights DIR NAME: the colour of the lights bar when level NAME starts.
start_lights() {
    local lights
    lights=$("$GAME_DIR/brimvale-sim" --root "$1" "$2" --steps 0 2>/dev/null |
        grep -o '"lights": [0-9]*' | grep -o '[0-9]*$')
    if [ "${lights:-0}" -gt 0 ]; then echo green; else echo red; fi
}
# A highlighted menu item (light cyan ink) in the middle of the view.
menu_shown() {
    [ "$(rgb "$1" 280 240 240 120 | awk '$3 > 150 && $2 > 150 && $1 < $2 - 50 { n++ } END { print n + 0 }')" -gt 20 ]
}

# screen_shows WHAT TEST...: captures the window until TEST holds for the capture.
screen_shows() {
    local what=$1
    shift
    local deadline=$((SECONDS + 60)) shot
    while :; do
        shot="$WORK/shot.ppm"
        timeout 20 import -window "$WID" "ppm:$shot" || true
        if "$@" "$shot"; then return 0; fi
        kill -0 "$GAME_PID" 2>/dev/null || fail "$CASE: the game exited while waiting for $what"
        if [ $SECONDS -ge $deadline ]; then
            convert "$shot" "${TMPDIR:-/tmp}/e2e-data-$CASE_FILE_NAME.png"
            fail "$CASE: timed out waiting for $what"
        fi
        sleep 0.2
    done
}

# hold SECONDS KEY...: holds the keys down together for a while. With HOLD_UNTIL naming a
# function, the keys stay down until it succeeds instead (60 s at most), so a slow machine
# gets as many game steps as it needs.
hold() {
    local seconds=$1
    shift
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
    xdotool keydown "$@"
    if [ -n "${HOLD_UNTIL:-}" ]; then
        local deadline=$((SECONDS + 60))
        until "$HOLD_UNTIL" || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
    else
        sleep "$seconds"
    fi
    xdotool keyup "$@"
}

# The screens, given what the case leaves working. FONT: the menus' text can be seen.
# FIRST, SECOND: whether the first two levels load; LIGHTS1, LIGHTS2: their lights bars.
title_screen() { ! hud_shown "$1" && { [ "$FONT" = no ] || menu_shown "$1"; }; }
help_screen() { ! hud_shown "$1" && ! menu_shown "$1"; }
in_level() {  # in_level LOADS LIGHTS IMAGE
    if [ "$1" = yes ]; then hud_shown "$3" && lights_bar "$3" "$2"; else ! hud_shown "$3"; fi &&
        ! menu_shown "$3"
}
paused() {
    { [ "$FONT" = no ] || menu_shown "$1"; } &&
        if [ "$SECOND" = yes ]; then hud_shown "$1"; else ! hud_shown "$1"; fi
}
first_level() { in_level "$FIRST" "$LIGHTS1" "$1"; }
second_level() { in_level "$SECOND" "$LIGHTS2" "$1"; }

# play_round DIR [--list-empty]: the fixed round in the game directory DIR, from start to
# the exit status 0; then standard output must be EXPECTED exactly. Reads FONT, FIRST,
# SECOND, HOLD (seconds of the first hold), CASE and EXPECTED.
play_round() {
    local dir=$1 list_empty=${2:-}
    local names=()
    # Only a regular file: a device or a pipe in its place holds no names.
    [ -f "$dir/lvls/levels.txt" ] && mapfile -t names < <(level_names "$dir/lvls/levels.txt")
    if [ -z "$list_empty" ]; then
        [ ${#names[@]} -ge 2 ] || fail "$CASE: the round needs two levels in the list"
        [ "$FIRST" = no ] || LIGHTS1=$(start_lights "$dir" "${names[0]}")
        [ "$SECOND" = no ] || LIGHTS2=$(start_lights "$dir" "${names[1]}")
    fi

    # -cpufriendly: the loop gives up the processor each frame, so side-by-side tests on a
    # small machine do not starve each other.
    start_game --in "$dir" -window -cpufriendly
    WID=$(game_window)
    screen_shows "the title screen" title_screen
    if [ -n "$list_empty" ]; then
        # Nothing to play: "Play" leaves the title screen up.
        choose "$WID" main Play
        sleep 0.5
        screen_shows "the title screen after Play" title_screen
    else
        choose "$WID" main Help
        [ "$FONT" = no ] || screen_shows "the help screen" help_screen
        send_keys "$WID" Return
        screen_shows "the title screen after Help" title_screen
        choose "$WID" main Play Help
        screen_shows "level 1" first_level
        # The chord first: with Ctrl and Alt down, F3 would be another key.
        hold "$HOLD" F3 F10 Right Down Control_L Alt_L
        send_keys "$WID" Return
        screen_shows "level 2" second_level
        hold 1 Left Up Control_L Alt_L
        send_keys "$WID" Escape
        screen_shows "the pause menu" paused
        choose "$WID" pause Quit
        screen_shows "the title screen after Quit" title_screen
    fi
    kill -0 "$GAME_PID" 2>/dev/null || fail "$CASE: the game ended before its last Escape"
    send_keys "$WID" Escape
    game_status 30 >"$WORK/status"
    local status
    status=$(cat "$WORK/status")
    if [ "$status" -ne 0 ]; then
        sed 's/^/    /' "$WORK/stderr" | grep -v '^    ALSA' | head -n 40 >&2
        fail "$CASE: exit status $status"
    fi
    printf %s "$EXPECTED" >"$WORK/expected"
    cmp -s "$WORK/expected" "$WORK/stdout" ||
        fail "$CASE: printed '$(cat -v "$WORK/stdout")', not '$(cat -v "$WORK/expected")'"
}

# fresh_game: a copy of the game directory to break, at $WORK/game.
fresh_game() {
    rm -rf "$WORK/game"
    cp -r "$GAME_DIR" "$WORK/game"
}

# data_case [--font no] [--levels "FIRST SECOND"] [--list-empty] [--setup FUNCTION]
#           [--label TEXT] FILE HOW EXPECTED_STDOUT
# FILE is relative to the game directory; EXPECTED_STDOUT is the exact text (printf %s).
# --setup FUNCTION is called with the copied game directory before FILE is broken.
data_case() {
    FONT=yes FIRST=yes SECOND=yes HOLD=1 LIGHTS1="" LIGHTS2=""
    local list_empty="" setup="" label=""
    while [ $# -gt 3 ]; do
        case $1 in
            --font) FONT=$2; shift 2 ;;
            --levels) read -r FIRST SECOND <<<"$2"; shift 2 ;;
            --list-empty) list_empty=--list-empty; shift ;;
            --setup) setup=$2; shift 2 ;;
            --label) label=$2; shift 2 ;;
            *) fail "data_case: unknown option $1" ;;
        esac
    done
    local file=$1 how=$2
    EXPECTED=$3
    CASE="$file ${label:-$how}"
    CASE_FILE_NAME=$(tr '/ ' '__' <<<"$file-$how")
    fresh_game
    [ -n "$setup" ] && "$setup" "$WORK/game"
    [ -e "$WORK/game/$file" ] || fail "$CASE: the game directory has no $file"
    break_file "$WORK/game/$file" "$how"
    play_round "$WORK/game" $list_empty
    echo "  $CASE: ok"
}
