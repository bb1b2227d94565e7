#!/usr/bin/env bash
# Installing and packaging: the install tree, the desktop files, the man pages, the tool
# wrappers, and the Debian package with its dependencies and contents.
source "$(dirname "$0")/lib/common.bash"
source "$(dirname "$0")/lib/install.bash"

install_game "$WORK/prefix"
P=$WORK/prefix
G=$P/share/brimvale

# --- The game directory holds the programs and everything the build put into build/game.
[ -x "$P/bin/brimvale" ] || fail "no bin/brimvale launcher"
[ -x "$G/brimvale" ] || fail "no game program in share/brimvale"
for dir in lvls gfx sfx; do
    [ -d "$G/$dir" ] || fail "no $dir/ in the game directory"
    while read -r f; do
        cmp -s "$GAME_DIR/$f" "$G/$f" || fail "$f is not installed as built"
    done < <(cd "$GAME_DIR" && find "$dir" -type f)
done
{ [ -s "$G/gfx/Arialbd.ttf" ] && [ -s "$G/gfx/LICENSE-font.txt" ]; } ||
    fail "the font or its licence is missing"
[ -s "$P/share/doc/brimvale/copyright" ] || fail "no copyright file"
# Machine-readable, naming a licence with its full text for the code and for the content.
copyright=$P/share/doc/brimvale/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
for licence in Expat CC-BY-4.0; do
    [ "$(grep -c "^License: $licence\$" "$copyright")" -ge 2 ] ||
        fail "the copyright file names $licence without its text"
done
grep -q '^ Attribution 4.0 International$' "$copyright" || fail "no CC BY 4.0 text in copyright"
grep -q '^ Permission is hereby granted, free of charge' "$copyright" || fail "no MIT text in copyright"

# --- Desktop entry and metainfo: valid, and pointing at each other, the launcher and the icon.
desktop=$(find "$P/share/applications" -name '*.desktop')
metainfo=$(find "$P/share/metainfo" -name '*.metainfo.xml')
[ "$(echo "$desktop" | wc -w)" -eq 1 ] || fail "expected one desktop entry, found: $desktop"
[ "$(echo "$metainfo" | wc -w)" -eq 1 ] || fail "expected one metainfo file, found: $metainfo"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
# Clean even with --pedantic. AppStream before 1.0 does not know <developer> yet, the one
# remark it may make.
echo "--- appstreamcli validate --pedantic --no-net"
appstreamcli validate --pedantic --no-net "$metainfo" >"$WORK/appstream.log" 2>&1 ||
    { cat "$WORK/appstream.log"; fail "appstreamcli rejects $metainfo"; }
cat "$WORK/appstream.log"
remarks=$(grep -E '^[EWIP]: ' "$WORK/appstream.log" || true)
if dpkg --compare-versions "$(appstreamcli --version | awk '{print $NF}')" lt 1.0; then
    remarks=$(grep -vE '^I: [^ ]+ unknown-tag developer$' <<<"$remarks" || true)
fi
[ -z "$remarks" ] || fail "appstreamcli remarks: $remarks"
grep -q '<project_license>MIT AND CC-BY-4.0</project_license>' "$metainfo" ||
    fail "metainfo names no project licence"
grep -q '<developer id="[a-z0-9.]*">' "$metainfo" || fail "metainfo has no <developer id>"
grep -A3 '<release ' "$metainfo" | grep -q '<description>' || fail "the release has no notes"

app_id=$(basename "$desktop" .desktop)
grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $app_id.desktop"
grep -q '<control>keyboard</control>' "$metainfo" || fail "metainfo names no keyboard control"
grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "metainfo has no content rating"
# Screenshots and web addresses only from the packager: by default there are none.
! grep -qE '<screenshot|<url' "$metainfo" || fail "metainfo names an address nobody gave it"
# The screenshots it would name are pictures kept in the source tree, ready to publish.
for shot in levels.png title.png; do
    got=$(identify -format '%m %w' "$TESTS_DIR/../packaging/screenshots/$shot" 2>/dev/null || true)
    { [[ "$got" =~ ^PNG\ [0-9]+$ ]] && [ "${got#PNG }" -ge 620 ]; } ||
        fail "screenshot $shot is not a PNG of at least 620 pixels across in packaging/screenshots"
