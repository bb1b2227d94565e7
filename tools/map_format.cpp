#include "map_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "entities/player.h"
#include "platform/files.h"

namespace content {

namespace {

// n & (n - 1) clears the lowest set bit, so the result is 0 when there was just one: 16 & 15 is 0,
// while 12 & 11 leaves 8. The test n > 0 is needed because 0 would pass the bit test.
bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// A string of nothing but blanks gives an empty string; the early return also keeps npos out of
// the arithmetic below.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return "";
    }
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string lineError(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// Accepts what strtol accepts, leading blanks and a sign included, but the number must run to the
// end of the text: "12" passes, "12x" does not. A number too long for a long comes back as the
// type's limit, which the 0 to 255 range used here rejects. On failure out keeps its old value.
bool parseInt(const std::string& text, int lo, int hi, int& out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// Symbols with a fixed meaning; a legend may not redefine them.
constexpr const char* kReserved = ".#b _@*o";

}  // namespace

int greenForStrength(float s) {
    if (s > 0.0f) {
        return std::clamp(127 + static_cast<int>(std::lround(127.0f * s)), 128, 254);
    }
    return std::clamp(127 + static_cast<int>(std::lround(63.0f * s)), 64, 126);
}

// Shares its conversion with decode, so a strength shown for a code is the one the check reports.
// Rounding to a whole code means a strength need not come back exactly as it went in.
float strengthForGreen(int green) {
    return mapcodes::sourceLight(green);
}

// The return after the switch catches a value that matches no case and makes it solid ground,
// which the walk search treats as closed.
CellKind cellKind(mapcodes::Ground g) {
    switch (g) {
        case mapcodes::Ground::Void:
            return CellKind::Void;
        case mapcodes::Ground::Floor:
            return CellKind::Floor;
        case mapcodes::Ground::Breakable:
            return CellKind::Breakable;
        case mapcodes::Ground::Stone:
            return CellKind::Stone;
    }
    return CellKind::Stone;
}

// The inverse of cellKind; compile uses it to get from a cell to the red value. A new kind needs a
// case in both, or it turns to stone on the way.
mapcodes::Ground ground(CellKind kind) {
    switch (kind) {
        case CellKind::Void:
            return mapcodes::Ground::Void;
        case CellKind::Floor:
            return mapcodes::Ground::Floor;
        case CellKind::Breakable:
            return mapcodes::Ground::Breakable;
        case CellKind::Stone:
            return mapcodes::Ground::Stone;
    }
    return mapcodes::Ground::Stone;
}

// Works in two stages: lines are read as keys until "map:", and from there on as raw rows, which
// are checked and converted once the text has ended. So the legend and settings must come before
// the map, in any order among themselves, and a repeated key replaces the earlier value. On
// failure error says why and out may be partly filled.
bool parseSource(const std::string& text, MapSource& out, std::string& error) {
    out = MapSource();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool haveTitle = false, haveGoal = false, inMap = false;
    int mapStart = 0;
    std::vector<std::string> rows;
    // 0 marks a symbol without a meaning. It cannot clash with a real entry, because
    // greenForStrength returns nothing below 64.
    int legend[256] = {0};  // symbol -> green code

    while (std::getline(in, line)) {
        ++lineNo;
        // Map rows are not trimmed, so a carriage return left by Windows line ends would count as
        // one more cell in each row.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Rows are kept as they stand: leading blanks are void cells, and a '#' at the front is
        // stone here, not a comment.
        if (inMap) {
            rows.push_back(line);
            continue;
        }
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#') {
            continue;
        }
        // The first colon splits the line, so a value may hold more of them: "title: Dusk: part
        // two" gives the title "Dusk: part two".
        const auto colon = t.find(':');
        if (colon == std::string::npos) {
            error = lineError(lineNo, "expected \"key: value\", got \"" + t + "\"");
            return false;
        }
        const std::string key = trim(t.substr(0, colon));
        const std::string value = trim(t.substr(colon + 1));
        if (key == "title") {
            if (value.empty()) {
                error = lineError(lineNo, "the title is empty");
                return false;
            }
            out.title = value;
            haveTitle = true;
        } else if (key == "goal" || key == "bombs" || key == "lights") {
            int v = 0;
            if (!parseInt(value, 0, 255, v)) {
                error = lineError(lineNo, key + " must be a whole number from 0 to 255");
                return false;
            }
            if (key == "goal") {
                out.goal = v;
                haveGoal = true;
            } else if (key == "bombs") {
                out.bombs = v;
            } else {
                out.lights = v;
            }
        } else if (key == "legend") {
            // legend: SYMBOL light|dark STRENGTH
            std::istringstream words(value);
            // A missing word leaves its string empty, which the test below relies on. An empty
            // strength needs its own check there, because strtof stops at once on the terminator
            // and would look like a complete parse. The read into extra catches a fourth word.
            std::string symbol, kind, strength, extra;
            words >> symbol >> kind >> strength;
            char* end = nullptr;
            const float s = std::strtof(strength.c_str(), &end);
            if (symbol.size() != 1 || (kind != "light" && kind != "dark") || strength.empty() ||
                *end != '\0' || (words >> extra)) {
                error = lineError(lineNo, "expected \"legend: SYMBOL light|dark STRENGTH\"");
                return false;
            }
            const unsigned char c = static_cast<unsigned char>(symbol[0]);
            // The map's switch handles the reserved symbols before it looks at the legend, so an
            // entry for one of them would have no effect; it is refused here instead.
            if (std::string(kReserved).find(static_cast<char>(c)) != std::string::npos) {
                error = lineError(lineNo, "'" + symbol + "' already has a meaning");
                return false;
            }
            // Written as a negated range so that "nan", which strtof accepts, is refused too: each
            // comparison with it is false.
            if (!(s > 0.0f && s <= 1.0f)) {
                error = lineError(lineNo, "a strength lies above 0 and at most 1");
                return false;
            }
            // The sign picks the half of the code range: "light 0.5" is stored as 191 and "dark
            // 0.5" as 95.
            legend[c] = greenForStrength(kind == "light" ? s : -s);
        } else if (key == "map") {
            if (!value.empty()) {
                error = lineError(lineNo, "the map starts on the line after \"map:\"");
                return false;
            }
            inMap = true;
            // The file line of the first row, so that mapStart + r names the line of row r in an
            // error.
            mapStart = lineNo + 1;
        } else {
            error = lineError(lineNo, "unknown key \"" + key + "\"");
            return false;
        }
    }
    // Only truly empty lines end the map: a row of blanks is a row of void.
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    if (!haveTitle) {
        error = "no \"title:\" line";
        return false;
    }
    if (!haveGoal) {
        error = "no \"goal:\" line";
        return false;
    }
    if (rows.empty()) {
        error = "no map: add \"map:\" followed by the rows";
        return false;
    }
    // The first row sets the width that the others must match. Reading rows[0] relies on the check
    // for an empty list just above.
    const int width = static_cast<int>(rows[0].size());
    const int height = static_cast<int>(rows.size());
    for (int r = 0; r < height; ++r) {
        if (static_cast<int>(rows[r].size()) != width) {
            error = lineError(mapStart + r, "the row has " + std::to_string(rows[r].size()) +
                                                " cells, the first row " + std::to_string(width));
            return false;
        }
    }
    // The lower limit of 4 also protects compile, which writes settings into three different cells
    // of each row. A side of 48 is within the limits but is refused for not being a power of two.
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || width < 4 || height < 4 || width > 64 ||
        height > 64) {
        error = "the map is " + std::to_string(width) + " x " + std::to_string(height) +
                "; each side must be 4, 8, 16, 32 or 64 cells so the colour codes survive";
        return false;
    }
    out.width = width;
    out.height = height;
    out.cells.assign(static_cast<std::size_t>(width) * height, CellKind::Void);
    bool havePlayer = false;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const unsigned char ch = static_cast<unsigned char>(rows[r][c]);
            // Text columns run against x and text rows against y: in an 8 x 8 map the top left
            // character becomes cell (7, 7) and the bottom right one (0, 0). compile turns x round
            // once more, so column c of the text ends up as pixel c of its row.
            const int x = width - 1 - c;
            const int y = height - 1 - r;
            // Floor is the default because each object stands on floor: the object symbols below
            // set just a green code, and decode looks for objects on floor pixels alone.
            CellKind kind = CellKind::Floor;
            int green = 0;
            switch (ch) {
                case '.':
                    break;
                case '#':
                    kind = CellKind::Stone;
                    break;
                case 'b':
                    kind = CellKind::Breakable;
                    break;
                case ' ':
                case '_':
                    kind = CellKind::Void;
                    break;
                case '@':
                    green = kGreenPlayer;
                    break;
                case '*':
                    green = greenForStrength(1.0f);
                    break;
                case 'o':
                    green = greenForStrength(-1.0f);
                    break;
                default:
                    // ch is unsigned, so a byte above 127 indexes the table from the front and not
                    // with a negative number.
                    green = legend[ch];
                    if (green == 0) {
                        error = lineError(mapStart + r, std::string("unknown symbol '") +
                                                            static_cast<char>(ch) + "'");
                        return false;
                    }
            }
            // Cells are stored by row from y = 0, the bottom of the drawn map, with x rising
            // inside a row.
            out.cells[static_cast<std::size_t>(y) * width + x] = kind;
            if (green == 0) {
                continue;
            }
            if (green == kGreenPlayer) {
                if (havePlayer) {
                    error = lineError(mapStart + r, "a second player start");
                    return false;
                }
                havePlayer = true;
                // The stocks are read from the row's first pixels; in the top row a start
                // after them would be created too late to receive them.
                if (y == height - 1 && x < width - 3) {
                    error = lineError(mapStart + r,
                                      "a player start in the top row must be among its first "
                                      "three cells, or it keeps the default stocks");
                    return false;
                }
            }
            out.objects.push_back({x, y, green});
        }
    }
    return true;
}

