#include "solver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "entities/breaker.h"
#include "entities/entity.h"
#include "entities/player.h"
#include "level/level.h"
#include "level/lighting_rules.h"
#include "platform/keys.h"
#include "world/step.h"

namespace solver {

namespace {

constexpr float kPlacedLight = 0.85f;     // Player::update
constexpr float kPlayerLight = 1.1f;      // Player::Player
constexpr std::size_t kMaxChildren = 60;  // new sets of opened walls tried per kick
constexpr std::size_t kConfigBeam = 3;    // of which the best are kicked on from
constexpr std::size_t kBeamWidth = 48;
constexpr std::size_t kMaxFlood = 60000;  // winning placements flooded per level
constexpr long long kMaxPlanSteps = 6000;
constexpr int kSettleSteps = 300;
// A key press held this many steps: the shortest the real game sees for sure (the cooldown
// keeps it one light or one bomb).
constexpr int kPress = 6;
constexpr int kWallSlack = 12;  // the lighting's slowest change has faded by then

// --- The map as the solver sees it -------------------------------------------------------

struct Source {
    float x = 0.0f;
    float y = 0.0f;
    float light = 0.0f;
};

struct Map {
    int w = 0;
    int h = 0;
    std::vector<char> floor;      // walkable
    std::vector<char> breakable;  // a breakable wall still standing
    int start = 0;                // the player's spot
    int bombs = 0;
    int lights = 0;
    int goal = 0;
    std::vector<Source> lamps;  // light sources of the map
    std::vector<Source> inks;   // darkness sources

    bool walkable(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && floor[y * w + x];
    }
    // Player::canStandAt on this map, and floor under the centre.
    bool canStandAt(float px, float py) const {
        auto free = [&](float fx, float fy) {
            return walkable(static_cast<int>(fx), static_cast<int>(fy));
        };
        return free(px + 0.75f, py) && free(px - 0.75f, py) && free(px, py + 0.75f) &&
               free(px, py - 0.75f) && free(px + 0.75f, py + 0.75f) &&
               free(px - 0.75f, py + 0.75f) && free(px + 0.75f, py - 0.75f) &&
               free(px - 0.75f, py - 0.75f);
    }
    // Spots: where the player may stand, on a lattice of half cells (centres, edges and
    // corners of cells), since a passage two cells wide is walked along its middle line.
    int sw() const { return 2 * w - 1; }
    int sh() const { return 2 * h - 1; }
    static float at(int i) { return 0.5f * static_cast<float>(i + 1); }
    float spotX(int s) const { return at(s % sw()); }
    float spotY(int s) const { return at(s / sw()); }
    int spotOf(float px, float py) const {
        return (static_cast<int>(std::lround(2.0f * py)) - 1) * sw() +
               static_cast<int>(std::lround(2.0f * px)) - 1;
    }
    bool standable(int i, int j) const {
        if (i < 0 || j < 0 || i >= sw() || j >= sh()) {
            return false;
        }
        const float px = at(i);
        const float py = at(j);
        return walkable(static_cast<int>(px), static_cast<int>(py)) && canStandAt(px, py);
    }
};

Map readMap(const Level& level) {
    Map m;
    m.w = level.width;
    m.h = level.height;
    m.floor.assign(static_cast<std::size_t>(m.w) * m.h, 0);
    m.breakable.assign(m.floor.size(), 0);
    for (int i = 0; i < m.w * m.h; ++i) {
        m.floor[i] = level.cells[i].isFloor();
        m.breakable[i] = level.cells[i].breakable && level.cells[i].wall;
    }
    for (const Entity* e : level.entities) {
        if (e == level.player) {
            continue;
        }
        if (e->light > lighting::kLightThreshold) {
            m.lamps.push_back({e->x, e->y, e->light});
        } else if (e->light < -lighting::kLightThreshold) {
            m.inks.push_back({e->x, e->y, e->light});
        }
    }
    if (level.player != nullptr) {
        m.start = m.spotOf(level.player->x, level.player->y);
        m.bombs = level.player->bombs;
        m.lights = level.player->lights;
    }
    m.goal = level.goalPercent;
    return m;
}

// The cells a standing player reaches from `from`: centre to centre, diagonals only past two
// free sides. `parent` (when given) leads back to `from`.
std::vector<int> reachable(const Map& m, int from, std::vector<int>* parent = nullptr) {
    const int sw = m.sw();
    std::vector<int> prev(static_cast<std::size_t>(sw) * m.sh(), -2);
    std::vector<int> order;
    if (!m.standable(from % sw, from / sw)) {
        return order;
    }
    prev[from] = -1;
    order.push_back(from);
    for (std::size_t q = 0; q < order.size(); ++q) {
        const int x = order[q] % sw;
        const int y = order[q] / sw;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx;
                const int ny = y + dy;
                if ((dx == 0 && dy == 0) || !m.standable(nx, ny) || prev[ny * sw + nx] != -2) {
                    continue;
                }
                if (dx != 0 && dy != 0 && (!m.standable(x + dx, y) || !m.standable(x, y + dy))) {
                    continue;
                }
                prev[ny * sw + nx] = order[q];
                order.push_back(ny * sw + nx);
            }
        }
    }
    if (parent != nullptr) {
        *parent = prev;
    }
    return order;
}

// The keys of a kick: the way held alone first, then with the kick key, since a chord
// pressed at once can reach the game one key at a time.
constexpr int kKickLead = 6;

// The breakable walls a bomb kicked from (px, py) opens: the player walks `walk` steps the
// way of the kick (each axis on its own, as Player does), the bomb leaves from there and
// flies until it bursts, as Breaker computes it.
std::vector<int> kickOpensFrom(const Map& m, float px, float py, int dx, int dy, int walk) {
    for (int k = 0; k < walk; ++k) {
        const float stepX = 0.05f * dx;
        if (m.canStandAt(px + stepX, py)) {
            px += stepX;
        }
        const float stepY = 0.05f * dy;
        if (m.canStandAt(px, py + stepY)) {
            py += stepY;
        }
    }
    const float vx = 2 * 0.05f * dx;
    const float vy = 2 * 0.05f * dy;
    std::vector<int> opened;
    for (int k = 0; k < 100000; ++k) {
        px += vx;
        py += vy;
        const int cx = static_cast<int>(px);
        const int cy = static_cast<int>(py);
        if (m.walkable(cx, cy)) {
            continue;
        }
        for (int j = cy - 1; j <= cy + 1; ++j) {
            for (int i = cx - 1; i <= cx + 1; ++i) {
                if (i >= 0 && j >= 0 && i < m.w && j < m.h && m.breakable[j * m.w + i]) {
                    opened.push_back(j * m.w + i);
                }
            }
        }
        break;
    }
    return opened;
}

