// Writes the data directory of the browser test's program: the golden frames' maps, level
// list and pictures, with the game's font and sounds. Usage: DIR GAME_DIR.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fixture_data.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR GAME_DIR\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1], game = argv[2];
    std::error_code ec;
    for (const char* sub : {"lvls", "gfx", "sfx"}) {
        fs::remove_all(dir / sub, ec);
        fs::create_directories(dir / sub);
    }
    fixtures::writePictures((dir / "gfx").string());
    for (const fixtures::Map& map : fixtures::goldenMaps()) {
        fixtures::writeMap((dir / "lvls").string(), map);
    }
    std::ofstream list(dir / "lvls" / "levels.txt", std::ios::binary);
    for (const auto& [name, title] : fixtures::goldenLevelList()) {
        list << name << '\n' << title << '\n';
    }
    fs::copy_file(game / "gfx" / "Arialbd.ttf", dir / "gfx" / "Arialbd.ttf");
    fs::copy(game / "sfx", dir / "sfx");
    return list ? 0 : 1;
}
