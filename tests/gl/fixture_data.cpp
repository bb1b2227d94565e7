/*
 * Draws the test pictures and text maps from small formulas and writes each one as a TGA file.
 * writePictures() and writeMap() hand writeTga() a function that gives the colour of a pixel, with
 * y = 0 the bottom row, and writeTga() calls it row by row and stores the bytes in file order. The
 * golden maps and their level list are tables built on first use and returned by reference.
 */
#include "fixture_data.h"

#include <fstream>

namespace fixtures {

namespace {

unsigned char clampByte(int v) {
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

// Pictures of our own for every texture the game asks for, so frames do not change when the
// shipped content does.
void writePictures(const std::string& gfx) {
    writeTga(gfx + "/boards.tga", 32, 32, [](int x, int y) {
        const bool seam = (y % 8) == 0;
        return std::array<unsigned char, 3>{clampByte(seam ? 120 : 200 + (x % 5) * 8),
                                            clampByte(seam ? 80 : 150 + (x % 5) * 6),
                                            clampByte(seam ? 40 : 90)};
    });
    writeTga(gfx + "/stone.tga", 32, 32, [](int x, int y) {
        const int v = 150 + ((x / 8 + y / 8) % 2) * 40;
        return std::array<unsigned char, 3>{clampByte(v), clampByte(v), clampByte(v + 10)};
    });
    writeTga(gfx + "/breakable.tga", 32, 32, [](int x, int y) {
        // Courses are 8 rows high, and the joints shift by 8 pixels from one to the next: x = 0
        // and 16 in the bottom course, 8 and 24 in the one above.
        const bool mortar = (y % 8) == 0 || ((x + (y / 8) * 8) % 16) == 0;
        return mortar ? std::array<unsigned char, 3>{90, 90, 90}
                      : std::array<unsigned char, 3>{170, 60, 40};
    });
    writeTga(gfx + "/flare.tga", 64, 64, [](int x, int y) {
        const double dx = (x - 31.5) / 32.0, dy = (y - 31.5) / 32.0;
        const double f = 1.0 - (dx * dx + dy * dy);
        // Squaring a negative f would light the corners again: at (0, 0) f is about -0.94, which
        // would give 224 instead of black.
        const int v = f > 0 ? static_cast<int>(255 * f * f) : 0;
        return std::array<unsigned char, 3>{clampByte(v), clampByte(v), clampByte(v)};
    });
    writeTga(gfx + "/grad.tga", 4, 16, [](int, int y) {
        const int v = 255 - y * 6;
        return std::array<unsigned char, 3>{clampByte(v), clampByte(v), clampByte(v)};
    });
    // The help picture: a framed grid of coloured blocks, upright (red block top left).
    writeTga(gfx + "/help.tga", 64, 64, [](int x, int y) {
        if (x < 2 || y < 2 || x > 61 || y > 61) {
            return std::array<unsigned char, 3>{255, 255, 255};
        }
        // Red at the top left and blue at the bottom right differ, so a picture drawn upside down
        // or mirrored does not match.
        if (x < 24 && y > 40) {
            return std::array<unsigned char, 3>{220, 30, 30};
        }
        if (x > 40 && y < 24) {
            return std::array<unsigned char, 3>{30, 30, 220};
        }
        return std::array<unsigned char, 3>{30, 60, 30};
    });
}

void writeTga(const std::string& path, int width, int height,
              const std::function<std::array<unsigned char, 3>(int, int)>& pixel) {
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2;  // uncompressed true colour
    // Sizes go low byte first: a width of 300 is stored as 44, 1.
    bytes[12] = static_cast<unsigned char>(width & 0xff);
    bytes[13] = static_cast<unsigned char>(width >> 8);
    bytes[14] = static_cast<unsigned char>(height & 0xff);
    bytes[15] = static_cast<unsigned char>(height >> 8);
    bytes[16] = 24;
    bytes[17] = 0;  // rows bottom-up
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto p = pixel(x, y);
            // TGA keeps blue first, while pixel() gives red first.
            bytes.push_back(p[2]);
            bytes.push_back(p[1]);
            bytes.push_back(p[0]);
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void writeMap(const std::string& lvls, const Map& map) {
    const std::vector<std::string>& rows = map.rows;
    const int goal = map.goal, bombs = map.bombs, lights = map.lights;
    const int h = static_cast<int>(rows.size());
    // The first row sets the width, so there must be at least one row and none may be shorter than
    // it.
    const int w = static_cast<int>(rows[0].size());
    writeTga(lvls + "/" + map.name + ".tga", w, h, [&](int x, int y) {
        // The text runs from the top and the picture from the bottom, so in an 8-row map y = 7
        // reads rows[0].
        const char c = rows[static_cast<std::size_t>(h - 1 - y)][static_cast<std::size_t>(x)];
        // Floor is red 50; the start, lights and darkness sources keep that red and are told apart
        // by green alone.
        unsigned char red = 50, green = 0, blue = 0;
        switch (c) {
            case '#':
                red = 255;
                break;
            case '+':
                red = 150;
                break;
            case ' ':
                red = 0;
                break;
            case '@':
                green = 255;
                break;
            case '*':
                green = 254;
                break;
            case '-':
                green = 64;
                break;
            default:
                break;
        }
        // The three numbers use only blue, so the characters under them keep their red and green.
        // Each must fit in 0 to 255, and a map narrower than 3 columns has no pixel for the later
        // ones.
        if (y == h - 1 && x == 0)
            blue = static_cast<unsigned char>(goal);
        if (y == h - 1 && x == 1)
            blue = static_cast<unsigned char>(bombs);
        if (y == h - 1 && x == 2)
            blue = static_cast<unsigned char>(lights);
        return std::array<unsigned char, 3>{red, green, blue};
    });
}

const std::vector<Map>& goldenMaps() {
    static const std::vector<Map> maps = {
        {"title",
         {"################", "#..*.......*...#", "#.####..+++....#", "#.#..#..+.+....#",
          "#.####..+++..-.#", "#..*........*..#", "#..............#", "################"},
         0,
         0,
         0},
        {"first",
         {"################", "#.......#......#", "#...*...+..-...#", "#.......#......#",
          "#..@....####++##", "#..............#", "#.....   ......#", "################"},
         80,
         4,
         3},
        {"last",
         {"########", "#..*...#", "#......#", "#..@...#", "#......#", "#...-..#", "#......#",
          "########"},
         90,
         2,
         1},
    };
    return maps;
}

const std::vector<std::pair<std::string, std::string>>& goldenLevelList() {
    // The names must match those in goldenMaps(). "title" is not listed, as the golden test loads
    // it by name.
    static const std::vector<std::pair<std::string, std::string>> list = {
        {"first", "The first room"}, {"last", "The last room"}};
    return list;
}

}  // namespace fixtures