done
while read -r exec_line; do
    [ -x "$P/bin/$exec_line" ] || fail "desktop entry runs $exec_line, which is not installed"
done < <(grep '^Exec=' "$desktop" | cut -d= -f2 | cut -d' ' -f1 | sort -u)
icon=$(grep '^Icon=' "$desktop" | cut -d= -f2)

# --- Icons: every hicolor size, the size its directory says, transparent corners.
for size in 16 22 24 32 48 64 128 256 512; do
    png=$P/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || fail "no ${size}x${size} icon $icon.png"
    got=$(identify -format '%wx%h %[channels]' "$png")
    [ "$got" = "${size}x${size} srgba" ] || fail "${size}x${size} icon is '$got'"
    if [ "$size" -ge 32 ]; then
        corner=$(convert "$png" -format '%[fx:p{0,0}.a]' info:)
        [ "$corner" = "0" ] || fail "${size}x${size} icon has an opaque corner"
    fi
    lit=$(convert "$png" -colorspace Gray -format '%[fx:maxima]' info:)
    awk -v v="$lit" 'BEGIN { exit !(v > 0.9) }' || fail "${size}x${size} icon has no glow"
done

# --- Man pages: one per installed program, rendering without a groff warning.
programs=(brimvale)
for tool in brimvale-sim brimvale-map; do
    if [ -x "$GAME_DIR/$tool" ]; then programs+=("$tool"); fi
done
for prog in "${programs[@]}"; do
    page=$P/share/man/man6/$prog.6.gz
    [ -f "$page" ] || fail "no man page for $prog"
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "man page of $prog: $warnings"
    name_line=$(zcat "$page" | groff -man -Tascii -P -cbou 2>/dev/null | awk '/^NAME/ {getline; print}')
    [[ "$name_line" =~ ^\ +$prog\ +-\ + ]] || fail "man page of $prog names '$name_line'"
done

# --- Tool wrappers: on the path, running from the caller's directory so file arguments
# keep their meaning.
mkdir -p "$WORK/elsewhere"
cd "$WORK/elsewhere"
if [ -x "$GAME_DIR/brimvale-sim" ]; then
    [ -x "$P/bin/brimvale-sim" ] || fail "no bin/brimvale-sim wrapper"
    status=0
    "$P/bin/brimvale-sim" --root "$G" no-such-level >/dev/null 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "brimvale-sim on a missing level: status $status, not 1"
    # The game's manual quotes the message as the shared map loader prints it.
    message=$("$P/bin/brimvale-sim" --root "$G" NAME 2>&1 >/dev/null || true)
    manual=$(zcat "$P/share/man/man6/brimvale.6.gz" | groff -man -Tascii -P -cbou 2>/dev/null |
        tr -s ' \n' '  ')
    grep -qF "$message" <<<"$manual" || fail "the man page does not quote the message '$message'"
    if [ -f "$G/lvls/title.tga" ]; then
        json=$("$P/bin/brimvale-sim" --root "$G" title --steps 2)
        grep -q '"name": *"title"' <<<"$json" || fail "brimvale-sim printed: $json"
    fi
fi
if [ -x "$GAME_DIR/brimvale-map" ]; then
    [ -x "$P/bin/brimvale-map" ] || fail "no bin/brimvale-map wrapper"
    status=0
    "$P/bin/brimvale-map" check missing.tga >/dev/null 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "brimvale-map check on a missing file: status $status, not 2"
    if [ -f "$G/lvls/title.tga" ]; then
        cp "$G/lvls/title.tga" here.tga
        status=0
        "$P/bin/brimvale-map" check here.tga >/dev/null 2>&1 || status=$?
        [ "$status" -le 1 ] || fail "brimvale-map did not read a map in the caller's directory"
    fi
