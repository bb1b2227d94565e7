#!/usr/bin/env bash
# What the machine may lack. No display: "Unable to init GL framework" and status 1. No
# sound device: the whole round plays, silently, without ever opening a sound file.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/data_cases.bash"

# No display at all, and a display that is not there.
for display in "" ":$((RANDOM % 1000 + 5000))"; do
    status=0
    (cd "$GAME_DIR" && env -u WAYLAND_DISPLAY DISPLAY="$display" ./brimvale -window) \
        >"$WORK/out" 2>"$WORK/err" || status=$?
    [ "$status" -eq 1 ] || fail "DISPLAY='$display': exit status $status, not 1"
    [ "$(cat "$WORK/out")" = "Unable to init GL framework" ] ||
        fail "DISPLAY='$display': printed '$(cat "$WORK/out")'"
    if grep -q "Sanitizer" "$WORK/err"; then
        fail "DISPLAY='$display': $(grep -m 3 Sanitizer "$WORK/err")"
    fi
done
echo "  no display: ok"

start_xvfb 1024x768x24

# The sound files become named pipes, each with a writer waiting for a reader: a writer
# that has gone means the game opened that file. (A reader gets no data and the sound
# stays silent; the game never blocks.)
WRITERS=()
trap 'for p in "${WRITERS[@]}"; do kill "$p" 2>/dev/null || true; done; cleanup_e2e' EXIT
watch_sounds() {
    local wav
    WRITERS=()
    for wav in "$1"/sfx/*.wav; do
        rm -f "$wav"
        mkfifo "$wav"
        (exec 3>"$wav") &
        WRITERS+=($!)
    done
}
sounds_opened() {
    local n=0 p
    for p in "${WRITERS[@]}"; do kill -0 "$p" 2>/dev/null || n=$((n + 1)); done
    echo $n
}
all_sounds_opened() { [ "$(sounds_opened)" -eq ${#WRITERS[@]} ]; }

# sound_round OPENED: plays the round on the sound levels with SDL_AUDIODRIVER set as it is;
# OPENED sound files must have been opened. Where all are expected, the first hold lasts
# until they are.
sound_round() {
    FONT=yes FIRST=yes SECOND=yes HOLD=1 EXPECTED=""
    HOLD_UNTIL=""
    [ "$1" -eq 0 ] || HOLD_UNTIL=all_sounds_opened
    CASE="SDL_AUDIODRIVER=$SDL_AUDIODRIVER"
    CASE_FILE_NAME=audio-$SDL_AUDIODRIVER
    fresh_game
    sound_levels "$WORK/game"
    watch_sounds "$WORK/game"
    play_round "$WORK/game"
    local opened
    opened=$(sounds_opened)
    for p in "${WRITERS[@]}"; do kill "$p" 2>/dev/null || true; done
    HOLD_UNTIL=""
    [ "$opened" -eq "$1" ] || fail "$CASE: $opened sound files were opened, not $1"
    echo "  $CASE: ok, $opened sound files opened"
}

# With a (silent) sound device the round does play all five sounds...
SDL_AUDIODRIVER=dummy sound_round 5
# ...and without one, it plays through without touching them.
SDL_AUDIODRIVER=nonexistent sound_round 0
echo "devices: ok"
