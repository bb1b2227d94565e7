/*
 * Loads small pictures as maps and checks the cells, entities, player and figures they leave in
 * the shared level. Maps come from pixels in seen order, top row first, through tgaFile and
 * writeMap, from rows of characters in cell order through loadCells, or from fixture pictures. The
 * two orders run opposite ways, since cell (0, 0) is the bottom right pixel. Some tests call the
 * picture decoder directly, and the later ones cover repeated loads, tile textures, walkability
 * and clearing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "world_support.h"

using world_test::Rgb;
using world_test::WorldTest;

namespace {

const std::string kMaps = std::string(BRIMVALE_FIXTURES) + "/maps/";

enum class Kind { Void, Floor, Breakable, Stone };

// The order of the checks matters: noFloor wins over wall, and breakable counts only on a wall. A
// cell with noFloor set is Void whatever its other flags say.
Kind kindOf(const Cell& c) {
    if (c.noFloor)
        return Kind::Void;
    if (!c.wall)
        return Kind::Floor;
    return c.breakable ? Kind::Breakable : Kind::Stone;
}

class LevelLoad : public WorldTest {};

}  // namespace

TEST_F(LevelLoad, PixelValuesGiveCellKindsAndObjects) {
    struct Case {
        int red, green;
        Kind kind;
        bool entity;  // an object is created
        bool isPlayer;
        float light;
    };
    // The rows sit at the edges of the code ranges. Red 0 is void, 1 to 100 floor, 101 to 249
    // breakable, 250 and up stone. Green counts only on floor: 255 is the player, below 64
    // nothing, otherwise an entity. Its light is (green - 127) / 63 up to 127 and (green - 127) /
    // 127 above, so 64 gives -63 / 63 = -1 and 200 gives 73 / 127.
    const Case cases[] = {
        {0, 0, Kind::Void, false, false, 0},
        {0, 255, Kind::Void, false, false, 0},
        {0, 200, Kind::Void, false, false, 0},
        {1, 0, Kind::Floor, false, false, 0},
        {100, 0, Kind::Floor, false, false, 0},
        {101, 0, Kind::Breakable, false, false, 0},
        {150, 255, Kind::Breakable, false, false, 0},
        {249, 128, Kind::Breakable, false, false, 0},
        {250, 0, Kind::Stone, false, false, 0},
        {255, 254, Kind::Stone, false, false, 0},
        {50, 255, Kind::Floor, true, true, 1.1f},
        {50, 63, Kind::Floor, false, false, 0},
        {50, 64, Kind::Floor, true, false, -1.0f},
        {50, 126, Kind::Floor, true, false, -1.0f / 63},
        {50, 127, Kind::Floor, true, false, 0.0f},
        {50, 128, Kind::Floor, true, false, 1.0f / 127},
        {100, 200, Kind::Floor, true, false, 73.0f / 127},
        {1, 254, Kind::Floor, true, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "red " << c.red << " green " << c.green);
        writeMap("one", world_test::tgaFile(1, 1, {Rgb{c.red, c.green, 33}}));
        ASSERT_TRUE(level.load("one"));
        ASSERT_EQ(level.width, 1);
        ASSERT_EQ(level.height, 1);
        EXPECT_EQ(kindOf(level.cell(0, 0)), c.kind);
        EXPECT_EQ(level.isWalkable(0, 0), c.kind == Kind::Floor);
        // The single pixel is also the top left one, whose blue value is the goal. It is read for
        // every kind of cell, void included, and needs no player.
        EXPECT_EQ(level.goalPercent, 33);
        // This has to stop the test on a mismatch, because front() on an empty list is undefined.
        ASSERT_EQ(level.entities.size(), c.entity ? 1u : 0u);
        EXPECT_EQ(level.player != nullptr, c.isPlayer);
        if (c.entity) {
            const Entity* e = level.entities.front();
            EXPECT_FLOAT_EQ(e->light, c.light);
            EXPECT_EQ(e->x, 0.5f);
            EXPECT_EQ(e->y, 0.5f);
            EXPECT_EQ(dynamic_cast<const Player*>(e) != nullptr, c.isPlayer);
        }
    }
}

// Both axes are turned round: the pixel in seen column c and row r becomes cell (width - 1 - c,
// height - 1 - r). The breakable pixel, column 3 of row 0 in a 4 x 2 picture, therefore lands in
// cell (0, 1).
TEST_F(LevelLoad, BottomRightPixelIsCellZero) {
    // Seen picture, 4 x 2: top row stone, void, floor, breakable; bottom row floor, stone,
    // floor, void.
    writeMap("o", world_test::tgaFile(4, 2,
                                      {{255, 0, 0},
                                       {0, 0, 0},
                                       {9, 0, 0},
                                       {120, 0, 0},
                                       {20, 0, 0},
                                       {255, 0, 0},
                                       {9, 0, 0},
                                       {0, 0, 0}}));
    ASSERT_TRUE(level.load("o"));
    EXPECT_EQ(kindOf(level.cell(0, 0)), Kind::Void);  // bottom right
    EXPECT_EQ(kindOf(level.cell(1, 0)), Kind::Floor);
    EXPECT_EQ(kindOf(level.cell(2, 0)), Kind::Stone);
    EXPECT_EQ(kindOf(level.cell(3, 0)), Kind::Floor);      // bottom left
    EXPECT_EQ(kindOf(level.cell(0, 1)), Kind::Breakable);  // top right
    EXPECT_EQ(kindOf(level.cell(1, 1)), Kind::Floor);
    EXPECT_EQ(kindOf(level.cell(2, 1)), Kind::Void);
    EXPECT_EQ(kindOf(level.cell(3, 1)), Kind::Stone);  // top left
    // Corners outnumber cells by one along each side: (4 + 1) * (2 + 1) = 15.
    EXPECT_EQ(level.cornerLight.size(), 15u);
}

TEST_F(LevelLoad, BlueSettingsComeFromTheTopRowWhenThePlayerExists) {
    struct Case {
        const char* what;
        int w, h;
        int playerColumn, playerRow;  // seen position, -1 for none
        int goal, bombs, lights;
    };
    // Blue of the first three top row pixels gives the goal, bombs and lights. The last two reach
    // only a player that already exists when their pixel is scanned, left to right with the top
    // row last. A player at the third pixel misses the bombs and keeps the default 10, but still
    // gets 3 lights from its own pixel; one at the fourth keeps 10 and 5. A narrow picture lacks
    // the later pixels, so those defaults stay too.
    const Case cases[] = {
        {"player below", 4, 2, 3, 1, 70, 7, 3},
        {"player at the top-left pixel", 4, 2, 0, 0, 70, 7, 3},
        {"player at the third pixel of the top row", 4, 2, 2, 0, 70, 10, 3},
        {"player after the setting pixels", 4, 2, 3, 0, 70, 10, 5},
        {"no player", 4, 2, -1, -1, 70, 0, 0},
        {"two pixels wide", 2, 2, 1, 1, 70, 7, 5},
        {"one pixel wide", 1, 2, 0, 1, 70, 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Red 50 makes every cell floor, since green 255 creates a player only there.
        std::vector<Rgb> seen(static_cast<std::size_t>(c.w) * c.h, Rgb{50, 0, 0});
        // The lower row's settings are overwritten by the top row's.
        for (int i = 0; i < c.w && i < 3; ++i) {
            // Index w + i is in the second row, so every case must be at least two rows high. The
            // values 90 to 92 differ from the top row's, so a setting taken from the wrong row
            // shows up.
            seen[static_cast<std::size_t>(c.w) + i].b = 90 + i;
            seen[static_cast<std::size_t>(i)].b = std::vector<int>{70, 7, 3}[i];
        }
        if (c.playerColumn >= 0) {
            seen[static_cast<std::size_t>(c.playerRow) * c.w + c.playerColumn].g = 255;
        }
        writeMap("s", world_test::tgaFile(c.w, c.h, seen));
        ASSERT_TRUE(level.load("s"));
        EXPECT_EQ(level.goalPercent, c.goal);
        // Without a player there is nothing to hold bombs or lights, so only the goal is compared
        // and the zeros in the table go unused.
        if (c.playerColumn < 0) {
            EXPECT_EQ(level.player, nullptr);
            continue;
        }
        ASSERT_NE(level.player, nullptr);
        EXPECT_EQ(level.player->bombs, c.bombs);
        EXPECT_EQ(level.player->lights, c.lights);
    }
}

// In loadCells the row index is the cell's y and the column its x, with no turning round. The scan
// meets the light at (3, 0), the player at (0, 0), the darkness at (2, 1) and the player at (1,
// 2). Putting each at the front leaves the last one first.
TEST_F(LevelLoad, EntitiesStandAtTheFrontInReverseScanOrder) {
    // Cell rows: two players, a light and a darkness source.
    loadCells({"P..L", "..D.", ".P..", "...."});
    ASSERT_EQ(level.entities.size(), 4u);
    std::vector<std::pair<float, float>> at;
    for (const Entity* e : level.entities)
        at.emplace_back(e->x, e->y);
    // Scan order: y up, x from high to low; the list holds the reverse.
    const std::vector<std::pair<float, float>> expected = {
        {1.5f, 2.5f}, {2.5f, 1.5f}, {0.5f, 0.5f}, {3.5f, 0.5f}};
    EXPECT_EQ(at, expected);
    // The player pointer follows the later start: the one in the higher row.
    ASSERT_NE(level.player, nullptr);
    EXPECT_EQ(level.player, level.entities.front());
    // The earlier start stays in the list as a Player although level.player no longer points to
    // it.
    EXPECT_NE(dynamic_cast<Player*>(*std::next(level.entities.begin(), 2)), nullptr);
    EXPECT_FLOAT_EQ((*std::next(level.entities.begin(), 1))->light, -1.0f);
    EXPECT_FLOAT_EQ(level.entities.back()->light, 1.0f);
}

TEST_F(LevelLoad, AllStoneMapFromRunLengthFixture) {
    // load() takes a bare name and opens lvls/<name>.tga, so the fixture is copied there first.
    world_test::writeFile("lvls/stone.tga", world_test::readFile(kMaps + "stone_rle.tga"));
    ASSERT_TRUE(level.load("stone"));
    EXPECT_EQ(level.width, 4);
    EXPECT_EQ(level.height, 4);
    for (const Cell& c : level.cells)
        EXPECT_EQ(kindOf(c), Kind::Stone);
    EXPECT_TRUE(level.entities.empty());
    EXPECT_EQ(level.player, nullptr);
    EXPECT_EQ(level.goalPercent, 42);
}

TEST_F(LevelLoad, EveryAcceptedEncodingDeliversThePlainPicture) {
    platform::Image plain;
    ASSERT_TRUE(platform::readImage(kMaps + "plain.tga", plain));
    ASSERT_EQ(plain.width, 4);
    ASSERT_EQ(plain.height, 2);
    // Bottom row first, left to right: the bottom-left pixel is (1, 254, 12).
    const std::vector<unsigned char> firstPixels = {1, 254, 12, 100, 127, 13};
    // Pixels are stored as three bytes in the order red, green, blue, so six bytes cover the first
    // two pixels.
    EXPECT_EQ(std::vector<unsigned char>(plain.pixels.begin(), plain.pixels.begin() + 6),
              firstPixels);
    for (const char* name :
         {"top_left.tga", "right_to_left.tga", "top_right.tga", "rle.tga", "mapped.tga",
          "mapped_rle.tga", "mapped_first3.tga", "mapped_32.tga", "alpha.tga", "id_palette.tga"}) {
        SCOPED_TRACE(name);
        platform::Image image;
        ASSERT_TRUE(platform::readImage(kMaps + name, image));
        EXPECT_EQ(image.width, plain.width);
        EXPECT_EQ(image.height, plain.height);
        // Comparing the whole buffer shows that row order, column order, palette, run lengths and
        // alpha leave no trace after decoding. Code that uses an Image need not know how the file
        // was stored.
        EXPECT_EQ(image.pixels, plain.pixels);
    }
    platform::Image grey;
    ASSERT_TRUE(platform::readImage(kMaps + "grey.tga", grey));
    // A grey value is repeated in all three channels: 200 becomes 200, 200, 200.
    EXPECT_EQ(grey.pixels, (std::vector<unsigned char>{0, 0, 0, 200, 200, 200}));
}

TEST_F(LevelLoad, TheEncodedPictureBecomesTheExpectedCells) {
    world_test::writeFile("lvls/m.tga", world_test::readFile(kMaps + "mapped_rle.tga"));
    ASSERT_TRUE(level.load("m"));
    // Seen top row: floor+player, stone, breakable+ignored green, void; bottom row: floor with
    // light 1, floor with a zero-light entity, breakable, breakable.
    EXPECT_EQ(kindOf(level.cell(3, 1)), Kind::Floor);
    EXPECT_EQ(kindOf(level.cell(2, 1)), Kind::Stone);
    EXPECT_EQ(kindOf(level.cell(1, 1)), Kind::Breakable);
    EXPECT_EQ(kindOf(level.cell(0, 1)), Kind::Void);
    EXPECT_EQ(kindOf(level.cell(3, 0)), Kind::Floor);
    EXPECT_EQ(kindOf(level.cell(2, 0)), Kind::Floor);
    EXPECT_EQ(kindOf(level.cell(1, 0)), Kind::Breakable);
    EXPECT_EQ(kindOf(level.cell(0, 0)), Kind::Breakable);
    ASSERT_NE(level.player, nullptr);
    EXPECT_EQ(level.player->x, 3.5f);
    EXPECT_EQ(level.player->y, 1.5f);
    // The player stands on the top left pixel, the first of its row, so it exists before the bombs
    // and lights are read from the next two pixels.
    EXPECT_EQ(level.goalPercent, 80);
    EXPECT_EQ(level.player->bombs, 3);
    EXPECT_EQ(level.player->lights, 7);
    // The player, the light and the zero-light entity; the green value on the breakable wall adds
    // none.
    EXPECT_EQ(level.entities.size(), 3u);
}

TEST_F(LevelLoad, SidesThatAreNotPowersOfTwoAreScaledUp) {
    writeMap("w", world_test::tgaFile(3, 1, {{255, 0, 1}, {50, 0, 0}, {0, 0, 0}}));
    ASSERT_TRUE(level.load("w"));
    EXPECT_EQ(level.width, 4);
    EXPECT_EQ(level.height, 1);
    // The outer pixels keep their codes.
    EXPECT_EQ(kindOf(level.cell(3, 0)), Kind::Stone);
    EXPECT_EQ(kindOf(level.cell(0, 0)), Kind::Void);
    EXPECT_EQ(level.goalPercent, 1);
}

TEST_F(LevelLoad, BadPicturesAreUnreadable) {
    // A won level first: a failed load keeps its figures.
    loadCells({"P.", ".."}, 40);
    // Set after loadCells, because a successful load resets both figures. Values other than 0 and
    // false make it visible that a failed load leaves them alone.
    level.litShare = 0.5f;
    level.goalReached = true;
    for (const char* name :
         {"empty", "header_only", "truncated", "truncated_rle", "truncated_palette", "bad_type",
          "bad_depth", "grey_24", "mapped_no_map", "bad_index", "index_below_first", "zero_width",
          "absurd_size", "too_wide", "missing"}) {
        SCOPED_TRACE(name);
        const std::string fixture = kMaps + name + ".tga";
        if (std::filesystem::exists(fixture)) {
            world_test::writeFile("lvls/bad.tga", world_test::readFile(fixture));
        } else {
            // A name without a fixture stands for an absent file. The copy from the previous name
            // must go, or that one would be read again.
            std::filesystem::remove("lvls/bad.tga");
        }
        platform::Image image;
        EXPECT_FALSE(platform::readImage("lvls/bad.tga", image));
        // Emptied so that the comparison below sees only the message from load(), and sees it
        // exactly once.
        world_test::capturedMessages().clear();
        EXPECT_FALSE(level.load("bad"));
        EXPECT_EQ(world_test::capturedMessages(), "Could not load map \"lvls/bad.tga\"");
        EXPECT_EQ(level.width, 0);
        EXPECT_EQ(level.height, 0);
        EXPECT_TRUE(level.cells.empty());
        EXPECT_TRUE(level.cornerLight.empty());
        EXPECT_TRUE(level.entities.empty());
        EXPECT_EQ(level.player, nullptr);
        EXPECT_EQ(level.litShare, 0.5f);
        EXPECT_EQ(level.goalPercent, 40);
        EXPECT_TRUE(level.goalReached);
    }
}

TEST_F(LevelLoad, DecodingNeverReadsPastTheData) {
    // Every prefix of every good fixture is either rejected or decoded in full; a sanitizer
    // build turns any stray read into a failure.
    for (const char* name : {"plain.tga", "rle.tga", "mapped_rle.tga", "mapped_first3.tga",
                             "id_palette.tga", "stone_rle.tga"}) {
        const auto bytes = world_test::readFile(kMaps + name);
        // The loop stops one byte short of the full size, so every prefix is incomplete and must
        // be rejected.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            // A copy of just n bytes puts the end of the data at the end of the allocation.
            // Passing the full buffer with a smaller size would hide a read beyond n from a
            // sanitizer.
            std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + n);
            platform::Image image;
            EXPECT_FALSE(platform::decodeTga(prefix.data(), prefix.size(), image))
                << name << " cut to " << n << " bytes";
        }
    }
}

TEST_F(LevelLoad, LoadingAgainRebuildsEverything) {
    loadCells({"....", ".bP.", "..L."}, 55, 4, 2);
    // Taken before the changes below: the player and one light, so 2. The entity added by hand
    // must be gone after the reload.
    const std::size_t entityCount = level.entities.size();
    // Change what a game would change: open a wall, place a light, spend a bomb, light up.
    level.cell(1, 1).wall = level.cell(1, 1).breakable = false;
    level.entities.push_front(new Entity());
    level.player->bombs = 0;
    level.cell(0, 0).brightness = 0.8f;
    level.corner(1, 1) = 0.3f;
    level.litShare = 0.9f;
    level.goalReached = true;
    level.clock = 3.0;
    level.tickCount = 300;

    // loadCells stores its map under the name "t", so this reads the same picture again, with goal
    // 55, 4 bombs and 2 lights.
    ASSERT_TRUE(level.load("t"));
    EXPECT_TRUE(level.cell(1, 1).wall);
    EXPECT_TRUE(level.cell(1, 1).breakable);
    EXPECT_EQ(level.entities.size(), entityCount);
    EXPECT_EQ(level.player->bombs, 4);
    EXPECT_EQ(level.player->lights, 2);
    EXPECT_EQ(level.goalPercent, 55);
    for (const Cell& c : level.cells) {
        EXPECT_EQ(c.brightness, 0.0f);
        EXPECT_EQ(c.incomingLight, 0.0f);
    }
    for (float v : level.cornerLight)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(level.litShare, 0.0f);
    EXPECT_FALSE(level.goalReached);
    // The clock belongs to the main loop.
    EXPECT_EQ(level.clock, 3.0);
    EXPECT_EQ(level.tickCount, 300);
}

TEST_F(LevelLoad, TileTexturesAreCreatedByTheFirstSuccessfulLoadOnly) {
    // A load that fails must not touch the textures, so the request list stays empty and the
    // texture name stays 0.
    EXPECT_FALSE(level.load("missing"));
    EXPECT_TRUE(keys.textureLoads.empty());
    EXPECT_EQ(boardsTexture, 0u);
    loadCells({".."});
    const std::vector<std::string> expected = {"gfx/boards.tga", "gfx/stone.tga",
                                               "gfx/breakable.tga"};
    // The comparison fixes the order of the requests as well as the names. The flare texture is
    // not among them and stays 0 below.
    EXPECT_EQ(keys.textureLoads, expected);
    EXPECT_NE(boardsTexture, 0u);
    EXPECT_NE(stoneTexture, boardsTexture);
    EXPECT_NE(breakableTexture, stoneTexture);
    EXPECT_EQ(flareTexture, 0u);
    loadCells({"#.", ".."});
    EXPECT_EQ(keys.textureLoads, expected);  // the files are missing, and still not retried
}

TEST_F(LevelLoad, IsWalkableOnlyOnFloorInsideTheGrid) {
    loadCells({". #.", "b..."});
    EXPECT_TRUE(level.isWalkable(0, 0));
    EXPECT_FALSE(level.isWalkable(1, 0));  // void
    EXPECT_FALSE(level.isWalkable(2, 0));  // stone
    EXPECT_FALSE(level.isWalkable(0, 1));  // breakable
    EXPECT_TRUE(level.isWalkable(3, 1));
    EXPECT_FALSE(level.isWalkable(-1, 0));
    EXPECT_FALSE(level.isWalkable(0, -1));
    // Width is 4 and height 2, so x = 4 and y = 2 are the first values outside; -1 covers the
    // other two sides.
    EXPECT_FALSE(level.isWalkable(4, 1));
    EXPECT_FALSE(level.isWalkable(3, 2));
    // After clear() the grid is 0 x 0, which puts even (0, 0) outside.
    level.clear();
    EXPECT_FALSE(level.isWalkable(0, 0));
}

TEST_F(LevelLoad, ClearEmptiesGridAndEntitiesButKeepsFigures) {
    loadCells({"P.D."}, 30);
    level.litShare = 0.25f;
    level.clear();
    EXPECT_EQ(level.width, 0);
    EXPECT_EQ(level.height, 0);
    EXPECT_TRUE(level.cells.empty());
    EXPECT_TRUE(level.entities.empty());
    EXPECT_EQ(level.player, nullptr);
    // clear() leaves the figures to its caller. A successful load sets them anew, while a failed
    // one empties the grid and keeps them.
    EXPECT_EQ(level.litShare, 0.25f);
    EXPECT_EQ(level.goalPercent, 30);
}