// Puts the path in front of a parse error, so the message names both file and line. If the file
// cannot be read, out is left as it was.
bool readSource(const std::string& path, MapSource& out, std::string& error) {
    std::string text;
    if (!files::readFile(path, files::kMapSourceLimit, text)) {
        error = "cannot read " + path;
        return false;
    }
    if (!parseSource(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Expects a source that parseSource accepted: with fewer than three cells across, the settings
// below would land outside their row. Channels start at 0, which means no object in green and no
// setting in blue, so just the cells that carry something are written afterwards.
platform::Image compile(const MapSource& source) {
    platform::Image image;
    image.width = source.width;
    image.height = source.height;
    image.pixels.assign(static_cast<std::size_t>(source.width) * source.height * 3, 0);
    // Pixel i of a delivered row is cell x = width - 1 - i.
    auto at = [&](int x, int y) {
        // Returns the address of a pixel's red byte, with green and blue behind it. In a map 8
        // wide, cell (7, 0) is at byte 0 and cell (0, 1) at (8 + 7) * 3 = 45.
        return &image.pixels[(static_cast<std::size_t>(y) * source.width + (source.width - 1 - x)) *
                             3];
    };
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            at(x, y)[0] =
                static_cast<unsigned char>(mapcodes::paintedRed(ground(source.kind(x, y))));
        }
        // Every row carries the settings, so they hold whichever row the player starts in.
        at(source.width - 1, y)[2] = static_cast<unsigned char>(source.goal);
        at(source.width - 2, y)[2] = static_cast<unsigned char>(source.bombs);
        at(source.width - 3, y)[2] = static_cast<unsigned char>(source.lights);
    }
    // Objects touch green alone, so one may share its pixel with a setting in blue and the ground
    // in red.
    for (const MapObject& o : source.objects) {
        at(o.x, o.y)[1] = static_cast<unsigned char>(o.green);
    }
    return image;
}

std::vector<unsigned char> encodeTga(const platform::Image& image, bool runLength) {
    std::vector<unsigned char> out(18, 0);
    out[2] = runLength ? 10 : 2;  // true colour, run-length encoded or not
    out[12] = static_cast<unsigned char>(image.width & 0xff);
    out[13] = static_cast<unsigned char>(image.width >> 8);
    out[14] = static_cast<unsigned char>(image.height & 0xff);
    out[15] = static_cast<unsigned char>(image.height >> 8);
    out[16] = 24;
    out[17] = 0;  // bottom-left origin: the rows are stored bottom first, as delivered
    out.reserve(18 + image.pixels.size());
    auto pixel = [&](std::size_t i) {
        out.push_back(image.pixels[i * 3 + 2]);
        out.push_back(image.pixels[i * 3 + 1]);
        out.push_back(image.pixels[i * 3]);
    };
    const std::size_t count = image.pixels.size() / 3;
    if (!runLength) {
        for (std::size_t i = 0; i < count; ++i) {
            pixel(i);
        }
        return out;
    }
    auto same = [&](std::size_t a, std::size_t b) {
        return std::equal(image.pixels.begin() + a * 3, image.pixels.begin() + a * 3 + 3,
                          image.pixels.begin() + b * 3);
    };
    // Packets of at most 128 pixels that never cross a row (older readers need that): a run
    // of one repeated pixel from 2 on, otherwise literal pixels up to the next such run.
    const std::size_t width = image.width > 0 ? static_cast<std::size_t>(image.width) : 1;
    for (std::size_t row = 0; row < count; row += width) {
        const std::size_t end = std::min(count, row + width);
        std::size_t i = row;
        while (i < end) {
            std::size_t run = 1;
            while (i + run < end && run < 128 && same(i, i + run)) {
                ++run;
            }
            if (run >= 2) {
                out.push_back(static_cast<unsigned char>(0x80 | (run - 1)));
                pixel(i);
                i += run;
                continue;
            }
            std::size_t literal = 1;
            while (i + literal < end && literal < 128 &&
                   !(i + literal + 1 < end && same(i + literal, i + literal + 1))) {
                ++literal;
            }
            out.push_back(static_cast<unsigned char>(literal - 1));
            for (std::size_t k = 0; k < literal; ++k) {
                pixel(i + k);
            }
            i += literal;
        }
    }
    return out;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    return files::replaceFile(path, bytes.data(), bytes.size());
}

namespace {

// One write of a setting while the picture is scanned.
struct SettingWrite {
    int setting;  // 0 goal, 1 bombs, 2 lights
    // The cell's y, counted from the bottom; checkMap turns it into a row from the top for its
    // messages.
    int row;
    // The blue byte as found, 0 included; checkMap passes over zeros later.
    int value;
    bool applied;  // false when no player existed yet to receive a stock
};

DecodedMap decode(const platform::Image& image, std::vector<SettingWrite>* writes) {
    DecodedMap m;
    m.width = image.width;
    m.height = image.height;
    m.cells.assign(static_cast<std::size_t>(m.width) * m.height, CellKind::Void);
    const std::size_t needed = static_cast<std::size_t>(m.width) * m.height * 3;
    if (m.width <= 0 || m.height <= 0 || image.pixels.size() < needed) {
        m.width = m.height = 0;
        m.cells.clear();
        return m;
    }
    mapcodes::forEachCell(
        image.pixels.data(), m.width, m.height, [&](int x, int y, const mapcodes::CellCode& code) {
            m.cells[static_cast<std::size_t>(y) * m.width + x] = cellKind(code.ground);
            const int g = code.green;
            switch (code.object) {
                case mapcodes::Object::Player: {
                    // A new player starts with the game's light and default stocks.
                    const Player fresh;
                    m.entities.push_back({x, y, g, true, fresh.light});
                    m.hasPlayer = true;
                    m.playerX = x;
                    m.playerY = y;
                    m.bombs = fresh.bombs;
                    m.lights = fresh.lights;
                    break;
                }
                case mapcodes::Object::Source:
                    m.entities.push_back({x, y, g, false, code.light});
                    break;
                case mapcodes::Object::None:
                    break;
            }
            const int b = code.value;
            switch (code.setting) {
                case mapcodes::Setting::Goal:
                    m.goal = b;
                    if (writes)
                        writes->push_back({0, y, b, true});
                    break;
                case mapcodes::Setting::Bombs:
                    if (m.hasPlayer)
                        m.bombs = b;
                    if (writes)
                        writes->push_back({1, y, b, m.hasPlayer});
                    break;
                case mapcodes::Setting::Lights:
                    if (m.hasPlayer)
                        m.lights = b;
                    if (writes)
                        writes->push_back({2, y, b, m.hasPlayer});
                    break;
                case mapcodes::Setting::None:
                    break;
            }
        });
    return m;
}

std::string cellText(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// The forced sign tells light from darkness at a glance: 0.5 reads "+0.500" and -0.25 reads
// "-0.250".
std::string strengthText(float s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.3f", static_cast<double>(s));
    return buf;
}

// Where the figure can go. Positions are kept in twentieths of a cell, the length of one
// step, starting from the centre of the start cell; the footprint is the eight points 0.75
// (15 twentieths) from the centre, each of whose cells must be walkable. Integer division
// truncates toward zero, as the game's conversion does.
//
// Along each axis the positions fall into runs of about ten in which the footprint's points
// (p - 15, p, p + 15) stay in the same three cells. Whether the figure can stand depends on
// the runs only, and one step takes it within a pair of runs or into a neighbouring pair, so
// the search walks pairs of runs: a few per cell instead of four hundred positions.
//
// The search keeps one byte per pair: whether the figure can stand there and whether the
// search has been there. With the breakable walls opened, the figure stands everywhere it
// stood before and more, so that search carries the first one on instead of starting over.
class Reach {
  public:
    explicit Reach(const DecodedMap& m) : m_(m) {
        runsX_ = runs(kLo, m.width * 20 + 80);
        runsY_ = runs(kLo, m.height * 20 + 80);
        nx_ = runsX_.size();
        ny_ = runsY_.size();
    }

    bool canStand(int px, int py, bool open) const {
        static const int offsets[8][2] = {{15, 0},  {-15, 0},  {0, 15},   {0, -15},
                                          {15, 15}, {-15, 15}, {15, -15}, {-15, -15}};
        for (const auto& o : offsets) {
            if (!walkable((px + o[0]) / 20, (py + o[1]) / 20, open)) {
                return false;
            }
        }
        return true;
    }

    bool canMoveFrom(int startX, int startY) const {
        const int sx = startX * 20 + 10, sy = startY * 20 + 10;
        return canStand(sx + 1, sy, false) || canStand(sx - 1, sy, false) ||
               canStand(sx, sy + 1, false) || canStand(sx, sy - 1, false);
    }

    // Floor cells touched by the footprint anywhere the figure can walk from the start with
    // the breakable walls closed; with `opened`, also those with them open.
    std::vector<bool> covered(int startX, int startY, std::vector<bool>* opened) {
        const int sx = startX * 20 + 10, sy = startY * 20 + 10;
        const std::size_t start = runAt(runsY_, sy) * nx_ + runAt(runsX_, sx);
        state_.assign(nx_ * ny_, 0);
        edges_.assign((static_cast<std::size_t>(m_.width) + 1) * m_.height, 0);
        markStanding(false);
        if (canStand(sx, sy, false)) {
            fill({start});
        }
        std::vector<bool> closed = cover();
        if (opened != nullptr) {
            markStanding(true);
            std::vector<std::size_t> seeds = frontier();
            if (canStand(sx, sy, true)) {
                seeds.push_back(start);
            }
            fill(seeds);
            *opened = cover();
        }
        state_ = std::vector<unsigned char>();
        edges_ = std::vector<std::int16_t>();
        return closed;
    }

  private:
    static constexpr int kLo = -40;
    static constexpr unsigned char kStands = 1, kSeen = 2;
    static constexpr std::uint64_t kEight = 0x0101010101010101ull;  // bit 0 of every byte

    static std::uint64_t chunk(const unsigned char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }

    bool walkable(int cx, int cy, bool open) const {
        if (cx < 0 || cy < 0 || cx >= m_.width || cy >= m_.height) {
            return false;
        }
        const CellKind k = m_.kind(cx, cy);
        return k == CellKind::Floor || (open && k == CellKind::Breakable);
    }

    // Sets whether the figure can stand at every pair, keeping where the search has been.
    void markStanding(bool open) {
        // For every run across in one row of cells: whether the run's three cells are
        // walkable there (bit 0), and whether its outer two are (bit 1; the footprint leaves
        // out its centre). The rows are asked for in order, so four are kept at a time. A
        // row's cells get two walls each side, which the runs at the ends reach into.
        constexpr int kPad = 2;
        const std::size_t width = static_cast<std::size_t>(m_.width);
        std::vector<unsigned char> walk(width + 2 * kPad + 1, 0);
        std::vector<std::uint32_t> runCells(nx_ * 3);
        for (std::size_t ix = 0; ix < nx_; ++ix) {
            for (int k = 0; k < 3; ++k) {
                runCells[ix * 3 + k] = static_cast<std::uint32_t>(runsX_[ix].cells[k] + kPad);
            }
        }
        std::vector<unsigned char> cellRows[4];
        int cellRowOf[4] = {-1, -1, -1, -1};
        const auto runsIn = [&](int cy) -> const unsigned char* {
            std::vector<unsigned char>& r = cellRows[cy & 3];
            if (cellRowOf[cy & 3] != cy) {
                cellRowOf[cy & 3] = cy;
                r.resize(nx_);
                for (int cx = 0; cx < m_.width; ++cx) {
                    walk[static_cast<std::size_t>(cx + kPad)] = walkable(cx, cy, open) ? 1 : 0;
                }
                const unsigned char* w = walk.data();
                const std::uint32_t* c = runCells.data();
                for (std::size_t ix = 0; ix < nx_; ++ix, c += 3) {
                    const int ends = w[c[0]] & w[c[2]];
                    r[ix] = static_cast<unsigned char>((ends & w[c[1]]) | (ends << 1));
                }
            }
            return r.data();
        };
        // Standing needs the rows of the footprint's three points inside the map.
        for (std::size_t iy = 0; iy < ny_; ++iy) {
            const int* c = runsY_[iy].cells;
            if (c[0] < 0 || c[2] >= m_.height) {
                continue;
            }
            const unsigned char* r0 = runsIn(c[0]);
            const unsigned char* r1 = runsIn(c[1]);
            const unsigned char* r2 = runsIn(c[2]);
            unsigned char* st = &state_[iy * nx_];
            std::size_t ix = 0;
            for (; ix + 8 <= nx_; ix += 8) {
                const std::uint64_t w =
                    (chunk(st + ix) & ~kEight) |
                    (chunk(r0 + ix) & (chunk(r1 + ix) >> 1) & chunk(r2 + ix) & kEight);
                std::memcpy(st + ix, &w, 8);
            }
            for (; ix < nx_; ++ix) {
                st[ix] = static_cast<unsigned char>((st[ix] & kSeen) |
                                                    (r0[ix] & (r1[ix] >> 1) & r2[ix] & 1));
            }
        }
    }

    // Unvisited pairs where the figure stands next to a visited one.
    std::vector<std::size_t> frontier() const {
        std::vector<std::size_t> seeds;
        const auto seen = [&](std::size_t ix, std::size_t iy) {
            return ix < nx_ && iy < ny_ && (state_[iy * nx_ + ix] & kSeen) != 0;
        };
        for (std::size_t iy = 0; iy < ny_; ++iy) {
            const unsigned char* row = &state_[iy * nx_];
            for (std::size_t ix = 0; ix < nx_; ++ix) {
                // Bytes of exactly kStands are standing and unvisited.
                if (ix % 8 == 0 && ix + 8 <= nx_) {
                    const std::uint64_t w = chunk(row + ix);
                    if ((w & ~(w >> 1) & kEight) == 0) {
                        ix += 7;
                        continue;
                    }
                }
                if (row[ix] == kStands && (seen(ix - 1, iy) || seen(ix + 1, iy) ||
                                           seen(ix, iy - 1) || seen(ix, iy + 1))) {
                    seeds.push_back(iy * nx_ + ix);
                }
            }
        }
        return seeds;
    }

    // A scanline fill: a whole stretch of a row of pairs at a time, seeding the rows above
    // and below once per stretch they can be entered from. Eight pairs at a time where they
    // are all alike: open floor is most of a big map.
    void fill(std::vector<std::size_t> seeds) {
        while (!seeds.empty()) {
            const std::size_t ix = seeds.back() % nx_, iy = seeds.back() / nx_;
            seeds.pop_back();
            unsigned char* row = &state_[iy * nx_];
            if (row[ix] != kStands) {
                continue;
            }
            std::size_t left = ix, right = ix;
            while (left >= 8 && chunk(row + left - 8) == kEight) {
                left -= 8;
            }
            while (left > 0 && row[left - 1] == kStands) {
                --left;
            }
            while (right + 8 < nx_ && chunk(row + right + 1) == kEight) {
                right += 8;
            }
            while (right + 1 < nx_ && row[right + 1] == kStands) {
                ++right;
            }
            std::memset(row + left, kStands | kSeen, right - left + 1);
            touch(left, right, iy);
            for (std::size_t y : {iy - 1, iy + 1}) {
                if (y >= ny_) {
                    continue;  // past either end, the first by wrapping round
                }
                const unsigned char* next = &state_[y * nx_];
                bool inStretch = false;
                std::size_t x = left;
                while (x <= right) {
                    if (x + 8 <= right + 1) {
                        const std::uint64_t w = chunk(next + x);
                        const bool none = (w & ~(w >> 1) & kEight) == 0;
                        if ((inStretch && w == kEight) || (!inStretch && none)) {
                            x += 8;
                            continue;
                        }
                    }
                    const bool enter = next[x] == kStands;
                    if (enter && !inStretch) {
                        seeds.push_back(y * nx_ + x);
                    }
                    inStretch = enter;
                    ++x;
                }
            }
        }
    }

    // The cells the footprint touches from a stretch of pairs in one row: the runs' cells
    // follow on from one another, so they make one block, kept as where it starts and ends
    // in each row of cells. A cell lies under a few stretches at most, so the sums stay small.
    void touch(std::size_t left, std::size_t right, std::size_t iy) {
        const std::size_t stride = static_cast<std::size_t>(m_.width) + 1;
        const int* cys = runsY_[iy].cells;
        const int first = std::max(runsX_[left].cells[0], 0);
        const int last = std::min(runsX_[right].cells[2], m_.width - 1);
        if (first > last) {
            return;
        }
        for (int cy = std::max(cys[0], 0); cy <= std::min(cys[2], m_.height - 1); ++cy) {
            const std::size_t at = static_cast<std::size_t>(cy) * stride;
            edges_[at + static_cast<std::size_t>(first)] += 1;
            edges_[at + static_cast<std::size_t>(last) + 1] -= 1;
        }
    }

    std::vector<bool> cover() const {
        const std::size_t width = static_cast<std::size_t>(m_.width);
        std::vector<bool> out(m_.cells.size(), false);
        for (std::size_t cy = 0; cy < static_cast<std::size_t>(m_.height); ++cy) {
            int depth = 0;
            for (std::size_t cx = 0; cx < width; ++cx) {
                depth += edges_[cy * (width + 1) + cx];
                const std::size_t i = cy * width + cx;
                if (depth > 0 && m_.cells[i] == CellKind::Floor) {
                    out[i] = true;
                }
            }
        }
        return out;
    }

    // Positions first..last of one axis, whose points p - 15, p and p + 15 lie in cells[0],
    // cells[1] and cells[2]. Where the centre point shares a cell with an outer one, the
    // cells the outer points need already include the centre's (every point but the centre
    // has a partner across it on the other axis), so the centre counts as being in cells[0]:
    // the runs on either side of a cell border then need the same cells, touch the same
    // cells, and make one run.
    struct Run {
        int cells[3];
        int first;
        int last;
    };

    static std::vector<Run> runs(int lo, int span) {
        std::vector<Run> out;
        for (int p = lo; p < lo + span; ++p) {
            const int c0 = (p - 15) / 20, c2 = (p + 15) / 20;
            const int centre = p / 20;
            const int c1 = centre == c2 ? c0 : centre;
            if (out.empty() || out.back().cells[0] != c0 || out.back().cells[1] != c1 ||
                out.back().cells[2] != c2) {
                out.push_back({{c0, c1, c2}, p, p});
            } else {
                out.back().last = p;
            }
        }
        return out;
    }

    // The search has no end test: p must not lie past the last run. The margin added in the
    // constructor ensures that for a start inside the map.
    static std::size_t runAt(const std::vector<Run>& runs, int p) {
        std::size_t i = 0;
        while (runs[i].last < p) {
            ++i;
        }
        return i;
    }

    const DecodedMap& m_;
    std::vector<Run> runsX_, runsY_;
    std::size_t nx_ = 0, ny_ = 0;
    std::vector<unsigned char> state_;
    std::vector<std::int16_t> edges_;
};

}  // namespace

DecodedMap decodeMap(const platform::Image& image) {
    return decode(image, nullptr);
}

std::vector<bool> reachableFloor(const DecodedMap& m, bool breakableOpen, int startX, int startY) {
    Reach reach(m);
    if (!breakableOpen) {
        return reach.covered(startX, startY, nullptr);
    }
    std::vector<bool> opened;
    reach.covered(startX, startY, &opened);
    return opened;
}

CheckReport checkMap(const platform::Image& image, int fileWidth, int fileHeight, bool backdrop) {
    CheckReport rep;
    std::vector<SettingWrite> writes;
    const DecodedMap m = decode(image, &writes);
    auto warn = [&](const std::string& s) { rep.warnings.push_back(s); };
    auto fact = [&](const std::string& s) { rep.facts.push_back(s); };

    if (isPowerOfTwo(fileWidth) && isPowerOfTwo(fileHeight)) {
        fact("size: " + std::to_string(m.width) + " x " + std::to_string(m.height) +
             " cells; the sides are powers of two, so every colour code is kept");
    } else {
        fact("size: " + std::to_string(m.width) + " x " + std::to_string(m.height) + " cells");
        warn("the picture is " + std::to_string(fileWidth) + " x " + std::to_string(fileHeight) +
             ", whose sides are not powers of two: the game scales it to " +
             std::to_string(m.width) + " x " + std::to_string(m.height) +
             " and blends neighbouring colour codes");
    }
    if (m.width == 0) {
        warn("the picture holds no cells");
        return rep;
    }

    int counts[4] = {0, 0, 0, 0};  // floor, breakable, stone, void
    for (CellKind k : m.cells) {
        counts[k == CellKind::Floor       ? 0
               : k == CellKind::Breakable ? 1
               : k == CellKind::Stone     ? 2
                                          : 3] += 1;
    }
    fact("cells: " + std::to_string(counts[0]) + " floor, " + std::to_string(counts[1]) +
         " breakable wall, " + std::to_string(counts[2]) + " stone wall, " +
         std::to_string(counts[3]) + " void");

    fact("goal: " + std::to_string(m.goal) + " % of the floor lit");
    if (m.goal == 0) {
        warn("the goal is 0 %: the level counts as won at its first lighting step");
    } else if (m.goal > 100) {
        warn("the goal is " + std::to_string(m.goal) +
             " %, above 100: no amount of light can reach it");
    }

    // A map may hold millions of entities: past a screenful, the rest are only counted.
    constexpr std::size_t kListed = 100;
    constexpr int kHidingWarnings = 20;
    int players = 0, hiding = 0;
    std::size_t lightCount = 0, darkCount = 0;
    std::vector<std::string> lights, darks;
    for (std::size_t i = 0; i < m.entities.size(); ++i) {
        const DecodedEntity& e = m.entities[i];
        if (e.player) {
            players += 1;
        } else if (e.green == 127) {
            if (++hiding <= kHidingWarnings) {
                warn("the entity of light 0 (green 127) at " + cellText(e.x, e.y) + " hides " +
                     std::to_string(i) +
                     " map entities created before it from the lighting and the player's "
                     "suction, and every source placed later stands in front of it only");
            }
        } else if (e.light > 0.0f) {
            if (++lightCount <= kListed) {
                lights.push_back(cellText(e.x, e.y) + " " + strengthText(e.light));
            }
        } else if (++darkCount <= kListed) {
            darks.push_back(cellText(e.x, e.y) + " " + strengthText(e.light));
        }
    }
    if (hiding > kHidingWarnings) {
        warn(std::to_string(hiding - kHidingWarnings) +
             " more entities of light 0 (green 127), each hiding the map entities created "
             "before it");
    }
    auto listed = [](std::size_t count, const std::vector<std::string>& items) {
        std::string s = std::to_string(count);
        for (std::size_t i = 0; i < items.size(); ++i) {
            s += (i == 0 ? ": " : ", ") + items[i];
        }
        if (count > items.size()) {
            s += ", and " + std::to_string(count - items.size()) + " more";
        }
        return s;
    };
    fact("lights: " + listed(lightCount, lights));
    fact("darkness sources: " + listed(darkCount, darks));

    if (m.hasPlayer) {
        fact("player start: cell " + cellText(m.playerX, m.playerY) + ", bombs " +
             std::to_string(m.bombs) + ", lights " + std::to_string(m.lights));
    } else {
        fact("player start: none");
    }
    if (backdrop) {
        if (players > 0) {
            warn("a backdrop needs no player start, and this one has " + std::to_string(players));
        }
    } else if (players == 0) {
        warn("no player start (green 255 on a floor pixel): the level cannot be played");
    } else if (players > 1) {
        warn(std::to_string(players) +
             " player starts: each makes a figure, and only the "
             "last one in the scan, at " +
             cellText(m.playerX, m.playerY) + ", is steered; the others stand as extra lights");
    }

    // Settings written in an earlier row and then replaced by a different value.
    static const char* names[3] = {"goal", "bombs", "lights"};
    const int finals[3] = {m.goal, m.bombs, m.lights};
    const int finalRow[3] = {m.height - 1, -1, -1};
    for (int s = 0; s < 3; ++s) {
        int lastApplied = s == 0 ? finalRow[0] : -1;
        if (s > 0) {
            for (const SettingWrite& w : writes) {
                if (w.setting == s && w.applied)
                    lastApplied = w.row;
            }
        }
        for (const SettingWrite& w : writes) {
            if (w.setting != s || w.value == 0 || w.value == finals[s] || w.row == lastApplied) {
                continue;
            }
            if (s > 0 && !m.hasPlayer) {
                continue;  // without a player the stocks mean nothing
            }
            const int pictureRow = m.height - 1 - w.row;
            if (w.applied) {
                warn(std::string("the ") + names[s] + " " + std::to_string(w.value) +
                     " in picture row " + std::to_string(pictureRow) +
                     " (from the top) is overwritten by a later row: the game uses " +
                     std::to_string(finals[s]));
            } else {
                warn(std::string("the ") + names[s] + " " + std::to_string(w.value) +
                     " in picture row " + std::to_string(pictureRow) +
                     " (from the top) comes before the player start in the scan and is "
                     "ignored: the game uses " +
                     std::to_string(finals[s]));
            }
        }
    }

    if (m.hasPlayer && !backdrop) {
        Reach reach(m);
        if (!reach.canMoveFrom(m.playerX, m.playerY)) {
            warn("the player cannot move from its start at " + cellText(m.playerX, m.playerY) +
                 ": every cell around it must be floor");
        } else {
            // Opening the breakable walls matters only where there are some.
            std::vector<bool> blasted;
            const std::vector<bool> walked =
                reach.covered(m.playerX, m.playerY, counts[1] > 0 ? &blasted : nullptr);
            if (counts[1] == 0) {
                blasted = walked;
            }
            int never = 0, needBombs = 0;
            std::string neverAt, needAt;
            for (int y = 0; y < m.height; ++y) {
                for (int x = 0; x < m.width; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * m.width + x;
                    if (m.cells[i] != CellKind::Floor || walked[i]) {
                        continue;
                    }
                    if (blasted[i]) {
                        if (m.bombs == 0) {
                            if (needBombs++ == 0)
                                needAt = cellText(x, y);
                        }
                    } else if (never++ == 0) {
                        neverAt = cellText(x, y);
                    }
                }
            }
            if (never > 0) {
                warn(std::to_string(never) +
                     " floor cells the player can never reach, even "
                     "with bombs, for instance " +
                     neverAt + " (the figure needs a corridor two cells wide)");
            }
            if (needBombs > 0) {
                warn(std::to_string(needBombs) +
                     " floor cells lie behind breakable walls the "
                     "player cannot open without bombs, and the map gives none, for "
                     "instance " +
                     needAt);
            }
        }
    }
    return rep;
}

// Returns false when the file cannot be read or decoded, and report is then empty. Warnings do not
// make it false: the caller has to look into the report for those.
bool checkFile(const std::string& path, bool backdrop, CheckReport& report) {
    report = CheckReport();
    std::vector<unsigned char> bytes;
    // The 18 bytes of the header must be there before the sides are read from it by hand.
    if (!files::readFile(path, files::kPictureLimit, bytes) || bytes.size() < 18) {
        return false;
    }
    // Low byte first, as encodeTga writes it: 44 and 1 make 44 + 256 = 300.
    const int fileWidth = bytes[12] | (bytes[13] << 8);
    const int fileHeight = bytes[14] | (bytes[15] << 8);
    platform::Image image;
    if (!platform::decodeTga(bytes.data(), bytes.size(), image)) {
        return false;
    }
    // Gives the file's memory back before the check allocates its own; clear() would keep the
    // allocation.
    bytes = std::vector<unsigned char>();
    report = checkMap(image, fileWidth, fileHeight, backdrop);
    return true;
}

}  // namespace content
