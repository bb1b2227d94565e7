#!/usr/bin/env bash
# Closed standard streams and a standard output whose reader has gone. In a game directory
# without the title map, so that the game has a message to print at start-up: it must go
# nowhere harmful, and the game must still show its title screen, take keys and end
# with status 0.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/data_cases.bash"
start_xvfb 1024x768x24

cp -r "$GAME_DIR" "$WORK/game"
rm "$WORK/game/lvls/title.tga"
FONT=yes

# stream_case LABEL REDIRECTION...: starts the game with the redirections applied (by exec,
# so they are the game's own descriptors), plays title screen -> Escape, wants status 0.
stream_case() {
    CASE=$1 CASE_FILE_NAME=streams-${1// /_}
    shift
    (cd "$WORK/game" && eval "exec $* \"\$GAME_DIR/brimvale\" -window -cpufriendly") \
        2>"$WORK/stderr" &
    GAME_PID=$!
    WID=$(game_window)
    screen_shows "the title screen" title_screen
    send_keys "$WID" Escape
    game_status 30 >"$WORK/status"
    [ "$(cat "$WORK/status")" -eq 0 ] || fail "$CASE: exit status $(cat "$WORK/status")"
    echo "  $CASE: ok"
}

stream_case "standard output closed" ">&-"
stream_case "all three closed" "<&- >&- 2>&-"

# A pipe whose reader has ended before the game writes its first message.
exec {pipe}> >(exit 0)
reader=$!
wait_for "the pipe's reader to end" 30 bash -c "! kill -0 $reader"
stream_case "standard output a pipe without reader" ">&$pipe"
exec {pipe}>&-

echo "streams: ok"