// The walls a kick from spot `from` opens. A walk ends off the spot: by millionths in the
// simulator, by a step or more when a player (or the game under real timing) walks it, and
// the kick key may come a few steps late. So a kick counts only where missing the spot by
// up to a fifth of a cell, or kicking up to twice as late, changes nothing (empty when it
// would).
std::vector<int> kickOpens(const Map& m, int from, int dx, int dy) {
    const float px = m.spotX(from);
    const float py = m.spotY(from);
    const std::vector<int> opened = kickOpensFrom(m, px, py, dx, dy, kKickLead + 1);
    for (float ox : {-0.2f, -0.1f, 0.0f, 0.1f, 0.2f}) {
        for (float oy : {-0.2f, -0.1f, 0.0f, 0.1f, 0.2f}) {
            for (int walk = 1; walk <= 2 * kKickLead + 1; walk += 3) {
                if (m.canStandAt(px + ox, py + oy) &&
                    kickOpensFrom(m, px + ox, py + oy, dx, dy, walk) != opened) {
                    return {};
                }
            }
        }
    }
    return opened;
}

// A way from spot `from` to spot `to` with few changes of the keys held and clear of the
// walls where it can be, then the fewest steps: long straight walks down the middle, which
// the game's own timing cannot spoil much. Empty
// when there is none; otherwise every spot on the way, `from` first.
std::vector<int> straightPath(const Map& m, int from, int to) {
    const int sw = m.sw();
    const int spots = sw * m.sh();
    constexpr int kDirections = 9;  // eight ways and "not yet walking"
    constexpr long long kTurn = 200;
    constexpr long long kNearWall = 20;  // a step onto a spot with a wall within reach
    const int ways[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    std::vector<long long> cost(static_cast<std::size_t>(spots) * kDirections, -1);
    std::vector<int> prev(cost.size(), -1);
    using Item = std::pair<long long, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    if (from < 0 || to < 0 || from >= spots || to >= spots) {
        return {};
    }
    const int first = from * kDirections + 8;
    cost[first] = 0;
    open.push({0, first});
    while (!open.empty()) {
        const auto [c, state] = open.top();
        open.pop();
        if (c != cost[state]) {
            continue;
        }
        const int spot = state / kDirections;
        if (spot == to) {
            std::vector<int> path;
            for (int at = state; at != -1; at = prev[at]) {
                path.push_back(at / kDirections);
            }
            std::reverse(path.begin(), path.end());
            return path;
        }
        const int x = spot % sw;
        const int y = spot / sw;
        for (int d = 0; d < 8; ++d) {
            const int dx = ways[d][0];
            const int dy = ways[d][1];
            if (!m.standable(x + dx, y + dy) ||
                (dx != 0 && dy != 0 && (!m.standable(x + dx, y) || !m.standable(x, y + dy)))) {
                continue;
            }
            const int next = ((y + dy) * sw + x + dx) * kDirections + d;
            bool clear = true;
            for (int oy = -1; oy <= 1 && clear; ++oy) {
                for (int ox = -1; ox <= 1 && clear; ++ox) {
                    clear = m.standable(x + dx + ox, y + dy + oy);
                }
            }
            const long long nc =
                c + 1 + (d == state % kDirections ? 0 : kTurn) + (clear ? 0 : kNearWall);
            if (cost[next] < 0 || nc < cost[next]) {
                cost[next] = nc;
                prev[next] = state;
                open.push({nc, next});
            }
        }
    }
    return {};
}

// A reached spot less than a cell from a darkness source, where the player drains it; -1
// when there is none. The source's own centre first.
int drainSpotOf(const Map& m, const std::vector<char>& walk, const Source& ink) {
    for (int ring = 0; ring <= 1; ++ring) {
        for (int dy = -ring; dy <= ring; ++dy) {
            for (int dx = -ring; dx <= ring; ++dx) {
                const int i = static_cast<int>(std::lround(2.0f * ink.x)) - 1 + dx;
                const int j = static_cast<int>(std::lround(2.0f * ink.y)) - 1 + dy;
                if (i >= 0 && j >= 0 && i < m.sw() && j < m.sh() && walk[j * m.sw() + i]) {
                    return j * m.sw() + i;
                }
            }
        }
    }
    return -1;
}

// --- The lighting's steady state ----------------------------------------------------------
//
// The lighting step is linear in the entities' light until the lit share clamps each cell:
// brightness settles where b = direct + kDiffusionFactor * mean of the walkable 3 x 3. So the
// settled field of any set of lights is the sum of each one's own field, and a plan is
// scored by adding fields.

struct Config {
    std::vector<int> opened;  // sorted
    std::vector<Kick> kicks;  // how the walls were opened, in order
    Map map;
    std::vector<int> floorCells;  // cell index by floor index
    std::vector<int> floorIndex;  // floor index by cell, -1 off floor
    std::vector<char> walk;       // by spot: the player reaches it
    std::vector<int> reach;       // where plans set lights and stand: reached cell centres,
                                  // and the spots that drain each ink
    std::vector<int> reachIndex;  // by spot, -1 when not in reach
    std::vector<std::vector<float>> unit;  // per reached spot: 1.25 x field of a light of 1 there
    std::vector<std::vector<float>> inkField;
    std::vector<float> lampField;  // all lamps of the map together
};

class Model {
  public:
    // `level` is the loaded map; its cells are set to each configuration in turn.
    Model(Level& level, long long& evaluations) : level_(level), evaluations_(evaluations) {}

    void prepare(Config& c) {
        // The lighting's line of sight reads the level's cells: show it this configuration.
        for (int i = 0; i < c.map.w * c.map.h; ++i) {
            level_.cells[i].wall = !c.map.floor[i] && !level_.cells[i].noFloor;
        }
        c.floorIndex.assign(c.map.floor.size(), -1);
        c.floorCells.clear();
        for (int i = 0; i < c.map.w * c.map.h; ++i) {
            if (c.map.floor[i]) {
                c.floorIndex[i] = static_cast<int>(c.floorCells.size());
                c.floorCells.push_back(i);
            }
        }
        neighbours_.assign(c.floorCells.size(), {});
        for (std::size_t f = 0; f < c.floorCells.size(); ++f) {
            const int x = c.floorCells[f] % c.map.w;
            const int y = c.floorCells[f] / c.map.w;
            if (x < 1 || y < 1 || x > c.map.w - 2 || y > c.map.h - 2) {
                continue;
            }
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j) {
                    if (c.map.walkable(x + i, y + j)) {
                        neighbours_[f].push_back(c.floorIndex[(y + j) * c.map.w + x + i]);
                    }
                }
            }
        }
        const std::size_t spots = static_cast<std::size_t>(c.map.sw()) * c.map.sh();
        c.walk.assign(spots, 0);
        for (int s : reachable(c.map, c.map.start)) {
            c.walk[s] = 1;
        }
        c.reach.clear();
        for (const Source& ink : c.map.inks) {
            const int s = drainSpotOf(c.map, c.walk, ink);
            if (s >= 0 && std::find(c.reach.begin(), c.reach.end(), s) == c.reach.end()) {
                c.reach.push_back(s);
            }
        }
        for (int s = 0; s < static_cast<int>(spots); ++s) {
            const bool centre = s % c.map.sw() % 2 == 0 && s / c.map.sw() % 2 == 0;
            if (centre && c.walk[s] &&
                std::find(c.reach.begin(), c.reach.end(), s) == c.reach.end()) {
                c.reach.push_back(s);
            }
        }
        c.reachIndex.assign(spots, -1);
        for (std::size_t r = 0; r < c.reach.size(); ++r) {
            c.reachIndex[c.reach[r]] = static_cast<int>(r);
            c.unit.push_back(field(c, c.map.spotX(c.reach[r]), c.map.spotY(c.reach[r]), 1.0f));
        }
        c.lampField.assign(c.floorCells.size(), 0.0f);
        for (const Source& s : c.map.lamps) {
            const std::vector<float> f = field(c, s.x, s.y, s.light);
            for (std::size_t i = 0; i < f.size(); ++i) {
                c.lampField[i] += f[i];
            }
        }
        for (const Source& s : c.map.inks) {
            c.inkField.push_back(field(c, s.x, s.y, s.light));
        }
    }

    // The lit share of a settled field already scaled by kLitScale.
    double share(const std::vector<float>& t) {
        evaluations_ += 1;
        double sum = 0.0;
        for (float v : t) {
            sum += v <= 0.0f ? 0.0f : (v >= 1.0f ? 1.0f : v);
        }
        return t.empty() ? 0.0 : sum / static_cast<double>(t.size());
    }
    // The share of t plus the player's light at reached cell r.
    double shareWith(const std::vector<float>& t, const std::vector<float>& stand) {
        evaluations_ += 1;
        double sum = 0.0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const float v = t[i] + kPlayerLight * stand[i];
            sum += v <= 0.0f ? 0.0f : (v >= 1.0f ? 1.0f : v);
        }
        return t.empty() ? 0.0 : sum / static_cast<double>(t.size());
    }

  private:
    // The settled field of one light of strength `light` at (px, py), times kLitScale.
    std::vector<float> field(const Config& c, float px, float py, float light) {
        const std::size_t n = c.floorCells.size();
        std::vector<float> direct(n, 0.0f);
        for (std::size_t f = 0; f < n; ++f) {
            const float cx = c.floorCells[f] % c.map.w + 0.5f;
            const float cy = c.floorCells[f] / c.map.w + 0.5f;
            const float ex = px - cx;
            const float ey = py - cy;
            if (!(ex * ex + ey * ey < lighting::kLightRangeSquared) ||
                !level_.hasLineOfSight(px, py, cx, cy)) {
                continue;
            }
            const float d = std::sqrt(ex * ex + ey * ey);
            const float fall = 1.0f - d / lighting::kLightRange;
            direct[f] = lighting::kDirectFactor * light * fall * fall;
        }
        // Solved in place (Gauss-Seidel): the same fixed point, reached in fewer sweeps.
        std::vector<float> b = direct;
        for (int k = 0; k < 200; ++k) {
            float change = 0.0f;
            for (std::size_t f = 0; f < n; ++f) {
                if (neighbours_[f].empty()) {
                    continue;
                }
                float sum = 0.0f;
                for (int g : neighbours_[f]) {
                    sum += b[g];
                }
                const float v =
                    direct[f] + lighting::kDiffusionFactor * (sum / neighbours_[f].size());
                change = std::max(change, std::fabs(v - b[f]));
                b[f] = v;
            }
            if (change < 1e-6f) {
                break;
            }
        }
        for (float& v : b) {
            v *= lighting::kLitScale;
        }
        return b;
    }

    Level& level_;
    long long& evaluations_;
    std::vector<std::vector<int>> neighbours_;
};

