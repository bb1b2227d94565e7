#pragma once

#include <string>
#include <vector>

#include "level/map_codes.h"
#include "platform/platform.h"

// The level source format, its compilation into the map picture the game reads, and a
// reading of any map picture with the findings a designer wants to hear about.
namespace content {

enum class CellKind : char { Void = ' ', Floor = '.', Breakable = 'b', Stone = '#' };

// The colour codes are the game's own (level/map_codes.h).
constexpr int kGreenPlayer = mapcodes::kGreenPlayer;
CellKind cellKind(mapcodes::Ground ground);
mapcodes::Ground ground(CellKind kind);

// Green code of a map light of strength 0 < s <= 1, or of a darkness source of strength
// -1 <= s < 0; the strength is rounded to the nearest code the game can express.
int greenForStrength(float s);
// The light the game gives an object of this green code (64..254).
float strengthForGreen(int green);

struct MapObject {
    int x = 0;
    int y = 0;
    int green = 0;  // 64..254 a light or darkness source, 255 the player start
};

// A level as its designer wrote it. Cell (x, y) is at y * width + x; y = 0 is the bottom
// row of the picture and x = 0 its right column, as the game reads it.
struct MapSource {
    std::string title;
    int goal = 0;
    int bombs = 0;
    int lights = 0;
    int width = 0;
    int height = 0;
    std::vector<CellKind> cells;
    std::vector<MapObject> objects;

    CellKind kind(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x]; }
};

// Parses a source text. On failure returns false with `error` naming the line.
bool parseSource(const std::string& text, MapSource& out, std::string& error);
bool readSource(const std::string& path, MapSource& out, std::string& error);

// The map picture in the layout the game's reader delivers: 3 bytes per pixel, rows from
// the bottom, each row left to right. Settings go into the first three pixels of every row.
platform::Image compile(const MapSource& source);

// A 24-bit TGA file of the picture, bottom-left origin; run-length encoded (type 10) on
// request, which the game's reader takes as well.
std::vector<unsigned char> encodeTga(const platform::Image& image, bool runLength = false);
bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes);

// What the game makes of a map picture, following its decoding rules.
struct DecodedEntity {
    int x = 0;
    int y = 0;
    int green = 0;
    bool player = false;
    float light = 0.0f;  // the plain entity's light; 1.1 for the player
};

struct DecodedMap {
    int width = 0;
    int height = 0;
    std::vector<CellKind> cells;
    std::vector<DecodedEntity> entities;  // in scan order: the list holds them reversed
    int goal = 0;
    bool hasPlayer = false;
    int playerX = 0, playerY = 0;  // the last player start in the scan
    int bombs = 10, lights = 5;    // the player's stocks after loading

    CellKind kind(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x]; }
    bool walkable(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && kind(x, y) == CellKind::Floor;
    }
};

DecodedMap decodeMap(const platform::Image& image);

// Floor cells the figure's footprint touches anywhere it can walk from the centre of cell
// (startX, startY), with breakable walls closed or opened; indexed like `cells`.
std::vector<bool> reachableFloor(const DecodedMap& m, bool breakableOpen, int startX, int startY);

struct CheckReport {
    std::vector<std::string> facts;
    std::vector<std::string> warnings;
};

// Checks a decoded picture. `fileWidth` and `fileHeight` are the sides stored in the file,
// before the reader scaled them. A backdrop (the title map) is expected to have no player.
CheckReport checkMap(const platform::Image& image, int fileWidth, int fileHeight, bool backdrop);

// Reads a map file as the game does and checks it. False when the file is unreadable.
bool checkFile(const std::string& path, bool backdrop, CheckReport& report);

}  // namespace content
