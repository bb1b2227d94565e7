#pragma once

// The frame tests' own pictures and maps, written as files: shared by the desktop frame tests
// and the browser test's data directory, so both draw the same golden frames.

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// 24-bit uncompressed TGA, rows bottom-up; pixel(x, y) gives red, green, blue.
void writeTga(const std::string& path, int width, int height,
              const std::function<std::array<unsigned char, 3>(int, int)>& pixel);

// Every texture the game asks for, into the directory `gfx`.
void writePictures(const std::string& gfx);

// A map from rows of text, top row first, left column first. Characters: '#' stone wall,
// '+' breakable wall, '.' floor, ' ' void, '@' player start, '*' light, '-' darkness source.
// goal, bombs and lights go in the top-left pixels' blue.
struct Map {
    std::string name;
    std::vector<std::string> rows;
    int goal = 0;
    int bombs = 10;
    int lights = 5;
};
// Writes lvls/<name>.tga into the directory `lvls`.
void writeMap(const std::string& lvls, const Map& map);

// The maps of the golden frames ("title", "first", "last") and their level list.
const std::vector<Map>& goldenMaps();
const std::vector<std::pair<std::string, std::string>>& goldenLevelList();

}  // namespace fixtures