// --- Plans over the model -----------------------------------------------------------------

// Lights by reached index (sorted) and the stand; one key per placement.
struct Placement {
    std::vector<int> lights;
    int stand = 0;
    std::uint64_t key() const {
        std::uint64_t k = static_cast<std::uint64_t>(stand);
        for (int l : lights) {
            k = (k << 12) | static_cast<std::uint64_t>(l + 1);
        }
        return k;
    }
};

struct Skeleton {
    int config = 0;
    unsigned drained = 0;  // bit per ink
    std::vector<float> base;
    // Filled by the search.
    double best = -1.0;
    Placement bestPlacement;
    std::vector<Placement> winners;  // seeds
    bool wins = false;
};

class Search {
  public:
    Search(Model& model, std::vector<Config>& configs, double threshold)
        : model_(model), configs_(configs), threshold_(threshold) {}

    std::vector<float> baseOf(int config, unsigned drained) const {
        const Config& c = configs_[config];
        std::vector<float> t = c.lampField;
        for (std::size_t s = 0; s < c.inkField.size(); ++s) {
            if ((drained >> s & 1U) == 0) {
                for (std::size_t i = 0; i < t.size(); ++i) {
                    t[i] += c.inkField[s][i];
                }
            }
        }
        return t;
    }

    std::vector<float> fieldOf(const Skeleton& s, const std::vector<int>& lights) const {
        std::vector<float> t = s.base;
        const Config& c = configs_[s.config];
        for (int l : lights) {
            for (std::size_t i = 0; i < t.size(); ++i) {
                t[i] += kPlacedLight * c.unit[l][i];
            }
        }
        return t;
    }

    double score(const Skeleton& s, const Placement& p) {
        return model_.shareWith(fieldOf(s, p.lights), configs_[s.config].unit[p.stand]);
    }

    // A beam over the lights, each placement finished with its best stand, then moves of one
    // light or the stand at a time while the share rises.
    void searchSkeleton(Skeleton& s, int lights) {
        const Config& c = configs_[s.config];
        struct Item {
            std::vector<int> lights;
            std::vector<float> t;
            double share;
        };
        std::vector<Item> beam{{{}, s.base, model_.share(s.base)}};
        for (int depth = 0; depth < lights; ++depth) {
            std::vector<Item> next;
            std::unordered_set<std::uint64_t> seen;
            for (const Item& it : beam) {
                const int from = it.lights.empty() ? 0 : it.lights.back();
                for (int r = from; r < static_cast<int>(c.reach.size()); ++r) {
                    Item n{it.lights, it.t, 0.0};
                    n.lights.push_back(r);
                    std::sort(n.lights.begin(), n.lights.end());
                    Placement p{n.lights, 0};
                    if (!seen.insert(p.key()).second) {
                        continue;
                    }
                    for (std::size_t i = 0; i < n.t.size(); ++i) {
                        n.t[i] += kPlacedLight * c.unit[r][i];
                    }
                    n.share = model_.share(n.t);
                    next.push_back(std::move(n));
                }
            }
            std::sort(next.begin(), next.end(),
                      [](const Item& a, const Item& b) { return a.share > b.share; });
            if (next.size() > kBeamWidth) {
                next.resize(kBeamWidth);
            }
            beam.swap(next);
        }
        for (const Item& it : beam) {
            for (int r = 0; r < static_cast<int>(c.reach.size()); ++r) {
                const double v = model_.shareWith(it.t, c.unit[r]);
                if (v >= threshold_ && s.winners.size() < kBeamWidth * 4) {
                    s.winners.push_back({it.lights, r});
                }
                if (v > s.best) {
                    s.best = v;
                    s.bestPlacement = {it.lights, r};
                }
            }
        }
        improve(s);
        s.wins = s.best >= threshold_;
        if (s.wins && s.winners.empty()) {
            s.winners.push_back(s.bestPlacement);
        }
    }

