#!/usr/bin/env bash
# A packager's build: -DBUILD_TESTING=OFF configures and builds the game, the tools and the
# data with GoogleTest and Google Benchmark out of reach (their packages' CMake files point
# at an empty prefix, and any search for them fails the configure), and nothing built links
# or includes them. Release flags get the usual hardening unless the packager passes flags,
# and FONT_SOURCE names the font.
source "$(dirname "$0")/lib/common.bash"
BUILD_DIR=$(cd "$GAME_DIR/.." && pwd)
if grep -qx 'BRIMVALE_SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
    echo "sanitizer build: the packager's build is checked in the plain one"
    exit 77
fi
src=$(cd "$TESTS_DIR/.." && pwd)
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
empty=$WORK/empty
mkdir -p "$empty"
# A font in a place no search would look, to see FONT_SOURCE honoured.
mkdir -p "$WORK/fonts"
cp "$GAME_DIR/gfx/Arialbd.ttf" "$WORK/fonts/Packagers-Font.ttf"
cp "$GAME_DIR/gfx/LICENSE-font.txt" "$WORK/fonts/OFL.txt"

configure() {  # configure DIR ARGS...: a fresh build tree of the source with ARGS
    local dir=$1
    shift
    cmake -S "$src" -B "$dir" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DGTest_DIR="$empty" -Dbenchmark_DIR="$empty" -DCMAKE_PREFIX_PATH="$empty" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >"$WORK/configure.log" 2>&1 ||
        { cat "$WORK/configure.log"; fail "configure $* failed"; }
}

configure "$WORK/build" -DFONT_SOURCE="$WORK/fonts/Packagers-Font.ttf"
cmake --build "$WORK/build" -j"$(nproc)" >"$WORK/build.log" 2>&1 ||
    { tail -n 40 "$WORK/build.log"; fail "the build without tests failed"; }
for program in brimvale brimvale-sim brimvale-map; do
    [ -x "$WORK/build/game/$program" ] || fail "no $program built"
done
[ -s "$WORK/build/game/lvls/levels.txt" ] || fail "no level list built"
cmp -s "$WORK/build/game/gfx/Arialbd.ttf" "$WORK/fonts/Packagers-Font.ttf" ||
    fail "the game's font is not the FONT_SOURCE given"
cmp -s "$WORK/build/game/gfx/LICENSE-font.txt" "$WORK/fonts/OFL.txt" ||
    fail "the font's licence is not the one found beside FONT_SOURCE"
if grep -qiE 'gtest|gmock|benchmark' "$WORK/build/compile_commands.json"; then
    fail "something compiled against the test libraries"
fi
[ ! -d "$WORK/build/tests" ] || fail "tests were configured"
while read -r elf; do
    if objdump -p "$elf" | grep -E 'NEEDED' | grep -qiE 'gtest|benchmark'; then
        fail "$(basename "$elf") links a test library"
    fi
done < <(find "$WORK/build/game" -type f -perm -u+x)

# Hardening: full RELRO and fortified calls by default; the packager's own flags alone when
# given.
readelf -d "$WORK/build/game/brimvale" | grep -q 'BIND_NOW' || fail "the game is not linked with -z now"
grep -q -- '-D_FORTIFY_SOURCE=2' "$WORK/build/compile_commands.json" || fail "not fortified"
grep -q -- '-fstack-protector-strong' "$WORK/build/compile_commands.json" ||
    fail "no stack protector"
CXXFLAGS="-O1" configure "$WORK/own" -DFONT_SOURCE="$WORK/fonts/Packagers-Font.ttf"
! grep -q -- '_FORTIFY_SOURCE\|-fstack-protector' "$WORK/own/compile_commands.json" ||
    fail "the packager's own flags were joined by ours"
grep -q -- '-O1' "$WORK/own/compile_commands.json" || fail "the packager's flags are not used"
echo "build_without_tests: ok"