fi
cd "$WORK"

# --- The Debian package.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
arch=$(dpkg --print-architecture)
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log"; fail "cpack failed"; }
deb=$WORK/pkg/brimvale_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack wrote: $(ls "$WORK/pkg")"
echo "--- $(basename "$deb")"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = brimvale ] || fail "package name is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version is $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "package architecture is $(field Architecture)"
[ "$(field Section)" = games ] || fail "package section is $(field Section)"

# Depends as one package name per line, alternatives included; none twice.
depends=$(field Depends | tr ',|' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | sort)
twice=$(uniq -d <<<"$depends")
[ -z "$twice" ] || fail "Depends names $twice more than once: $(field Depends)"
for pkg in libglfw3 libftgl2 libfreetype6 libglu1-mesa libsdl2-mixer-2.0-0 fonts-liberation2; do
    grep -qx "$pkg" <<<"$depends" || fail "the package does not depend on $pkg"
done

# Every library a packaged program links must come from a package it depends on.
dpkg-deb -x "$deb" "$WORK/root"
while read -r elf; do
    for soname in $(objdump -p "$elf" | awk '/NEEDED/ {print $2}'); do
        path=$(ldd "$elf" | awk -v l="$soname" '$1 == l && $2 == "=>" && !p {print $3; p = 1}')
        [ -f "$path" ] || fail "$(basename "$elf") links $soname, which is not on this machine"
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null ||
            dpkg -S "${path#/usr}" 2>/dev/null || true)
        owner=${owner%%:*}
        [ -n "$owner" ] || fail "no package owns $path"
        grep -qx "$owner" <<<"$depends" ||
            fail "$(basename "$elf") links $soname from $owner, which is not in Depends"
    done
done < <(find "$WORK/root" -type f -exec sh -c 'file -b "$1" | grep -q ELF' _ {} \; -print)

# --- The Debian games layout: the same files as `cmake --install` lays out, moved to
# /usr/games (launcher, tools), /usr/share/games/brimvale (data) and /usr/libexec/brimvale
# (the game program); no tool wrappers, the system's font instead of a copy, and the
# lintian overrides.
R=$WORK/root/usr
expected=$( (cd "$P" && find . ! -type d | sed -E \
    -e '\|^\./bin/brimvale-|d' \
    -e '\|^\./share/brimvale/gfx/LICENSE-font\.txt$|d' \
    -e 's|^\./bin/brimvale$|./games/brimvale|' \
    -e 's|^\./share/brimvale/brimvale$|./libexec/brimvale/brimvale|' \
    -e 's|^\./share/brimvale/(brimvale-[a-z]+)$|./games/\1|' \
    -e 's|^\./share/brimvale/|./share/games/brimvale/|'
    echo ./share/lintian/overrides/brimvale) | sort)
diff <(cd "$R" && find . ! -type d | sort) <(echo "$expected") ||
    fail "the package's files are not the install tree's in the Debian games layout"
for dir in lvls sfx gfx; do
    while read -r f; do
        cmp -s "$GAME_DIR/$f" "$R/share/games/brimvale/$f" || fail "$f is not packaged as built"
    done < <(cd "$GAME_DIR" && find "$dir" -type f ! -name Arialbd.ttf ! -name LICENSE-font.txt)
done
while read -r exec_line; do
    [ -x "$R/games/$exec_line" ] || fail "the packaged desktop entry runs $exec_line, not in /usr/games"
