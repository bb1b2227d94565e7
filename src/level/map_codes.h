#pragma once

// What the colours of a map picture mean. The game's loader reads pictures by these tables
// and the map tool paints and checks them by the same ones.
namespace mapcodes {

enum class Ground { Void, Floor, Breakable, Stone };

// Red picks the ground of a cell; `painted` is the code the map tool writes for it, well
// inside its band.
struct RedBand {
    int first;
    int last;
    Ground ground;
    int painted;
};
constexpr RedBand kRedBands[] = {
    {0, 0, Ground::Void, 0},
    {1, 100, Ground::Floor, 50},
    {101, 249, Ground::Breakable, 180},
    {250, 255, Ground::Stone, 255},
};

constexpr Ground groundForRed(int red) {
    for (const RedBand& band : kRedBands) {
        if (red >= band.first && red <= band.last) {
            return band.ground;
        }
    }
    return Ground::Stone;  // a byte never gets here
}

constexpr int paintedRed(Ground ground) {
    for (const RedBand& band : kRedBands) {
        if (band.ground == ground) {
            return band.painted;
        }
    }
    return 0;
}

// Green on a floor cell: what stands there when the level starts. Off the floor it means
// nothing.
enum class Object { None, Source, Player };
struct GreenBand {
    int first;
    int last;
    Object object;
};
constexpr GreenBand kGreenBands[] = {
    {0, 63, Object::None},
    {64, 254, Object::Source},
    {255, 255, Object::Player},
};
constexpr int kGreenPlayer = 255;

constexpr Object objectForGreen(int green) {
    for (const GreenBand& band : kGreenBands) {
        if (green >= band.first && green <= band.last) {
            return band.object;
        }
    }
    return Object::None;
}

// A source's light: 128..254 light up to 1, 64..126 darkness down to -1, 127 none at all.
constexpr float sourceLight(int green) {
    return green >= 128 ? static_cast<float>(green - 127) / 127.0f
                        : static_cast<float>(green - 127) / 63.0f;
}

// Blue of a row's first three pixels, which are cells width - 1, width - 2 and width - 3:
// the goal, then the player's bombs and lights (only once a player exists).
enum class Setting { None, Goal, Bombs, Lights };
constexpr Setting settingAt(int x, int width) {
    return x == width - 1   ? Setting::Goal
           : x == width - 2 ? Setting::Bombs
           : x == width - 3 ? Setting::Lights
                            : Setting::None;
}

// What one pixel makes of its cell (x, of a row `width` cells wide): the ground, what
// stands there (nothing off the floor) with a source's light, and the setting its blue
// writes. The game's loader and the map tool read every picture through this one function.
struct CellCode {
    Ground ground = Ground::Void;
    Object object = Object::None;
    int green = 0;       // the code of what stands there, as the map tool reports it
    float light = 0.0f;  // a source's
    Setting setting = Setting::None;
    int value = 0;  // the blue: what the setting is set to
};

constexpr CellCode decodePixel(int red, int green, int blue, int x, int width) {
    CellCode code;
    code.ground = groundForRed(red);
    code.object = code.ground == Ground::Floor ? objectForGreen(green) : Object::None;
    code.green = green;
    code.light = code.object == Object::Source ? sourceLight(green) : 0.0f;
    code.setting = settingAt(x, width);
    code.value = blue;
    return code;
}

// Visits every cell of a picture of 3 bytes a pixel in the order the game loads them: rows
// arrive bottom first and left to right, and the picture's right edge is column 0, so
// visit(x, y, code) runs for y upwards and, in each row, x downwards.
template <class Visit>
void forEachCell(const unsigned char* pixels, int width, int height, Visit&& visit) {
    const unsigned char* p = pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = width - 1; x >= 0; --x, p += 3) {
            visit(x, y, decodePixel(p[0], p[1], p[2], x, width));
        }
    }
}

}  // namespace mapcodes