    void improve(Skeleton& s) {
        const Config& c = configs_[s.config];
        const int n = static_cast<int>(c.reach.size());
        bool better = true;
        while (better) {
            better = false;
            for (std::size_t slot = 0; slot <= s.bestPlacement.lights.size(); ++slot) {
                for (int r = 0; r < n; ++r) {
                    Placement p = s.bestPlacement;
                    if (slot == p.lights.size()) {
                        p.stand = r;
                    } else {
                        p.lights[slot] = r;
                        std::sort(p.lights.begin(), p.lights.end());
                    }
                    const double v = score(s, p);
                    if (v > s.best + 1e-9) {
                        s.best = v;
                        s.bestPlacement = p;
                        better = true;
                    }
                }
            }
        }
    }

    // Every winning placement joined to `seed` by moves of one light or the stand to a
    // neighbouring cell; appended to `found` (keys already there are skipped).
    void flood(const Skeleton& s, const Placement& seed,
               std::unordered_map<std::uint64_t, Placement>& found, std::vector<Placement>& out,
               std::size_t& budget, bool& capped) {
        const Config& c = configs_[s.config];
        std::vector<Placement> queue{seed};
        found.emplace(seed.key(), seed);
        for (std::size_t q = 0; q < queue.size(); ++q) {
            out.push_back(queue[q]);
            if (budget == 0) {
                capped = true;
                return;
            }
            budget -= 1;
            for (std::size_t slot = 0; slot <= queue[q].lights.size(); ++slot) {
                const int at =
                    slot == queue[q].lights.size() ? queue[q].stand : queue[q].lights[slot];
                const int sw = c.map.sw();
                const int x = c.reach[at] % sw;
                const int y = c.reach[at] / sw;
                // To the neighbouring cells' centres.
                for (int dy = -2; dy <= 2; dy += 2) {
                    for (int dx = -2; dx <= 2; dx += 2) {
                        if (dx == 0 && dy == 0) {
                            continue;
                        }
                        if (x + dx < 0 || y + dy < 0 || x + dx >= sw || y + dy >= c.map.sh()) {
                            continue;
                        }
                        const int r = c.reachIndex[(y + dy) * sw + x + dx];
                        if (r < 0) {
                            continue;
                        }
                        Placement p = queue[q];
                        if (slot == p.lights.size()) {
                            p.stand = r;
                        } else {
                            p.lights[slot] = r;
                            std::sort(p.lights.begin(), p.lights.end());
                        }
                        if (found.count(p.key()) != 0 || score(s, p) < threshold_) {
                            continue;
                        }
                        found.emplace(p.key(), p);
                        queue.push_back(p);
                    }
                }
            }
        }
    }

    // Per light of `p`: the cells it may move to (to any spot in them), the rest kept, and
    // still win.
    std::vector<int> tolerance(const Skeleton& s, const Placement& p) {
        const Config& c = configs_[s.config];
        std::vector<int> out;
        for (std::size_t slot = 0; slot < p.lights.size(); ++slot) {
            std::set<int> cells;
            for (int r = 0; r < static_cast<int>(c.reach.size()); ++r) {
                Placement q = p;
                q.lights[slot] = r;
                std::sort(q.lights.begin(), q.lights.end());
                if (score(s, q) >= threshold_) {
                    cells.insert(static_cast<int>(c.map.spotY(c.reach[r])) * c.map.w +
                                 static_cast<int>(c.map.spotX(c.reach[r])));
                }
            }
            out.push_back(static_cast<int>(cells.size()));
        }
        return out;
    }

  private:
    Model& model_;
    std::vector<Config>& configs_;
    double threshold_;
};

// --- Playing a plan in the world step -----------------------------------------------------

enum class Act { Walk, Light, Kick, Drain, Settle };

struct Action {
    Act act = Act::Walk;
    int spot = 0;  // Walk: where to
    int dx = 0, dy = 0;
    int ink = -1;
};

class Player_ {
  public:
    Player_(const std::string& name, const Map& start, Played& out)
        : name_(name), start_(start), out_(out) {}

    // A fresh level, as brimvale-sim starts one.
    bool load() {
        level_ = std::make_unique<Level>();
        return level_->load(name_);
    }

    void play(const std::vector<Action>& plan, bool stopAtGoal) {
        Level& level = *level_;
        world::FixedSteps steps(level, world::kDecimalClockStep);
        steps_ = &steps;
        stopAtGoal_ = stopAtGoal;
        out_ = Played();
        for (const Action& a : plan) {
            if (done() || !run(a)) {
                break;
            }
        }
        out_.goalReached = level.goalReached;
        out_.steps = steps.steps();
        steps_ = nullptr;
    }

  private:
    bool done() const {
        return (stopAtGoal_ && level_->goalReached) || steps_->steps() >= kMaxPlanSteps;
    }

    void step(const world::KeySet& keys) {
        out_.script.append(keys);
        if (steps_->step(keys)) {
            out_.peakShare = std::max(out_.peakShare, static_cast<double>(level_->litShare));
        }
    }

    // The keys that walk +x, -x, +y, -y: the picture's right edge is column 0.
    static void toward(int dx, int dy, world::KeySet& keys) {
        if (dx > 0)
            keys.insert(key::Left);
        if (dx < 0)
            keys.insert(key::Right);
        if (dy > 0)
            keys.insert(key::Up);
        if (dy < 0)
            keys.insert(key::Down);
    }

    bool walkTo(int to) {
        const Level& level = *level_;
        Map now = start_;
        for (int i = 0; i < now.w * now.h; ++i) {
            now.floor[i] = level.cells[i].isFloor();
            now.breakable[i] = level.cells[i].breakable && level.cells[i].wall;
        }
        Player* p = level.player;
        const std::vector<int> path = straightPath(now, now.spotOf(p->x, p->y), to);
        if (path.empty()) {
            return false;
        }
        int lastX = 0;
        int lastY = 0;
        for (std::size_t i = 0; i < path.size(); ++i) {
            const float tx = now.spotX(path[i]);
            const float ty = now.spotY(path[i]);
            for (int guard = 0;; ++guard) {
                const float ex = tx - p->x;
                const float ey = ty - p->y;
                const int dx = ex > 0.025f ? 1 : (ex < -0.025f ? -1 : 0);
                const int dy = ey > 0.025f ? 1 : (ey < -0.025f ? -1 : 0);
                if (dx == 0 && dy == 0) {
                    break;
                }
                if (guard > 200 || done()) {
                    return false;
                }
                world::KeySet keys;
                toward(dx, dy, keys);
                step(keys);
                lastX = dx;
                lastY = dy;
            }
            // Where a straight walk ends against a wall, the keys stay held a little
            // longer: the figure stands still there, and a press that reaches the real game
            // late still ends at the same place.
            const bool turns = i + 1 == path.size() ||
                               now.spotX(path[i + 1]) - tx != 0.5f * lastX ||
                               now.spotY(path[i + 1]) - ty != 0.5f * lastY;
            const bool blocked =
                (lastX != 0 || lastY != 0) &&
                (lastX == 0 || !level.player->canStandAt(level, p->x + 0.05f * lastX, p->y)) &&
                (lastY == 0 || !level.player->canStandAt(level, p->x, p->y + 0.05f * lastY));
            if (turns && blocked) {
                world::KeySet keys;
                toward(lastX, lastY, keys);
                for (int k = 0; k < kWallSlack && !done(); ++k) {
                    step(keys);
                }
            }
        }
        return true;
    }

    void waitFor(const std::function<bool()>& ready, int most) {
        for (int i = 0; i < most && !ready() && !done(); ++i) {
            step({});
        }
    }

