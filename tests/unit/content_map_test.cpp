// The level source format, the map compiler and the map checker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "entities/player.h"
#include "level/level.h"
#include "map_format.h"

namespace {

using content::CellKind;

// A map picture painted by hand, rows given top first and each left to right as a painter
// sees them. Blue settings go into the first three pixels of the picture row `settingsRow`.
struct Painted {
    // Must hold at least one row, and the rows must be equally long: the first one sets the width
    // of the picture.
    std::vector<std::string> rows;
    int goal = 50, bombs = 1, lights = 1;
    // Counts from the top, as rows does, so in an eight-row map 7 is the bottom row, which the
    // game scans first.
    int settingsRow = 0;
};

// Red carries the kind of cell, green the object on it and blue the settings. The buffer starts at
// zero, so blue stays 0 outside the three settings pixels. A symbol missing from the table makes
// at() throw.
platform::Image paint(const Painted& p) {
    // Objects share red 50 with plain floor, so the cell beneath them decodes as Floor.
    static const std::map<char, std::array<int, 3>> codes = {
        {'.', {50, 0, 0}},   {'#', {255, 0, 0}},  {'b', {180, 0, 0}}, {' ', {0, 0, 0}},
        {'@', {50, 255, 0}}, {'*', {50, 254, 0}}, {'o', {50, 64, 0}}, {'z', {50, 127, 0}},
    };
    platform::Image img;
    img.height = static_cast<int>(p.rows.size());
    img.width = static_cast<int>(p.rows[0].size());
    img.pixels.resize(static_cast<std::size_t>(img.width) * img.height * 3);
    for (int r = 0; r < img.height; ++r) {
        for (int c = 0; c < img.width; ++c) {
            // Delivered rows run bottom first.
            unsigned char* px =
                &img.pixels[(static_cast<std::size_t>(img.height - 1 - r) * img.width + c) * 3];
            const auto& code = codes.at(p.rows[r][c]);
            px[0] = static_cast<unsigned char>(code[0]);
            px[1] = static_cast<unsigned char>(code[1]);
            if (r == p.settingsRow && c < 3) {
                px[2] = static_cast<unsigned char>(c == 0 ? p.goal : c == 1 ? p.bombs : p.lights);
            }
        }
    }
    return img;
}

// Eight by eight, since sides must be powers of two, with the start far enough from the walls to
// move. It is the map without warnings that the cases below spoil one at a time.
const std::vector<std::string> kRoom = {
    "########", "#......#", "#......#", "#..@...#", "#......#", "#......#", "#......#", "########",
};

// Takes the rows by value, so kRoom stays intact and calls can be nested to change several cells.
std::vector<std::string> withCell(std::vector<std::string> rows, int r, int c, char ch) {
    rows[r][c] = ch;
    return rows;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

TEST(MapCheck, WarnsAboutEachLikelyMistake) {
    // A stone column cuts the room in two, and the floor on its right has no way in.
    const std::vector<std::string> pocket = {
        "################", "#......#.......#", "#......#.......#", "#..@...#.......#",
        "#......#.......#", "#......#.......#", "#......#.......#", "################",
    };
    // The figure reaches 0.75 of a cell to each side of its centre, 1.5 cells in all, so a
    // corridor one cell high keeps it out.
    const std::vector<std::string> narrow = {
        "################", "#......#########", "#......#########", "#..@............",
        "#......#########", "#......#########", "#......#########", "################",
    };
    // The same two halves with the dividing column made of bricks: whether the right one can be
    // reached now depends on having a bomb.
    std::vector<std::string> behindBricks = pocket;
    for (int r = 1; r <= 6; ++r)
        behindBricks[r][7] = 'b';

    struct Case {
        const char* name;
        Painted map;
        const char* warning;  // expected in exactly one warning; null for a clean map
    };
    // The numbers after the rows are goal, bombs, lights and settings row, with defaults for those
    // left out. The last case writes its settings into row 7, scanned before the start in row 3
    // exists, so its stocks go to nobody.
    const Case cases[] = {
        {"clean room", {kRoom}, nullptr},
        {"no player", {withCell(kRoom, 3, 3, '.')}, "no player start"},
        {"two players", {withCell(kRoom, 5, 5, '@')}, "2 player starts"},
        {"start beside a wall", {withCell(withCell(kRoom, 3, 3, '.'), 1, 1, '@')}, "cannot move"},
        {"goal 0", {kRoom, 0}, "goal is 0"},
        {"goal above 100", {kRoom, 101}, "above 100"},
        {"entity of light 0", {withCell(kRoom, 5, 2, 'z')}, "green 127"},
        {"sealed room", {pocket}, "can never reach"},
        {"corridor one cell wide", {narrow}, "can never reach"},
        {"bricks and no bombs", {behindBricks, 50, 0}, "without bombs"},
        {"bricks and a bomb", {behindBricks, 50, 1}, nullptr},
        {"goal painted in a lower row too", {kRoom}, "overwritten"},
        {"stocks painted before the player", {kRoom, 50, 3, 0, 7}, "ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Image img = paint(c.map);
        if (std::string(c.name) == "goal painted in a lower row too") {
            img.pixels[2] = 30;  // bottom row, first pixel: a goal the top row replaces
        }
        const content::CheckReport rep = content::checkMap(img, img.width, img.height, false);
        if (c.warning == nullptr) {
            EXPECT_TRUE(rep.warnings.empty()) << (rep.warnings.empty() ? "" : rep.warnings[0]);
            continue;
        }
        // Counts just the warnings with the expected words: a map may draw other warnings too, but
        // must not get this one twice.
        int hits = 0;
        for (const std::string& w : rep.warnings) {
            hits += w.find(c.warning) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(hits, 1) << joined(rep.warnings);
    }
}

// The figure's reach found position by position, a twentieth of a cell at a time, as the
// player moves: slow, and the measure of the checker's own search.
std::vector<bool> reachStepByStep(const content::DecodedMap& m, bool open, int startX, int startY) {
    // Cells outside the map are blocked. Bricks count as passable only when open is set, as if
    // they had been blown up.
    auto walkable = [&](int cx, int cy) {
        if (cx < 0 || cy < 0 || cx >= m.width || cy >= m.height)
            return false;
        const CellKind k = m.kind(cx, cy);
        return k == CellKind::Floor || (open && k == CellKind::Breakable);
    };
    // Tests eight points 15 units from the position, 20 units to a cell. From 30, the middle of
    // cell 1, they fall at 15 and 45, so cells 0 to 2 must be free. Division truncates toward
    // zero: -19 / 20 is still cell 0, and blocking starts at -20.
    auto canStand = [&](int px, int py) {
        for (int dx = -15; dx <= 15; dx += 15) {
            for (int dy = -15; dy <= 15; dy += 15) {
                if ((dx != 0 || dy != 0) && !walkable((px + dx) / 20, (py + dy) / 20))
                    return false;
            }
        }
        return true;
    };
    // A margin of two cells on each side. canStand already fails below -4, where the outer point
    // passes -19, so the margin is ample and at() gets no negative index.
    const int lo = -40, spanX = m.width * 20 + 80, spanY = m.height * 20 + 80;
    std::vector<bool> cover(m.cells.size(), false);
    std::vector<bool> seen(static_cast<std::size_t>(spanX) * spanY, false);
    auto at = [&](int px, int py) { return static_cast<std::size_t>(py - lo) * spanX + (px - lo); };
    std::vector<std::pair<int, int>> queue;
    const int sx = startX * 20 + 10, sy = startY * 20 + 10;
    // A start without room around it reaches nothing, not even its own cell.
    if (!canStand(sx, sy))
        return cover;
    queue.push_back({sx, sy});
    seen[at(sx, sy)] = true;
    // Goes by index because push_back may move the vector's storage while the loop runs. Entries
    // are not removed, so q alone separates the visited positions from the waiting ones.
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const int px = queue[q].first, py = queue[q].second;
        // Here the centre point counts as well, unlike in canStand. Opened bricks can be walked
        // through but are not marked, since the result is about floor.
        for (int dx = -15; dx <= 15; dx += 15) {
            for (int dy = -15; dy <= 15; dy += 15) {
                const int cx = (px + dx) / 20, cy = (py + dy) / 20;
                if (cx >= 0 && cy >= 0 && cx < m.width && cy < m.height &&
                    m.kind(cx, cy) == CellKind::Floor) {
                    cover[static_cast<std::size_t>(cy) * m.width + cx] = true;
                }
            }
        }
        // Single-unit steps, so a wall cannot be jumped.
        const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& mv : moves) {
            const int nx = px + mv[0], ny = py + mv[1];
            // The bounds come first because seen is indexed right after them.
            if (nx < lo || ny < lo || nx >= lo + spanX || ny >= lo + spanY || seen[at(nx, ny)] ||
                !canStand(nx, ny)) {
                continue;
            }
            // Marked when queued, not when visited, so no position enters the queue twice.
            seen[at(nx, ny)] = true;
            queue.push_back({nx, ny});
        }
    }
    return cover;
}

// Random maps with walls, bricks and void up to the edges (where truncation toward zero
// widens the outer cells), from every kind of start.
TEST(MapCheck, ReachMatchesTheFigureMovingStepByStep) {
    // A fixed seed gives the same maps on each run with the same C library, so a failing map
    // number can be found again.
    std::srand(7);
    int reachedSome = 0;
    for (int n = 0; n < 200; ++n) {
        content::DecodedMap m;
        m.width = 4 + std::rand() % 13;
        m.height = 4 + std::rand() % 13;
        // Stone, bricks and void each get one chance in density, from 1 in 6 on crowded maps to 1
        // in 45 on nearly empty ones.
        const int density = 6 + std::rand() % 40;
        for (int i = 0; i < m.width * m.height; ++i) {
            const int r = std::rand() % density;
            m.cells.push_back(r == 0   ? CellKind::Stone
                              : r == 1 ? CellKind::Breakable
                              : r == 2 ? CellKind::Void
                                       : CellKind::Floor);
        }
        // Mostly a start with room around it; now and then one against the edge.
        const int x = std::rand() % m.width, y = std::rand() % m.height;
        // Clears the three by three block around the start, except when n is a multiple of 8.
        // Those 25 maps keep whatever was drawn there, so starts in walls are tried too.
        for (int cy = y - 1; cy <= y + 1 && n % 8 != 0; ++cy) {
            for (int cx = x - 1; cx <= x + 1; ++cx) {
                if (cx >= 0 && cy >= 0 && cx < m.width && cy < m.height) {
                    m.cells[static_cast<std::size_t>(cy) * m.width + cx] = CellKind::Floor;
                }
            }
        }
        for (bool open : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "map " << n << (open ? " opened" : " closed"));
            const std::vector<bool> expected = reachStepByStep(m, open, x, y);
            ASSERT_EQ(content::reachableFloor(m, open, x, y), expected);
            // Counts the runs, out of 400, that cover more than four cells. Two searches that both
            // found nothing would agree without proving anything.
            reachedSome += std::count(expected.begin(), expected.end(), true) > 4 ? 1 : 0;
        }
    }
    EXPECT_GT(reachedSome, 100) << "most maps should let the figure walk somewhere";
}

// A map full of sources lists a screenful and counts the rest, so that the report of the
// largest map stays short.
TEST(MapCheck, ManySourcesAreCountedPastTheFirstHundred) {
    // Sixteen rows of sixteen lights make 256 sources: 100 are listed and 156 counted. The last
    // argument marks a backdrop, so the absence of a player adds no warning.
    const content::CheckReport lights = content::checkMap(
        paint({std::vector<std::string>(16, std::string(16, '*'))}), 16, 16, true);
    ASSERT_GE(lights.facts.size(), 4u);
    const std::string& listing = lights.facts[3];
    // Searching backwards from position 0 tests for a prefix. The scan starts in the bottom row at
    // the highest x, hence (15, 0) comes first.
    EXPECT_EQ(listing.rfind("lights: 256: (15, 0) +1.000, ", 0), 0u) << listing;
    // Each listed source opens one bracket, so this counts the entries.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '('), 100);
    EXPECT_NE(listing.find(", and 156 more"), std::string::npos) << listing;

    const content::CheckReport hiding =
        content::checkMap(paint({std::vector<std::string>(8, std::string(8, 'z'))}), 8, 8, true);
    int each = 0;
    for (const std::string& w : hiding.warnings) {
        // The prefix picks out the warnings about single entities. The summary begins with a
        // number and is not counted: 20 + 44 = 64.
        each += w.rfind("the entity of light 0", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(each, 20);
    EXPECT_EQ(hiding.warnings.back(),
              "44 more entities of light 0 (green 127), each hiding the map entities created "
              "before it");
}

TEST(MapCheck, SidesThatAreNotPowersOfTwoAreReported) {
    platform::Image img = paint({{"######", "#....#", "#.@..#", "######"}});
    // Kept before scaling, which widens the picture from 6 to 8. The checker needs the file's own
    // sides to report them, as the scaled picture no longer shows them.
    const int fileWidth = img.width;
    platform::scaleToPowerOfTwo(img);  // what the game's reader does with it
    ASSERT_EQ(img.width, 8);
    const content::CheckReport rep = content::checkMap(img, fileWidth, 4, false);
    ASSERT_FALSE(rep.warnings.empty());
    EXPECT_NE(rep.warnings[0].find("6 x 4, whose sides are not powers of two"), std::string::npos);
}

TEST(MapCheck, BackdropNeedsNoPlayer) {
    // A light takes the place of the start, so the same room serves as a backdrop without a
    // player.
    const platform::Image withoutPlayer = paint({withCell(kRoom, 3, 3, '*')});
    EXPECT_TRUE(content::checkMap(withoutPlayer, 8, 8, true).warnings.empty());
    const content::CheckReport rep = content::checkMap(paint({kRoom}), 8, 8, true);
    ASSERT_EQ(rep.warnings.size(), 1u);
    EXPECT_NE(rep.warnings[0].find("needs no player"), std::string::npos);
}

TEST(MapDecode, FollowsTheScanOrderOfTheGame) {
    // Two starts: the later one in the scan (higher picture row, then further right) wins,
    // and its stocks are the settings of the rows scanned after it was made.
    Painted p{withCell(kRoom, 5, 5, '@'), 40, 2, 3};
    const content::DecodedMap m = content::decodeMap(paint(p));
    ASSERT_EQ(m.entities.size(), 2u);
    // x counts from the right edge and y from the bottom. The start of kRoom, in row 3 and column
    // 3, is cell (4, 4). The added one in row 5 is scanned earlier and loses.
    EXPECT_EQ(m.playerX, 8 - 1 - 3);
    EXPECT_EQ(m.playerY, 8 - 1 - 3);
    EXPECT_EQ(m.goal, 40);
    EXPECT_EQ(m.bombs, 2);
    EXPECT_EQ(m.lights, 3);
    // The bottom-right pixel is cell (0, 0).
    EXPECT_EQ(m.kind(0, 0), CellKind::Stone);
    EXPECT_EQ(m.kind(1, 1), CellKind::Floor);
}

// The level as the game's loader builds it from a picture, in a scratch data directory.
class LoadedPicture {
  public:
    LoadedPicture() {
        char tmpl[] = "/tmp/brimvale-decode-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            ADD_FAILURE() << "no scratch directory";
            return;
        }
        dir_ = tmpl;
        char buf[PATH_MAX];
        saved_ = getcwd(buf, sizeof buf) ? buf : ".";
        ok_ = system(("mkdir -p " + dir_ + "/lvls").c_str()) == 0 && chdir(dir_.c_str()) == 0;
    }
    ~LoadedPicture() {
        level.clear();
        if (chdir(saved_.c_str()) != 0 || system(("rm -rf " + dir_).c_str()) != 0) {
            ADD_FAILURE() << "cannot clean up " << dir_;
        }
    }
    bool load(const platform::Image& img) {
        const std::string name = "m" + std::to_string(n_++);
        return ok_ && content::writeFile("lvls/" + name + ".tga", content::encodeTga(img)) &&
               level.load(name);
    }
    Level level;

  private:
    std::string dir_, saved_;
    bool ok_ = false;
    int n_ = 0;
};

// The map tool's reading of a picture is the loader's: the same cells, entities in the
// same order, the same player, stocks and goal.
void expectToolReadsAsTheLoader(const platform::Image& img, const Level& level) {
    const content::DecodedMap m = content::decodeMap(img);
    ASSERT_EQ(m.width, level.width);
    ASSERT_EQ(m.height, level.height);
    for (int y = 0; y < level.height; ++y) {
        for (int x = 0; x < level.width; ++x) {
            const Cell& c = level.cell(x, y);
            const CellKind loaded = c.noFloor     ? CellKind::Void
                                    : !c.wall     ? CellKind::Floor
                                    : c.breakable ? CellKind::Breakable
                                                  : CellKind::Stone;
            ASSERT_EQ(m.kind(x, y), loaded) << x << ", " << y;
        }
    }
    ASSERT_EQ(m.entities.size(), level.entities.size());
    auto it = level.entities.rbegin();  // the list holds the scan reversed
    for (const content::DecodedEntity& e : m.entities) {
        ASSERT_EQ((*it)->light, e.light) << e.x << ", " << e.y;
        ASSERT_EQ((*it)->x, e.x + 0.5f);
        ASSERT_EQ((*it)->y, e.y + 0.5f);
        ASSERT_EQ(dynamic_cast<const Player*>(*it) != nullptr, e.player);
        ++it;
    }
    ASSERT_EQ(level.player != nullptr, m.hasPlayer);
    if (level.player) {
        EXPECT_EQ(level.player->x, m.playerX + 0.5f);
        EXPECT_EQ(level.player->y, m.playerY + 0.5f);
        EXPECT_EQ(level.player->bombs, m.bombs);
        EXPECT_EQ(level.player->lights, m.lights);
    }
    EXPECT_EQ(level.goalPercent, m.goal);
}

// The checker reads pictures by the loader's rules, hand-painted oddities included: two
// starts, stocks painted before the start, a lightless entity, settings on object pixels.
TEST(MapDecode, AgreesWithTheGamesLoader) {
    Painted stocksFirst{withCell(kRoom, 5, 5, '@'), 50, 3, 0, 7};
    Painted onSettings{withCell(withCell(kRoom, 0, 1, '*'), 6, 5, 'o'), 60, 2, 9};
    onSettings.rows[0] = ".*......";
    const Painted maps[] = {{withCell(kRoom, 5, 5, '@'), 40, 2, 3},
                            stocksFirst,
                            {withCell(kRoom, 5, 2, 'z')},
                            onSettings};
    LoadedPicture loaded;
    int n = 0;
    for (const Painted& p : maps) {
        SCOPED_TRACE(n++);
        const platform::Image img = paint(p);
        ASSERT_TRUE(loaded.load(img));
        expectToolReadsAsTheLoader(img, loaded.level);
    }
}

// Every red with every green, each row's settings with a blue of its own: one picture holds
// each colour code, and each goes through the one pixel decoder to what the loader and the
// map tool make of it.
TEST(MapDecode, EveryColourCodeMeansTheSameToTheLoaderAndTheTool) {
    platform::Image img;
    img.width = img.height = 256;
    img.pixels.resize(256 * 256 * 3);
    for (int row = 0; row < 256; ++row) {
        for (int col = 0; col < 256; ++col) {
            unsigned char* px = &img.pixels[(static_cast<std::size_t>(row) * 256 + col) * 3];
            px[0] = static_cast<unsigned char>(row);
            px[1] = static_cast<unsigned char>(col);
            px[2] = static_cast<unsigned char>((7 * row + col) % 256);
        }
    }
    LoadedPicture loaded;
    ASSERT_TRUE(loaded.load(img));
    const Level& level = loaded.level;
    expectToolReadsAsTheLoader(img, level);

    // Cell by cell against the decoder: the loader's ground and the entities that stand there.
    std::map<std::pair<int, int>, const Entity*> standing;
    for (const Entity* e : level.entities) {
        standing[{static_cast<int>(e->x), static_cast<int>(e->y)}] = e;
    }
    std::map<mapcodes::Object, std::size_t> placed;
    mapcodes::forEachCell(
        img.pixels.data(), 256, 256, [&](int x, int y, const mapcodes::CellCode& code) {
            const Cell& c = level.cell(x, y);
            EXPECT_EQ(c.noFloor, code.ground == mapcodes::Ground::Void);
            EXPECT_EQ(c.breakable, code.ground == mapcodes::Ground::Breakable);
            EXPECT_EQ(c.isFloor(), code.ground == mapcodes::Ground::Floor);
            const auto found = standing.find({x, y});
            const Entity* e = found == standing.end() ? nullptr : found->second;
            ASSERT_EQ(e != nullptr, code.object != mapcodes::Object::None) << x << ", " << y;
            if (e == nullptr) {
                return;
            }
            placed[code.object] += 1;
            EXPECT_EQ(dynamic_cast<const Player*>(e) != nullptr,
                      code.object == mapcodes::Object::Player);
            if (code.object == mapcodes::Object::Source) {
                EXPECT_EQ(e->light, code.light);
            }
        });
    // One entity for each object code on the floor (rows 1..100), sources and starts among them.
    std::size_t total = 0;
    for (const auto& [object, count] : placed) {
        total += count;
    }
    EXPECT_EQ(level.entities.size(), total);
    EXPECT_GT(placed[mapcodes::Object::Source], 0u);
    EXPECT_EQ(placed[mapcodes::Object::Player], 100u);
    // The last row scanned sets the goal.
    EXPECT_EQ(level.goalPercent, (7 * 255 + 0) % 256);
}

// A source with every symbol; rows are 16 wide.
const char* kSource = R"(# a comment
title: All Things
goal: 64
bombs: 3
lights: 2
legend: a light 0.5
legend: d dark 0.25
map:
################
#..*.....o.....#
#..............#
#..a...@...d...#
#bbbbb....bbbbb#
#..............#
#..............#
#..............#
#..............#
#..............#
#..............#
#..............#
#..............#
#..............#
#      __      #
################
)";

TEST(MapSource, CompilesToThePictureTheGameReads) {
    content::MapSource src;
    std::string error;
    ASSERT_TRUE(content::parseSource(kSource, src, error)) << error;
    EXPECT_EQ(src.title, "All Things");
    ASSERT_EQ(src.width, 16);
    ASSERT_EQ(src.height, 16);

    // Through the file format and the game's own reader and back.
    const std::vector<unsigned char> file = content::encodeTga(content::compile(src));
    platform::Image img;
    ASSERT_TRUE(platform::decodeTga(file.data(), file.size(), img));
    const content::DecodedMap m = content::decodeMap(img);
    EXPECT_EQ(m.cells, src.cells);
    EXPECT_EQ(m.goal, 64);
    EXPECT_EQ(m.bombs, 3);
    EXPECT_EQ(m.lights, 2);
    ASSERT_EQ(m.entities.size(), src.objects.size());
    // Keyed by cell because the source and the scan list objects in different orders. An entity on
    // a cell without an object finds 0 here and fails the comparison.
    std::map<std::pair<int, int>, int> greens;
    for (const auto& o : src.objects)
        greens[{o.x, o.y}] = o.green;
    for (const auto& e : m.entities) {
        EXPECT_EQ(greens[std::make_pair(e.x, e.y)], e.green) << e.x << "," << e.y;
    }
    // Text column 3 of text row 1 is cell x = 12, y = 14.
    EXPECT_EQ(greens[std::make_pair(12, 14)], 254);
    // Text row 3, column 3 is cell (12, 12). Light spans 127 codes above 127, so 0.5 gives 63.5,
    // rounded to 64.
    EXPECT_EQ(greens[std::make_pair(12, 12)], 127 + 64);  // light 0.5
    // Darkness spans just 63 codes, from 127 down to 64, so 0.25 gives 15.75, rounded to 16.
    EXPECT_EQ(greens[std::make_pair(4, 12)], 127 - 16);   // darkness 0.25
    EXPECT_EQ(greens[std::make_pair(6, 14)], 64);
    // Text row 14, column 6, where the source has a space.
    EXPECT_EQ(m.kind(9, 1), CellKind::Void);
    EXPECT_EQ(m.kind(1, 11), CellKind::Breakable);
    EXPECT_TRUE(content::checkMap(img, 16, 16, false).warnings.empty());
}

TEST(MapSource, RejectsMistakesWithTheirLine) {
    // A valid four by four map. Cases about the header end with it, so their one mistake is in the
    // lines before it.
    const std::string room = "map:\n####\n#@.#\n#..#\n####\n";
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"goal: 50\n" + room, "no \"title:\""},
        {"title: T\n" + room, "no \"goal:\""},
        {"title: T\ngoal: 256\n" + room, "line 2: goal must be"},
        {"title: T\ngoal: 5\nspeed: 3\n" + room, "line 3: unknown key"},
        {"title: T\ngoal: 5\nmap:\n####\n#@.#\n#..\n####\n", "line 6: the row has 3"},
        {"title: T\ngoal: 5\nmap:\n#####\n#@..#\n#...#\n#####\n", "5 x 4"},
        {"title: T\ngoal: 5\nmap:\n####\n#@x#\n#..#\n####\n", "line 5: unknown symbol 'x'"},
        {"title: T\ngoal: 5\nmap:\n####\n#@@#\n#..#\n####\n", "line 5: a second player"},
        {"title: T\ngoal: 5\nmap:\n#...@...\n#......#\n#......#\n########\n", "top row"},
        {"title: T\ngoal: 5\nlegend: q light 1.5\n" + room, "line 3: a strength"},
        {"title: T\ngoal: 5\nlegend: o light 0.5\n" + room, "already has a meaning"},
        {"title: T\ngoal: 5\n", "no map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        content::MapSource src;
        std::string error;
        EXPECT_FALSE(content::parseSource(c.text, src, error));
        // Looks for a part of the message, so its wording may change around the words given in the
        // table.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(MapSource, StrengthsRoundToTheNearestCode) {
    EXPECT_EQ(content::greenForStrength(1.0f), 254);
    EXPECT_EQ(content::greenForStrength(0.001f), 128);  // never the lightless 127
    EXPECT_EQ(content::greenForStrength(-1.0f), 64);
    // -0.001 * 63 would round to 127 as well, so a tiny darkness is pushed down to 126, as a tiny
    // light is pushed up to 128. The sign survives the rounding.
    EXPECT_EQ(content::greenForStrength(-0.001f), 126);
    // The way back divides by each side's own span: (254 - 127) / 127 = 1 and (64 - 127) / 63 =
    // -1.
    EXPECT_FLOAT_EQ(content::strengthForGreen(254), 1.0f);
    EXPECT_FLOAT_EQ(content::strengthForGreen(64), -1.0f);
}

}  // namespace

