#!/usr/bin/env bash
# SIGINT (Ctrl+C in the terminal), SIGTERM (logout, kill) and SIGHUP (the terminal closed) end
# the game while its sound runs: a clean quit, then the process ends by the signal itself,
# which a shell reports as status 128 + the signal's number.
source "$(dirname "$0")/lib/common.bash"

# signal_bits PID FIELD: the SigCgt or SigIgn mask of the process, as a number.
signal_bits() { echo $((16#$(awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"))); }
has_signal() { [ $(($(signal_bits "$1" "$2") >> ($3 - 1) & 1)) -eq 1 ]; }

start_xvfb 1280x1024x24
for case in "INT 2 130" "TERM 15 143" "HUP 1 129"; do
    read -r sig number expected <<<"$case"
    # As from a terminal: whether a background job starts with SIGINT ignored depends on
    # the shell.
    (cd "$GAME_DIR" && SDL_AUDIODRIVER=dummy exec env --default-signal=INT ./brimvale -window) \
        >"$WORK/stdout" 2>"$WORK/stderr" &
    GAME_PID=$!
    game_window >/dev/null
    # Sound up (SDL's audio thread runs), and the game's own handler on the signal.
    wait_for "the sound to start" 30 grep -qx 'SDLAudioP[0-9]*' /proc/"$GAME_PID"/task/*/comm
    has_signal "$GAME_PID" SigCgt "$number" || fail "SIG$sig is not caught"
    kill -"$sig" "$GAME_PID"
    game_status 30 >"$WORK/status"
    status=$(cat "$WORK/status")
    [ "$status" -eq "$expected" ] || fail "SIG$sig: exit status $status, not $expected"
    [ ! -s "$WORK/stdout" ] || fail "SIG$sig: printed '$(cat "$WORK/stdout")'"
    echo "  SIG$sig: ended with status $status"
done

# Started with SIGINT ignored (some shells' background jobs), the game leaves it
# ignored; SIGTERM still ends it.
(cd "$GAME_DIR" && exec env --ignore-signal=INT ./brimvale -window) >"$WORK/stdout" 2>"$WORK/stderr" &
GAME_PID=$!
game_window >/dev/null
has_signal "$GAME_PID" SigIgn 2 || fail "SIGINT no longer ignored"
has_signal "$GAME_PID" SigCgt 2 && fail "SIGINT caught although it was ignored at start"
kill -TERM "$GAME_PID"
game_status 30 >"$WORK/status"
[ "$(cat "$WORK/status")" -eq 143 ] || fail "SIGTERM with SIGINT ignored: status $(cat "$WORK/status")"
echo "signals: ok"