    bool bombFlying() const {
        for (const Entity* e : level_->entities) {
            if (dynamic_cast<const Breaker*>(e) != nullptr) {
                return true;
            }
        }
        return false;
    }

    bool inkLeft(int ink) const {
        const Source& s = start_.inks[ink];
        for (const Entity* e : level_->entities) {
            if (e->light < -lighting::kLightThreshold && std::fabs(e->x - s.x) < 0.01f &&
                std::fabs(e->y - s.y) < 0.01f) {
                return true;
            }
        }
        return false;
    }

    bool run(const Action& a) {
        Player* p = level_->player;
        switch (a.act) {
            case Act::Walk:
                return walkTo(a.spot);
            case Act::Light: {
                waitFor([p] { return p->lightCooldown == 0; }, 200);
                if (p->lights == 0) {
                    return false;
                }
                for (int i = 0; i < kPress; ++i) {
                    step({key::LeftAlt});
                }
                return true;
            }
            case Act::Kick: {
                waitFor([p] { return p->bombCooldown == 0; }, 200);
                if (p->bombs == 0) {
                    return false;
                }
                world::KeySet way;
                toward(a.dx, a.dy, way);
                for (int i = 0; i < kKickLead; ++i) {
                    step(way);
                }
                world::KeySet keys = way;
                keys.insert(key::LeftCtrl);
                for (int i = 0; i < kPress; ++i) {
                    step(keys);
                }
                waitFor([this] { return !bombFlying(); }, 2000);
                return true;
            }
            case Act::Drain:
                waitFor([&] { return !inkLeft(a.ink); }, 1000);
                return !inkLeft(a.ink);
            case Act::Settle:
                waitFor([] { return false; }, kSettleSteps);
                return true;
        }
        return false;
    }

    std::string name_;
    const Map& start_;
    Played& out_;
    std::unique_ptr<Level> level_;
    world::FixedSteps* steps_ = nullptr;
    bool stopAtGoal_ = false;
};

Spot spotOf(const Map& m, int spot) {
    return {m.spotX(spot), m.spotY(spot)};
}

int drainSpot(const Config& c, const Source& ink) {
    return drainSpotOf(c.map, c.walk, ink);
}

// The actions of a plan: kicks in their order, then drains and lights, nearest first, then
// the stand and the wait. Spots are the final configuration's reached spots.
std::vector<Action> actionsOf(const Config& c, unsigned drained, const Placement& p, const Map& m) {
    std::vector<Action> plan;
    for (const Kick& k : c.kicks) {
        plan.push_back({Act::Walk, k.from});
        plan.push_back({Act::Kick, k.from, k.dx, k.dy});
    }
    struct Stop {
        int at;
        int ink;
    };
    std::vector<Stop> stops;
    for (std::size_t i = 0; i < m.inks.size(); ++i) {
        if ((drained >> i & 1U) != 0) {
            stops.push_back({drainSpot(c, m.inks[i]), static_cast<int>(i)});
        }
    }
    for (int l : p.lights) {
        stops.push_back({c.reach[l], -1});
    }
    int at = c.kicks.empty() ? m.start : c.kicks.back().from;
    const int sw = m.sw();
    auto distance = [&](int a, int b) {
        return std::abs(a % sw - b % sw) + std::abs(a / sw - b / sw);
    };
    while (!stops.empty()) {
        auto nearest = std::min_element(
            stops.begin(), stops.end(),
            [&](const Stop& a, const Stop& b) { return distance(a.at, at) < distance(b.at, at); });
        plan.push_back({Act::Walk, nearest->at});
        plan.push_back(
            {nearest->ink >= 0 ? Act::Drain : Act::Light, nearest->at, 0, 0, nearest->ink});
        at = nearest->at;
        stops.erase(nearest);
    }
    plan.push_back({Act::Walk, c.reach[p.stand]});
    plan.push_back({Act::Settle, c.reach[p.stand]});
    return plan;
}

std::vector<int> bitsOf(unsigned mask, std::size_t count) {
    std::vector<int> out;
    for (std::size_t i = 0; i < count; ++i) {
        if ((mask >> i & 1U) != 0) {
            out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

bool subset(const std::vector<int>& a, const std::vector<int>& b) {
    return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

// Greedy play: from the start, the one action (a light set, a kick, a drain, a walk) whose
// settled share is highest, as long as it raises the share. Spots are kept by lattice
// index, which every configuration shares.
std::vector<Action> greedyPlan(Model& model, std::vector<Config>& configs, Search& search,
                               const Map& m, double threshold, int& actions) {
    int config = 0;
    unsigned drained = 0;
    std::vector<int> lights;
    int stand = m.start;
    int bombs = m.bombs;
    std::vector<Action> plan;
    auto unitAt = [&](int cfg, int spot) -> const std::vector<float>& {
        const Config& c = configs[cfg];
        return c.unit[c.reachIndex[spot]];
    };
    auto fieldFor = [&](int cfg, unsigned dr, const std::vector<int>& ls) {
        std::vector<float> t = search.baseOf(cfg, dr);
        for (int l : ls) {
            const std::vector<float>& u = unitAt(cfg, l);
            for (std::size_t i = 0; i < t.size(); ++i) {
                t[i] += kPlacedLight * u[i];
            }
        }
        return t;
    };
    double now = model.shareWith(fieldFor(0, 0, lights), unitAt(0, stand));
    actions = 0;
    for (int round = 0; round < 64 && now < threshold; ++round) {
        const Config& c = configs[config];
        const std::vector<float> t = fieldFor(config, drained, lights);
        double best = now + 1e-6;
        std::vector<Action> chosen;
        std::function<void()> apply;
        for (int r = 0; r < static_cast<int>(c.reach.size()); ++r) {
            const int at = c.reach[r];
            const double walk = model.shareWith(t, c.unit[r]);
            if (walk > best) {
                best = walk;
                chosen = {{Act::Walk, at}};
                apply = [&, at] { stand = at; };
            }
            if (static_cast<int>(lights.size()) < m.lights) {
                std::vector<float> lit = t;
                for (std::size_t i = 0; i < lit.size(); ++i) {
                    lit[i] += kPlacedLight * c.unit[r][i];
                }
                const double v = model.shareWith(lit, c.unit[r]);
                if (v > best) {
                    best = v;
                    chosen = {{Act::Walk, at}, {Act::Light, at}};
                    apply = [&, at] {
                        lights.push_back(at);
                        stand = at;
                    };
                }
            }
        }
        for (std::size_t s = 0; s < m.inks.size(); ++s) {
            const int at = drainSpot(c, m.inks[s]);
            if ((drained >> s & 1U) != 0 || at < 0) {
                continue;
            }
            const unsigned dr = drained | 1U << s;
            const double v = model.shareWith(fieldFor(config, dr, lights), unitAt(config, at));
            if (v > best) {
                best = v;
                chosen = {{Act::Walk, at}, {Act::Drain, at, 0, 0, static_cast<int>(s)}};
                apply = [&, at, dr] {
                    drained = dr;
                    stand = at;
                };
            }
        }
        for (std::size_t next = 0; bombs > 0 && next < configs.size(); ++next) {
            const Config& n = configs[next];
            if (n.kicks.size() != c.kicks.size() + 1 || !subset(c.opened, n.opened)) {
                continue;
            }
            // Any kick from a reached spot that opens exactly these walls.
            const std::vector<float> nt = fieldFor(static_cast<int>(next), drained, lights);
            for (int at : c.reach) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0) {
                            continue;
                        }
                        std::vector<int> opens = kickOpens(c.map, at, dx, dy);
                        if (opens.empty()) {
                            continue;
                        }
                        opens.insert(opens.end(), c.opened.begin(), c.opened.end());
                        std::sort(opens.begin(), opens.end());
                        opens.erase(std::unique(opens.begin(), opens.end()), opens.end());
                        if (opens != n.opened) {
                            continue;
                        }
                        const double v = model.shareWith(nt, unitAt(static_cast<int>(next), at));
                        if (v > best) {
                            best = v;
                            chosen = {{Act::Walk, at}, {Act::Kick, at, dx, dy}};
                            apply = [&, at, next] {
                                config = static_cast<int>(next);
                                bombs -= 1;
                                stand = at;
                            };
                        }
                    }
                }
            }
        }
        if (!apply) {
            break;
        }
        apply();
        now = best;
        plan.insert(plan.end(), chosen.begin(), chosen.end());
        actions += 1;
    }
    plan.push_back({Act::Settle, stand});
    return plan;
}