TEST(TgaFile, RunLengthPicturesReadBackPixelForPixel) {
    // Each picture's pixels given as a colour index per pixel, rows from the bottom; sides are
    // powers of two, which the reader keeps as they are.
    struct Case {
        const char* name;
        int width, height;
        std::vector<int> colours;
    };
    auto repeat = [](int n, int colour) { return std::vector<int>(std::size_t(n), colour); };
    std::vector<int> longRuns = repeat(512, 1);  // runs past 128, and rows of 256 that match
    std::vector<int> mixed;
    for (int i = 0; i < 32; ++i) {
        mixed.push_back(i % 7 < 3 ? 2 : i);  // runs of 3 between lone pixels
    }
    std::vector<int> noise;
    for (int i = 0; i < 8 * 2; ++i) {
        noise.push_back(i * 37 % 11);
    }
    const std::vector<Case> cases = {
        {"one pixel", 1, 1, {5}},
        {"long runs over two rows", 256, 2, longRuns},
        {"runs between lone pixels", 8, 4, mixed},
        {"no two alike in a row", 8, 2, noise},
        {"a run ending a row, a lone pixel starting the next", 4, 2, {1, 4, 4, 4, 6, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Image img;
        img.width = c.width;
        img.height = c.height;
        for (int colour : c.colours) {
            img.pixels.insert(img.pixels.end(), {static_cast<unsigned char>(colour * 20),
                                                 static_cast<unsigned char>(255 - colour),
                                                 static_cast<unsigned char>(colour * 3)});
        }
        const std::vector<unsigned char> file = content::encodeTga(img, true);
        EXPECT_EQ(file[2], 10);
        platform::Image back;
        ASSERT_TRUE(platform::decodeTga(file.data(), file.size(), back));
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_EQ(back.pixels, img.pixels);
        // Cut short by a byte, the file is refused rather than read as a picture.
        EXPECT_FALSE(platform::decodeTga(file.data(), file.size() - 1, back));
    }
    // A flat picture shrinks to a few packets.
    platform::Image flat;
    flat.width = flat.height = 64;
    flat.pixels.assign(64 * 64 * 3, 9);
    EXPECT_LT(content::encodeTga(flat, true).size(), 18 + 64 * 4 * 4);
}
