#!/usr/bin/env bash
# The picture keeps its shape: in a window dragged to another shape, and full screen on a
# screen that cannot show 800 x 600, it fills the largest centred 4:3 area, black around
# it. The title screen's bottom line of text, measured in an 800 x 600 window, must appear
# scaled and moved with the picture. F11 switches to full screen at the screen's resolution
# and back to the window. With BRIMVALE_SHOTS=DIR the captures are kept there.
source "$(dirname "$0")/lib/common.bash"

# text_box IMAGE X Y W H: "width height left top" of the ink in the bottom sixth of the
# picture area (X, Y, W, H; Y from the top), left and top relative to the area.
text_box() {
    local strip=$(($5 / 6))
    convert "$1" -crop "${4}x${strip}+${2}+$(($3 + $5 - strip))" +repage -colorspace Gray \
        -threshold 20% -trim -format '%w %h %X %Y' info: 2>/dev/null | tr -d '+'
}
# black_outside IMAGE X Y W H: nothing lit outside the area.
black_outside() {
    local img=$1 x=$2 y=$3 w=$4 h=$5 size sw sh
    size=$(identify -format '%w %h' "$img")
    read -r sw sh <<<"$size"
    local boxes=()
    [ "$x" -eq 0 ] || boxes+=("${x}x${sh}+0+0" "$((sw - x - w))x${sh}+$((x + w))+0")
    [ "$y" -eq 0 ] || boxes+=("${sw}x${y}+0+0" "${sw}x$((sh - y - h))+0+$((y + h))")
    local box
    for box in "${boxes[@]}"; do
        [ "$(convert "$img" -crop "$box" +repage -format '%[fx:maxima]' info:)" = 0 ] || return 1
    done
}
near() {  # near GOT WANT: within 3 pixels and 3 %
    awk -v g="$1" -v w="$2" 'BEGIN { d = g - w; if (d < 0) d = -d; exit !(d <= 3 + 0.03 * w) }'
}

# placed IMAGE X Y W H: the bars are black and the text sits where the picture puts it.
placed() {
    black_outside "$@" || { echo "lit pixels outside the picture area"; return 1; }
    local got s
    got=$(text_box "$@")
    s=$(awk -v w="$4" 'BEGIN { print w / 800 }')
    read -r gw gh gl gt <<<"$got"
    read -r rw rh rl rt <<<"$REFERENCE"
    local want
    for want in "$gw $rw" "$gh $rh" "$gl $rl" "$gt $rt"; do
        read -r g r <<<"$want"
        near "$g" "$(awk -v r="$r" -v s="$s" 'BEGIN { print r * s }')" ||
            { echo "text box $got, expected $REFERENCE scaled by $s"; return 1; }
    done
}

# wait_placed WHAT TARGET X Y W H: captures TARGET until the picture is placed so.
wait_placed() {
    local what=$1 target=$2 deadline=$((SECONDS + 60)) why=""
    shift 2
    while :; do
        capture "$WORK/shot.png" "$target"
        why=$(placed "$WORK/shot.png" "$@") && break
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited ($what)"
        [ $SECONDS -lt "$deadline" ] || fail "$what: $why"
        sleep 0.2
    done
    [ -z "${BRIMVALE_SHOTS:-}" ] || cp "$WORK/shot.png" "$BRIMVALE_SHOTS/$what.png"
    echo "  $what: ok"
}

# wait_size WID W H [X Y]: waits until the window has that size (and place on the screen).
wait_size() {
    local wid=$1 want="$2 $3${4:+ $4 $5}" got="" deadline=$((SECONDS + 60))
    while :; do
        got=$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null |
            awk -F= '/^WIDTH/ { w = $2 } /^HEIGHT/ { h = $2 } /^X=/ { x = $2 } /^Y=/ { y = $2 }
                     END { print w, h, x, y }')
        [ "${got:0:${#want}}" = "$want" ] && break
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited waiting for $want"
        [ $SECONDS -lt "$deadline" ] || fail "window is $got, expected $want"
        sleep 0.2
    done
}

# A game directory with the font and no maps: the title screen is its menu and texts on
# black, so the bottom line of text stands alone.
game=$WORK/game
mkdir -p "$game/gfx"
cp "$GAME_DIR/gfx/Arialbd.ttf" "$game/gfx/"

start_xvfb
start_game --in "$game" -window
wid=$(game_window)
# The window manager may let the player resize it: no maximum size is set.
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
grep -q "maximum size" <<<"$hints" && fail "the window cannot be resized: $hints"

# The reference: the text's box in the 800 x 600 window, once the title screen is up.
deadline=$((SECONDS + 60))
until capture "$WORK/ref.png" "$wid" && REFERENCE=$(text_box "$WORK/ref.png" 0 0 800 600 2>/dev/null) &&
    [ "${REFERENCE%% *}" -gt 100 ]; do
    [ $SECONDS -lt $deadline ] || fail "no text at the bottom of the title screen"
    sleep 0.2
done
[ -z "${BRIMVALE_SHOTS:-}" ] || cp "$WORK/ref.png" "$BRIMVALE_SHOTS/window-800x600.png"

xdotool windowsize "$wid" 1000 600
wait_placed window-1000x600 "$wid" 100 0 800 600
xdotool windowsize "$wid" 800 800
wait_placed window-800x800 "$wid" 0 100 800 600
xdotool windowsize "$wid" 1280 1024
wait_placed window-1280x1024 "$wid" 0 32 1280 960
send_keys "$wid" Escape
game_status 30 >"$WORK/status"
[ "$(cat "$WORK/status")" -eq 0 ] || fail "exit status $(cat "$WORK/status") after Escape"

# Full screen on a wide screen: 800 x 600 is no mode of it, so the screen keeps its own.
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
rm -f "$WORK/display"
start_xvfb 1600x900x24
start_game --in "$game"
game_window >/dev/null
wait_placed fullscreen-1600x900 root 200 0 1200 900
# F11 from a full screen chosen at start: an 800 x 600 window, and full screen again.
wid=$(game_window)
send_keys "$wid" F11
wait_size "$wid" 800 600
wait_placed f11-started-full-window "$wid" 0 0 800 600
send_keys "$wid" F11
wait_size "$wid" 1600 900
wait_placed f11-started-full-again root 200 0 1200 900
send_keys "$wid" Escape
game_status 30 >"$WORK/status"
[ "$(cat "$WORK/status")" -eq 0 ] || fail "exit status $(cat "$WORK/status") after Escape"

# F11 from a window: full screen at the screen's own resolution, the picture letterboxed,
# then back to the window it came from, where it was.
start_game --in "$game" -window
wid=$(game_window)
xdotool windowmove --sync "$wid" 130 70 2>/dev/null || xdotool windowmove "$wid" 130 70
wait_size "$wid" 800 600 130 70
send_keys "$wid" F11
wait_size "$wid" 1600 900 0 0
wait_placed f11-full-1600x900 root 200 0 1200 900
send_keys "$wid" F11
wait_size "$wid" 800 600 130 70
wait_placed f11-window-again "$wid" 0 0 800 600
send_keys "$wid" Escape
game_status 30 >"$WORK/status"
[ "$(cat "$WORK/status")" -eq 0 ] || fail "exit status $(cat "$WORK/status") after Escape"
echo "window_shape: ok"