std::string num(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// --- What the player sees before the first move --------------------------------------------

constexpr int kLookSteps = 200;  // entity steps: the first two seconds
constexpr float kSeen = 0.1f;    // a tenth lit shows the floor's boards
constexpr int kGlowReach = 2;    // cells: a lamp's glow over its cage, lit floor round ink

// Calls f(cell) for each of the four cells beside `cell` that lie in the grid.
template <typename F>
void forEachSide(const Map& m, int cell, F f) {
    const int x = cell % m.w;
    const int y = cell / m.w;
    const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& n : next) {
        if (n[0] >= 0 && n[1] >= 0 && n[0] < m.w && n[1] < m.h) {
            f(n[1] * m.w + n[0]);
        }
    }
}

// Calls f(cell) for each floor cell within kGlowReach cells of cell (x, y) either way.
template <typename F>
void forEachFloorNear(const Map& m, int x, int y, F f) {
    for (int dy = -kGlowReach; dy <= kGlowReach; ++dy) {
        for (int dx = -kGlowReach; dx <= kGlowReach; ++dx) {
            if (m.walkable(x + dx, y + dy)) {
                f((y + dy) * m.w + x + dx);
            }
        }
    }
}

// The 4-connected areas of the cells marked in `in`, numbered from 0 by cell; -1 elsewhere.
std::vector<int> areasOf(const Map& m, const std::vector<char>& in) {
    std::vector<int> area(in.size(), -1);
    int areas = 0;
    for (int c = 0; c < static_cast<int>(area.size()); ++c) {
        if (!in[c] || area[c] >= 0) {
            continue;
        }
        std::vector<int> todo{c};
        area[c] = areas;
        while (!todo.empty()) {
            const int at = todo.back();
            todo.pop_back();
            forEachSide(m, at, [&](int i) {
                if (in[i] && area[i] < 0) {
                    area[i] = areas;
                    todo.push_back(i);
                }
            });
        }
        areas += 1;
    }
    return area;
}

int cellOf(const Map& m, float x, float y) {
    const int cx = std::clamp(static_cast<int>(x), 0, m.w - 1);
    const int cy = std::clamp(static_cast<int>(y), 0, m.h - 1);
    return cy * m.w + cx;
}

// What the player sees before the first move: the floor cells lit while the figure stands
// still, and per room whether it shows itself: some of its floor is lit, or a lamp's sprite
// glows in it. A caged lamp's glow shows the room round its cage too, but not a room that
// holds ink: ink draws as darkness, so in an unlit room it shows nothing.
struct Sight {
    std::vector<char> lit;    // by cell
    std::vector<char> shown;  // by room
};

Sight sightOf(const std::string& name, const Map& m, const std::vector<int>& room) {
    const int rooms = room.empty() ? 0 : *std::max_element(room.begin(), room.end()) + 1;
    Sight sight;
    sight.lit.assign(room.size(), 0);
    sight.shown.assign(static_cast<std::size_t>(rooms), 0);
    std::vector<char> inky(sight.shown.size(), 0);
    for (const Source& ink : m.inks) {
        const int r = room[cellOf(m, ink.x, ink.y)];
        if (r >= 0) {
            inky[r] = 1;
        }
    }
    for (const Source& lamp : m.lamps) {
        const int own = room[cellOf(m, lamp.x, lamp.y)];
        forEachFloorNear(m, static_cast<int>(lamp.x), static_cast<int>(lamp.y), [&](int c) {
            if (room[c] >= 0 && (room[c] == own || !inky[room[c]])) {
                sight.shown[room[c]] = 1;
            }
        });
    }
    Level level;
    if (!level.load(name)) {
        return sight;
    }
    world::FixedSteps steps(level, world::kDecimalClockStep);
    for (int i = 0; i < kLookSteps; ++i) {
        if (!steps.step({})) {
            continue;
        }
        for (std::size_t c = 0; c < room.size(); ++c) {
            if (room[c] >= 0 && lighting::kLitScale * level.cells[c].brightness >= kSeen) {
                sight.lit[c] = 1;
                sight.shown[room[c]] = 1;
            }
        }
    }
    return sight;
}

// What an idea uses that the player cannot see at the start, each by one cell: the rooms on
// both sides of every wall it breaks, of its lights, its drained inks and its stand; and the
// inks in those rooms with no lit floor within two cells to show their dark against (a room
// lit through a far doorway still hides the ink in its dark corner).
std::vector<int> hiddenParts(const Idea& idea, const Map& m, const std::vector<int>& room,
                             const Sight& sight) {
    std::set<int> used;
    auto use = [&](int cell) {
        if (room[cell] >= 0) {
            used.insert(room[cell]);
        }
    };
    for (int c : idea.opened) {
        forEachSide(m, c, use);
    }
    for (const Spot& l : idea.lights) {
        use(cellOf(m, l.x, l.y));
    }
    for (int d : idea.drained) {
        use(cellOf(m, m.inks[d].x, m.inks[d].y));
    }
    use(cellOf(m, idea.stand.x, idea.stand.y));
    std::vector<int> hidden;
    for (int r : used) {
        if (!sight.shown[r]) {
            hidden.push_back(
                static_cast<int>(std::find(room.begin(), room.end(), r) - room.begin()));
        }
    }
    for (const Source& ink : m.inks) {
        const int at = cellOf(m, ink.x, ink.y);
        if (room[at] < 0 || used.count(room[at]) == 0 || !sight.shown[room[at]]) {
            continue;
        }
        bool seen = false;
        forEachFloorNear(m, at % m.w, at / m.w, [&](int c) { seen = seen || sight.lit[c]; });
        if (!seen) {
            hidden.push_back(at);
        }
    }
    return hidden;
}

}  // namespace

