# Installing the build into a temporary prefix. Source after common.bash; the build
# directory is the one holding the game directory.
BUILD_DIR=$(cd "$GAME_DIR/.." && pwd)
[ -f "$BUILD_DIR/CMakeCache.txt" ] || fail "$BUILD_DIR is not a build directory"

# install_game PREFIX: `cmake --install` of the build, as a packager or a user would run it.
install_game() {
    cmake --install "$BUILD_DIR" --prefix "$1" >"$WORK/install.log" 2>&1 ||
        { cat "$WORK/install.log"; fail "cmake --install failed"; }
}
