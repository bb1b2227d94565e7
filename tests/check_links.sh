#!/usr/bin/env bash
# check_links.sh BINARY...: fails when a binary loads a window, graphics, font or sound
# library, directly or through another library. Prints what each one loads.
set -euo pipefail
forbidden='lib(glfw|GL|GLU|GLX|OpenGL|EGL|ftgl|freetype|X11|xcb|SDL2|SDL2_mixer)[-._]'
status=0
for binary in "$@"; do
    echo "== $binary"
    needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    echo "needs: $(echo "$needed" | tr '\n' ' ')"
    loaded=$(ldd "$binary" | awk '{print $1}')
    if bad=$(grep -E "^$forbidden" <<<"$loaded"); then
        echo "loads what only the desktop game may: $(echo "$bad" | tr '\n' ' ')"
        status=1
    fi
done
exit $status