bool solve(const std::string& name, Report& out) {
    out = Report();
    out.name = name;
    Level level;
    if (!level.load(name) || level.player == nullptr) {
        return false;
    }
    const Map start = readMap(level);
    out.goalPercent = start.goal;
    out.bombs = start.bombs;
    out.lights = start.lights;
    out.sources = static_cast<int>(start.inks.size());
    // The share that rounds to the goal (Level::percentOf).
    const double threshold = (start.goal - 0.25) / 100.0;

    // Sets of opened walls, fewest kicks first: every one a kick reaches from the start, and
    // from there on the kicks from the few sets that light the most (a beam).
    std::vector<Config> configs(1);
    configs[0].map = start;
    Model model(level, out.evaluations);
    model.prepare(configs[0]);
    Search search(model, configs, threshold);
    std::vector<Skeleton> skeletons;
    // The plans of one set of opened walls: every subset of the inks it can drain.
    auto addSkeletons = [&](int ci) {
        const Config& c = configs[ci];
        unsigned drainable = 0;
        for (std::size_t s = 0; s < start.inks.size() && s < 16; ++s) {
            if (drainSpot(c, start.inks[s]) >= 0) {
                drainable |= 1U << s;
            }
        }
        double best = -1.0;
        for (unsigned mask = drainable;; mask = (mask - 1) & drainable) {
            Skeleton s;
            s.config = ci;
            s.drained = mask;
            s.base = search.baseOf(ci, mask);
            search.searchSkeleton(s, start.lights);
            best = std::max(best, s.best);
            skeletons.push_back(std::move(s));
            if (mask == 0) {
                break;
            }
        }
        return best;
    };
    addSkeletons(0);
    std::set<std::vector<int>> known{{}};
    std::vector<int> frontier{0};
    for (int depth = 1; depth <= start.bombs && !frontier.empty(); ++depth) {
        std::vector<std::pair<double, int>> children;
        for (int q : frontier) {
            for (int from : std::vector<int>(configs[q].reach)) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || children.size() >= kMaxChildren) {
                            continue;
                        }
                        const std::vector<int> opens = kickOpens(configs[q].map, from, dx, dy);
                        if (opens.empty()) {
                            continue;
                        }
                        std::vector<int> opened = configs[q].opened;
                        opened.insert(opened.end(), opens.begin(), opens.end());
                        std::sort(opened.begin(), opened.end());
                        opened.erase(std::unique(opened.begin(), opened.end()), opened.end());
                        if (!known.insert(opened).second) {
                            continue;
                        }
                        Config c;
                        c.opened = opened;
                        c.kicks = configs[q].kicks;
                        c.kicks.push_back({from, dx, dy});
                        c.map = configs[q].map;
                        for (int i : opens) {
                            c.map.floor[i] = 1;
                            c.map.breakable[i] = 0;
                        }
                        model.prepare(c);
                        configs.push_back(std::move(c));
                        const int ci = static_cast<int>(configs.size()) - 1;
                        children.push_back({addSkeletons(ci), ci});
                    }
                }
            }
        }
        std::sort(children.begin(), children.end(), std::greater<>());
        frontier.clear();
        for (std::size_t i = 0; i < children.size() && i < kConfigBeam; ++i) {
            frontier.push_back(children[i].second);
        }
    }

    double bestShare = -1.0;
    const Skeleton* bestSkeleton = nullptr;
    for (Skeleton& s : skeletons) {
        const Config& c = configs[s.config];
        const double n = static_cast<double>(c.reach.size());
        const double placements = std::exp(std::lgamma(n + start.lights) -
                                           std::lgamma(start.lights + 1.0) - std::lgamma(n));
        out.plans += placements * static_cast<double>(c.reach.size());
        if (s.best > bestShare) {
            bestShare = s.best;
            bestSkeleton = &s;
        }
        if (s.wins) {
            out.winsWithBombLess =
                out.winsWithBombLess ||
                (start.bombs > 0 && static_cast<int>(c.kicks.size()) < start.bombs);
            out.winsWithoutDrain = out.winsWithoutDrain || (!start.inks.empty() && s.drained == 0);
            out.winsWithoutKick = out.winsWithoutKick || c.kicks.empty();
            out.winsWithoutDiagonal =
                out.winsWithoutDiagonal ||
                std::all_of(c.kicks.begin(), c.kicks.end(),
                            [](const Kick& k) { return k.dx == 0 || k.dy == 0; });
        }
    }
    out.winsWithoutLight = start.lights == 0 ? bestShare >= threshold : false;
    if (start.lights > 0) {
        for (Skeleton s : skeletons) {
            s.best = -1.0;
            s.winners.clear();
            search.searchSkeleton(s, start.lights - 1);
            out.winsWithLightLess = out.winsWithLightLess || s.wins;
            if (start.lights > 1) {
                s.best = -1.0;
                s.winners.clear();
                search.searchSkeleton(s, 0);
            }
            out.winsWithoutLight = out.winsWithoutLight || s.wins;
        }
    }

    auto ideaOf = [&](const Skeleton& s, const Placement& p) {
        const Config& c = configs[s.config];
        Idea idea;
        idea.kicks = c.kicks;
        idea.opened = c.opened;
        idea.drained = bitsOf(s.drained, start.inks.size());
        for (int l : p.lights) {
            idea.lights.push_back(spotOf(c.map, c.reach[l]));
        }
        idea.stand = spotOf(c.map, c.reach[p.stand]);
        idea.share = search.score(s, p);
        return idea;
    };
    out.best = ideaOf(*bestSkeleton, bestSkeleton->bestPlacement);

    // Ideas. A plan's walls count by the pieces of breakable wall it breaks into (bricks
    // touching side by side are one piece), whichever bricks of them; its inks by which it
    // drains. Only the least such sets that win make ideas.
    const std::vector<int> pieceOf = areasOf(start, start.breakable);
    struct Signature {
        std::vector<int> pieces;
        std::vector<int> inks;
        bool operator<(const Signature& o) const {
            return std::tie(pieces, inks) < std::tie(o.pieces, o.inks);
        }
        bool within(const Signature& o) const {
            return subset(pieces, o.pieces) && subset(inks, o.inks);
        }
    };
    auto signatureOf = [&](const Skeleton& s) {
        Signature sig;
        for (int c : configs[s.config].opened) {
            sig.pieces.push_back(pieceOf[c]);
        }
        std::sort(sig.pieces.begin(), sig.pieces.end());
        sig.pieces.erase(std::unique(sig.pieces.begin(), sig.pieces.end()), sig.pieces.end());
        sig.inks = bitsOf(s.drained, start.inks.size());
        return sig;
    };
    std::set<Signature> winningSigs;
    for (const Skeleton& s : skeletons) {
        if (s.wins) {
            winningSigs.insert(signatureOf(s));
        }
    }
    auto least = [&](const Signature& sig) {
        for (const Signature& o : winningSigs) {
            if (o.within(sig) && (o < sig || sig < o)) {
                return false;
            }
        }
        return true;
    };
    // Winning placements are flooded from every skeleton's winners (the least ones first);
    // flooded groups of one signature that share a placement of the lights, whatever the
    // stand, are one idea.
    std::vector<std::pair<bool, const Skeleton*>> winning;
    for (const Skeleton& s : skeletons) {
        if (s.wins) {
            winning.push_back({!least(signatureOf(s)), &s});
        }
    }
    std::stable_sort(winning.begin(), winning.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    struct Group {
        const Skeleton* skeleton;
        Placement top;
        double share;
    };
    std::vector<Group> groups;
    std::vector<int> parent;
    std::function<int(int)> root = [&](int g) {
        return parent[g] == g ? g : parent[g] = root(parent[g]);
    };
    std::map<std::pair<Signature, std::uint64_t>, int> byLights;
    std::size_t budget = kMaxFlood;
    for (const auto& [notLeast, sp] : winning) {
        const Skeleton& s = *sp;
        const Config& c = configs[s.config];
        const Signature sig = signatureOf(s);
        std::unordered_map<std::uint64_t, Placement> found;
        std::vector<Placement> seeds = s.winners;
        seeds.push_back(s.bestPlacement);
        for (const Placement& seed : seeds) {
            if (out.ideasCapped) {
                break;
            }
            if (found.count(seed.key()) != 0 || search.score(s, seed) < threshold) {
                continue;
            }
            std::vector<Placement> component;
            search.flood(s, seed, found, component, budget, out.ideasCapped);
            if (notLeast) {
                continue;
            }
            const int g = static_cast<int>(groups.size());
            groups.push_back({&s, component.front(), -1.0});
            parent.push_back(g);
            for (const Placement& p : component) {
                const double v = search.score(s, p);
                if (v > groups[g].share) {
                    groups[g].share = v;
                    groups[g].top = p;
                }
                Placement spots{{}, 0};
                for (int l : p.lights) {
                    spots.lights.push_back(c.reach[l]);
                }
                std::sort(spots.lights.begin(), spots.lights.end());
                const auto [at, fresh] = byLights.emplace(std::make_pair(sig, spots.key()), g);
                if (!fresh && root(at->second) != root(g)) {
                    parent[root(at->second)] = root(g);
                }
            }
        }
        out.winningPlans += static_cast<double>(found.size());
    }
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        // Each idea shows its best placement.
        int best = -1;
        for (int o = 0; o < static_cast<int>(groups.size()); ++o) {
            if (root(o) == g && (best < 0 || groups[o].share > groups[best].share)) {
                best = o;
            }
        }
        if (best < 0) {
            continue;
        }
        Idea idea = ideaOf(*groups[best].skeleton, groups[best].top);
        idea.tolerance = search.tolerance(*groups[best].skeleton, groups[best].top);
        out.ideas.push_back(idea);
    }

    out.width = start.w;
    out.height = start.h;
    // The rooms of the start: areas of floor, with the breakable walls still standing.
    const std::vector<int> room = areasOf(start, start.floor);
    const Sight sight = sightOf(name, start, room);
    for (Idea& idea : out.ideas) {
        idea.hidden = hiddenParts(idea, start, room, sight);
    }

    // Play the best plan and greedy play's in the world step.
    {
        Player_ player(name, start, out.bestPlayed);
        player.load();
        player.play(actionsOf(configs[bestSkeleton->config], bestSkeleton->drained,
                              bestSkeleton->bestPlacement, start),
                    false);
        out.worldRuns += 1;
    }
    {
        std::vector<Action> plan =
            greedyPlan(model, configs, search, start, threshold, out.greedyActions);
        Player_ player(name, start, out.greedy);
        player.load();
        player.play(plan, true);
        out.worldRuns += 1;
        out.greedyWins = out.greedy.goalReached;
        out.greedyShare = out.greedy.peakShare;
    }
    return true;
}

