// Every shipped level: its compiled picture, read by the game's own loader, gives back the
// source exactly, and the checker finds nothing to warn about.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "entities/player.h"
#include "level/level.h"
#include "map_format.h"

namespace {

// Used while the working directory is the game's, so BRIMVALE_FIXTURES has to be an absolute path.
const std::string kContent = std::string(BRIMVALE_FIXTURES) + "/../../content";

// Blank lines and lines starting with # are skipped. The title backdrop is appended by hand, so it
// must not be listed in order.txt as well.
std::vector<std::string> shippedNames() {
    std::vector<std::string> names;
    std::ifstream order(kContent + "/order.txt");
    std::string line;
    while (std::getline(order, line)) {
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    }
    names.push_back("title");
    return names;
}

// Runs the loader inside the game directory, as the game does, and comes back.
class InGameDir {
  public:
    InGameDir() {
        char buf[PATH_MAX];
        saved_ = getcwd(buf, sizeof buf) ? buf : ".";
        ok_ = chdir(BRIMVALE_GAME_DIR) == 0;
    }
    // Runs on an early return from a failed ASSERT too, so later tests find the working directory
    // they expect.
    ~InGameDir() {
        if (chdir(saved_.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << saved_;
        }
    }
    bool ok() const { return ok_; }

  private:
    std::string saved_;
    bool ok_ = false;
};

// noFloor is tested first and wins over wall, and breakable counts only where there is a wall.
content::CellKind kindOf(const Cell& c) {
    if (c.noFloor)
        return content::CellKind::Void;
    if (!c.wall)
        return content::CellKind::Floor;
    return c.breakable ? content::CellKind::Breakable : content::CellKind::Stone;
}

TEST(ShippedLevels, LoadBackExactlyAsWritten) {
    const std::vector<std::string> names = shippedNames();
    InGameDir dir;
    ASSERT_TRUE(dir.ok());
    Level level;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        content::MapSource src;
        std::string error;
        ASSERT_TRUE(content::readSource(kContent + "/levels/" + name + ".map", src, error))
            << error;
        ASSERT_TRUE(level.load(name));
        ASSERT_EQ(level.width, src.width);
        ASSERT_EQ(level.height, src.height);
        for (int y = 0; y < src.height; ++y) {
            for (int x = 0; x < src.width; ++x) {
                EXPECT_EQ(kindOf(level.cell(x, y)), src.kind(x, y)) << x << ", " << y;
            }
        }
        EXPECT_EQ(level.goalPercent, src.goal);

        // The loader inserts each object at the front in scan order: rows upwards, each
        // row from the highest x down.
        std::vector<content::MapObject> scan = src.objects;
        std::sort(scan.begin(), scan.end(),
                  [](const auto& a, const auto& b) { return a.y != b.y ? a.y < b.y : a.x > b.x; });
        ASSERT_EQ(level.entities.size(), scan.size());
        auto it = level.entities.begin();
        for (auto o = scan.rbegin(); o != scan.rend(); ++o, ++it) {
            const Entity* e = *it;
            EXPECT_EQ(e->x, o->x + 0.5f);
            EXPECT_EQ(e->y, o->y + 0.5f);
            const bool isPlayer = o->green == content::kGreenPlayer;
            EXPECT_EQ(dynamic_cast<const Player*>(e) != nullptr, isPlayer);
            EXPECT_EQ(e->light, isPlayer ? 1.1f : content::strengthForGreen(o->green));
        }
        const bool wantsPlayer = std::any_of(src.objects.begin(), src.objects.end(), [](auto& o) {
            return o.green == content::kGreenPlayer;
        });
        ASSERT_EQ(level.player != nullptr, wantsPlayer);
        if (level.player) {
            EXPECT_EQ(level.player->bombs, src.bombs);
            EXPECT_EQ(level.player->lights, src.lights);
        }
    }
    level.clear();
}

TEST(ShippedLevels, CheckWithoutWarnings) {
    for (const std::string& name : shippedNames()) {
        SCOPED_TRACE(name);
        content::CheckReport rep;
        // Checks the compiled picture rather than its source. The flag exempts the title from
        // needing a player start, since it is a backdrop.
        ASSERT_TRUE(content::checkFile(std::string(BRIMVALE_GAME_DIR) + "/lvls/" + name + ".tga",
                                       name == "title", rep));
        for (const std::string& w : rep.warnings)
            ADD_FAILURE() << w;
    }
}

}  // namespace