done < <(grep -h '^Exec=' "$R"/share/applications/*.desktop | cut -d= -f2 | cut -d' ' -f1 | sort -u)
# The font link, followed on the installed system, reaches the font of a package it depends on.
font=$(realpath -m "/usr/share/games/brimvale/gfx/$(readlink "$R/share/games/brimvale/gfx/Arialbd.ttf")")
owner=$(dpkg -S "$font" 2>/dev/null | cut -d: -f1 || true)
{ [ -n "$owner" ] && grep -qx "$owner" <<<"$depends"; } ||
    fail "gfx/Arialbd.ttf links to $font, which no package in Depends holds"

# lintian, as a Debian archive would run it: no error and no warning. Overrides must stay
# few, each with its reason above it in packaging/lintian-overrides.
echo "--- lintian"
lintian --fail-on error,warning --display-info --pedantic --show-overrides "$deb" \
    >"$WORK/lintian.log" 2>&1 || { cat "$WORK/lintian.log"; fail "lintian rejects the package"; }
cat "$WORK/lintian.log"
! grep -qE '^[EW]: ' "$WORK/lintian.log" || fail "lintian reports an error or a warning"
# Built with the usual hardening: fortified functions, stack protector, full RELRO (the
# sanitizer build goes without: it checks more than fortifying would).
if grep -qx 'BRIMVALE_SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
    echo "sanitizer build: hardening not checked"
elif grep -q 'hardening-' "$WORK/lintian.log"; then
    fail "lintian reports missing hardening"
fi

# --- Both launchers answer --help and --version themselves, on standard output with status
# 0; without a display the game would have failed instead, so a pass shows it never started.
for launcher in "$P/bin/brimvale" "$R/games/brimvale"; do
    for case in "--help:Usage: brimvale " "-window --version:brimvale $version"; do
        args=${case%%:*} want=${case#*:}
        status=0
        # shellcheck disable=SC2086 # the switches are split on purpose
        env -u DISPLAY -u WAYLAND_DISPLAY "$launcher" $args >"$WORK/out" 2>"$WORK/err" || status=$?
        [ "$status" -eq 0 ] || fail "$launcher $args: status $status, output: $(cat "$WORK/out" "$WORK/err")"
        [ ! -s "$WORK/err" ] || fail "$launcher $args wrote on standard error: $(cat "$WORK/err")"
        [[ "$(head -n 1 "$WORK/out")" == "$want"* ]] ||
            fail "$launcher $args printed: $(head -n 3 "$WORK/out")"
    done
done

# The packaged launcher runs the packaged game program in the packaged data directory with
# its arguments, and the program itself takes --help as any unknown argument: it plays.
mkdir -p "$WORK/elsewhere"
start_xvfb 1280x1024x24
(cd "$WORK/elsewhere" && exec "$R/games/brimvale" -window -640 -x) >"$WORK/stdout" 2>"$WORK/stderr" &
GAME_PID=$!
game_window >/dev/null
[ "$(readlink "/proc/$GAME_PID/exe")" = "$(realpath "$R/libexec/brimvale/brimvale")" ] ||
    fail "the packaged launcher started $(readlink "/proc/$GAME_PID/exe")"
# ps shows the program by its own path, not by the way from the launcher.
command=$(tr '\0' ' ' <"/proc/$GAME_PID/cmdline")
[ "$command" = "$(realpath "$R/libexec/brimvale/brimvale") -window -640 -x " ] ||
    fail "ps shows the game as: $command"
[ "$(readlink "/proc/$GAME_PID/cwd")" = "$(realpath "$R/share/games/brimvale")" ] ||
    fail "the packaged game runs in $(readlink "/proc/$GAME_PID/cwd")"
kill -TERM "$GAME_PID"
game_status 30 >"$WORK/status"
[ "$(cat "$WORK/status")" -eq 143 ] || fail "packaged game: status $(cat "$WORK/status") after SIGTERM"
(cd "$R/share/games/brimvale" && exec "$R/libexec/brimvale/brimvale" --help -window --version) \
    >"$WORK/stdout" 2>"$WORK/stderr" &
GAME_PID=$!
game_window >/dev/null
kill -TERM "$GAME_PID"
game_status 30 >/dev/null
echo "packaging: ok"