std::string reportJson(const Report& r) {
    auto flag = [](bool b) { return b ? "true" : "false"; };
    int tolerance = -1;
    std::string ideas = "[";
    for (std::size_t i = 0; i < r.ideas.size(); ++i) {
        const Idea& idea = r.ideas[i];
        int least = -1;
        for (int t : idea.tolerance) {
            least = least < 0 ? t : std::min(least, t);
        }
        tolerance = std::max(tolerance, least);
        std::string lights;
        for (const Spot& c : idea.lights) {
            lights += (lights.empty() ? "" : ", ") + std::string("[") + num(c.x, 1) + ", " +
                      num(c.y, 1) + "]";
        }
        // Hidden rooms by the map source's row and column, from 1.
        std::string hidden;
        for (int c : idea.hidden) {
            hidden += (hidden.empty() ? "[" : ", [") + std::to_string(r.height - c / r.width) +
                      ", " + std::to_string(r.width - c % r.width) + "]";
        }
        std::string tol;
        for (int t : idea.tolerance) {
            tol += (tol.empty() ? "" : ", ") + std::to_string(t);
        }
        ideas +=
            std::string(i == 0 ? "" : ", ") + "{\"opened\": " + std::to_string(idea.opened.size()) +
            ", \"drained\": " + std::to_string(idea.drained.size()) + ", \"lights\": [" + lights +
            "], \"tolerance\": [" + tol + "], \"hidden\": [" + hidden +
            "], \"percent\": " + std::to_string(Level::percentOf(static_cast<float>(idea.share))) +
            "}";
    }
    ideas += "]";
    std::set<int> hiddenSet;
    for (const Idea& idea : r.ideas) {
        hiddenSet.insert(idea.hidden.begin(), idea.hidden.end());
    }
    const int hiddenCount = static_cast<int>(hiddenSet.size());
    const double effort = r.winningPlans > 0 ? r.plans / r.winningPlans : -1.0;
    const int bestPercent = Level::percentOf(static_cast<float>(r.bestPlayed.peakShare));
    return "{\"name\": \"" + r.name + "\", \"goalPercent\": " + std::to_string(r.goalPercent) +
           ", \"greedyWins\": " + flag(r.greedyWins) + ", \"greedyPercent\": " +
           std::to_string(Level::percentOf(static_cast<float>(r.greedyShare))) +
           ", \"greedyActions\": " + std::to_string(r.greedyActions) +
           ", \"bestPercent\": " + std::to_string(bestPercent) + ", \"bestModelPercent\": " +
           std::to_string(Level::percentOf(static_cast<float>(r.best.share))) +
           ", \"bestWins\": " + flag(r.bestPlayed.goalReached) +
           ", \"margin\": " + std::to_string(bestPercent - r.goalPercent) +
           ", \"ideaCount\": " + std::to_string(r.ideas.size()) +
           ", \"ideasCapped\": " + flag(r.ideasCapped) +
           ", \"tolerance\": " + std::to_string(tolerance) +
           ", \"winsWithBombLess\": " + flag(r.winsWithBombLess) +
           ", \"winsWithLightLess\": " + flag(r.winsWithLightLess) +
           ", \"winsWithoutDrain\": " + flag(r.winsWithoutDrain) +
           ", \"winsWithoutKick\": " + flag(r.winsWithoutKick) +
           ", \"winsWithoutLight\": " + flag(r.winsWithoutLight) +
           ", \"winsWithoutDiagonal\": " + flag(r.winsWithoutDiagonal) +
           ", \"hiddenRooms\": " + std::to_string(hiddenCount) +
           ", \"sources\": " + std::to_string(r.sources) + ", \"effort\": " + num(effort, 1) +
           ", \"evaluations\": " + std::to_string(r.evaluations) +
           ", \"worldRuns\": " + std::to_string(r.worldRuns) + ", \"ideas\": " + ideas + "}\n";
}

}  // namespace solver
