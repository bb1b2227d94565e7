// The lighting step as the game runs it. It gives the same bits as the plain step
// (Level::stepLightingReference, lighting_reference.cpp) and differs in how it gets there:
//
// - Direct light is kept from one step to the next, and only the cells a change can reach
//   are summed again: those near a source that moved, appeared, vanished or changed its
//   strength, and those near a cell that turned floor or stopped being floor. A cell is
//   summed again whole, over every source in list order, so each sum is the plain step's.
//   The sums are redone by tiles of 16 x 16 cells, walking the sources once in list order.
// - A source reaches at most the 31 x 31 cells around its own. Of a source standing on a cell
//   centre the factors depend only on the offset and its strength, so such sources share one
//   table of contributions per strength; others get theirs computed when they are needed.
// - Which cells a source sees is kept per source as a bit mask, within the level's budget
//   (a source without room has it found again when it is needed). A source with nothing but
//   floor between it and any floor cell it reaches sees them all; other sight lines are
//   answered by the cells between their ends where that decides them (seesCell).
// - Diffusion and corner light work on several neighbouring cells at once, each lane doing
//   its own sums in the plain step's order.
//
// Every float operation is the plain step's, in its order: each cell sums its contributions
// in list order, and a contribution is still ((0.55 * light) * f) * f; keeping f * f or
// 0.55 * f * f instead would round differently. Where a lane adds nothing for a cell the
// plain step skips, it adds +0, which leaves every sum as it is (a sum that starts at +0 is
// never -0).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "entities/entity.h"
#include "level/level.h"
#include "level/lighting_rules.h"
#include "level/lighting_sight.h"
#include "world/step.h"

namespace lighting {

void BlockedCells::build(const Level& lvl) {
    width = lvl.width;
    height = lvl.height;
    const std::size_t w = static_cast<std::size_t>(width) + 1;
    sums.assign(w * (static_cast<std::size_t>(height) + 1), 0);
    for (int y = 0; y < height; ++y) {
        std::uint32_t row = 0;
        const Cell* cells = &lvl.cells[static_cast<std::size_t>(y) * width];
        std::uint32_t* above = &sums[y * w];
        std::uint32_t* here = &sums[(y + 1) * w];
        for (int x = 0; x < width; ++x) {
            row += cells[x].isFloor() ? 0 : 1;
            here[x + 1] = above[x + 1] + row;
        }
    }
}

bool BlockedCells::boundsHold(float fromX, float fromY) const {
    // Below 2^14 a step's rounding is under 2^-10, and a line takes at most 31 steps.
    constexpr int kLargest = 1 << 14;
    return width <= kLargest && height <= kLargest && fromX >= 0.0f && fromY >= 0.0f &&
           fromX < static_cast<float>(width) && fromY < static_cast<float>(height);
}

bool seesCell(const Level& lvl, const BlockedCells& blocked, float fromX, float fromY, int x,
              int y) {
    if (blocked.boundsHold(fromX, fromY)) {
        const int sx = static_cast<int>(fromX);
        const int sy = static_cast<int>(fromY);
        const std::uint32_t between =
            blocked.count(std::min(sx, x), std::min(sy, y), std::max(sx, x), std::max(sy, y));
        if (between == blocked.count(sx, sy, sx, sy)) {
            return true;
        }
    }
    return lvl.hasLineOfSight(fromX, fromY, x + 0.5f, y + 0.5f);
}

bool seesEveryCellInReach(const BlockedCells& blocked, float x, float y) {
    if (!blocked.boundsHold(x, y)) {
        return false;
    }
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    int x0 = std::max(ix - 15, 0), x1 = std::min(ix + 15, blocked.columns() - 1);
    int y0 = std::max(iy - 15, 0), y1 = std::min(iy + 15, blocked.rows() - 1);
    const auto full = [&](int ax, int ay, int bx, int by) {
        return blocked.count(ax, ay, bx, by) ==
               static_cast<std::uint32_t>((bx - ax + 1) * (by - ay + 1));
    };
    while (x0 <= x1 && full(x0, y0, x0, y1)) {
        ++x0;
    }
    while (x0 <= x1 && full(x1, y0, x1, y1)) {
        --x1;
    }
    while (y0 <= y1 && full(x0, y0, x1, y0)) {
        ++y0;
    }
    while (y0 <= y1 && full(x0, y1, x1, y1)) {
        --y1;
    }
    return x0 > x1 ||
           (ix >= x0 && ix <= x1 && iy >= y0 && iy <= y1 && blocked.count(x0, y0, x1, y1) == 0);
}

}  // namespace lighting

namespace {

using namespace lighting;

// A cell whose centre is farther than this from a source along x or y can neither receive its
// light nor lie on one of its sight lines: targets are closer than 15, the points a sight line
// tests stay within 15 of the source, and truncation moves a cell by at most one more.
constexpr double kReach = 17.0;
// Past this many changed cells in one step every source is rebuilt (a new map, say).
constexpr std::size_t kMaxChangesToSort = 64;
// A source reaches cells within 15 of its own along each axis (its box).
constexpr int kBox = 31;
// A pattern row: kLead zeros, the box's 31 values, zeros; so that four lanes starting up to
// kLead cells before the box or ending after it read +0 there.
constexpr int kLead = 3;
constexpr int kRow = 40;
constexpr int kTile = 16;
// How far ahead in the kept walk an entity is looked for before it counts as new.
constexpr std::size_t kLookahead = 64;
constexpr std::uint32_t kSightUnknown = 0xFFFFFFFFu;  // not found, or found and not kept
constexpr std::uint32_t kSightAll = 0xFFFFFFFEu;      // sees every floor cell in reach
constexpr std::size_t kMaskBytes = kBox * sizeof(std::uint32_t);
constexpr std::size_t kPatternsKept = 16;

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The cells of a source's box inside the grid; false when there are none.
struct Box {
    int ix = 0, iy = 0;  // the source's own cell; the box starts at ix - 15, iy - 15
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

bool boxOf(float x, float y, int w, int h, Box& box) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return false;  // never closer than 15 to anything
    }
    const double fx = std::floor(static_cast<double>(x));
    const double fy = std::floor(static_cast<double>(y));
    if (fx + 15 < 0 || fy + 15 < 0 || fx - 15 > w - 1 || fy - 15 > h - 1) {
        return false;
    }
    box.ix = static_cast<int>(fx);
    box.iy = static_cast<int>(fy);
    box.x0 = std::max(box.ix - 15, 0);
    box.y0 = std::max(box.iy - 15, 0);
    box.x1 = std::min(box.ix + 15, w - 1);
    box.y1 = std::min(box.iy + 15, h - 1);
    return true;
}

// On a cell centre, near enough to the origin that every offset to a cell centre is exact.
bool onCentre(float x, float y) {
    return std::fabs(x) < 4194304.0f && std::fabs(y) < 4194304.0f && std::floor(x) + 0.5f == x &&
           std::floor(y) + 0.5f == y;
}

}  // namespace

struct LightingCache {
    struct Source {
        std::uint32_t entity;       // which one, as far as lining up the walks needs it
        std::uint32_t x, y, light;  // bits as last seen
        std::uint32_t sight;        // kSightUnknown, kSightAll or the index of a kept mask
    };
    // What a source adds to each cell of its box.
    struct Pattern {
        std::uint32_t light = 0;
        float values[kBox * kRow];
        int first[kBox];  // per row, the columns that may be other than +0
        int last[kBox];
    };

    int width = -1;
    int height = -1;
    int tilesX = 0;
    int tilesY = 0;
    std::vector<unsigned char> floor;  // which cells are floor
    std::vector<std::uint32_t> lanes;  // the same as lane masks: all bits set on floor
    BlockedCells blocked;
    std::vector<Source> sources;       // the walk as last seen, in list order
    std::vector<Source> next;          // scratch: the walk as it is now
    std::vector<std::uint32_t> masks;  // kept sight masks, kBox rows each
    std::vector<std::uint32_t> freeMasks;
    std::size_t maskBytes = 0;
    std::vector<float> direct;         // every cell's direct light as of the last step
    std::vector<unsigned char> dirty;  // tiles to sum again
    std::size_t dirtyTiles = 0;
    std::vector<Pattern> patterns;  // of sources on cell centres, by strength
    Pattern scratchPattern;         // of a source off the centres
    std::uint32_t scratchMask[kBox];
    std::vector<float> bright;  // every cell's brightness from before this step
    std::vector<float> light;   // incoming light, gathered here and copied into the cells
};

namespace {

using Source = LightingCache::Source;

void makeLanes(LightingCache& cache) {
    cache.lanes.resize(cache.floor.size());
    for (std::size_t i = 0; i < cache.floor.size(); ++i) {
        cache.lanes[i] = cache.floor[i] ? 0xFFFFFFFFu : 0u;
    }
}

void markTiles(LightingCache& cache, const Box& box) {
    if (cache.dirtyTiles == cache.dirty.size()) {
        return;
    }
    for (int ty = box.y0 / kTile; ty <= box.y1 / kTile; ++ty) {
        for (int tx = box.x0 / kTile; tx <= box.x1 / kTile; ++tx) {
            unsigned char& d = cache.dirty[static_cast<std::size_t>(ty) * cache.tilesX + tx];
            cache.dirtyTiles += d ? 0 : 1;
            d = 1;
        }
    }
}

float floatOf(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The cells a source's light reaches, as it stands in the kept walk, are summed again.
void markSource(LightingCache& cache, const Source& s) {
    if (cache.dirtyTiles == cache.dirty.size()) {
        return;
    }
    Box box;
    if (boxOf(floatOf(s.x), floatOf(s.y), cache.width, cache.height, box)) {
        markTiles(cache, box);
    }
}

void forgetSight(LightingCache& cache, Source& s) {
    if (s.sight != kSightUnknown && s.sight != kSightAll) {
        cache.freeMasks.push_back(s.sight);
        cache.maskBytes -= kMaskBytes;
    }
    s.sight = kSightUnknown;
}

void forgetEverySource(LightingCache& cache) {
    cache.sources.clear();
    cache.masks.clear();
    cache.freeMasks.clear();
    cache.maskBytes = 0;
}

// Brings the cache up to the level's grid: a new size starts afresh, changed floor has the
// sources near it summed again and their sight found again.
void followFloor(const Level& lvl, LightingCache& cache) {
    const int w = lvl.width;
    const std::size_t count = lvl.cells.size();
    if (cache.width != w || cache.height != lvl.height || count == 0) {
        forgetEverySource(cache);
        cache.width = w;
        cache.height = lvl.height;
        cache.tilesX = (w + kTile - 1) / kTile;
        cache.tilesY = (lvl.height + kTile - 1) / kTile;
        cache.floor.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            cache.floor[i] = lvl.cells[i].isFloor() ? 1 : 0;
        }
        makeLanes(cache);
        cache.blocked.build(lvl);
        cache.direct.assign(count + kLead, 0.0f);  // lanes may run past the last cell
        cache.dirty.assign(static_cast<std::size_t>(cache.tilesX) * cache.tilesY, 0);
        cache.dirtyTiles = 0;
        return;
    }
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char now = lvl.cells[i].isFloor() ? 1 : 0;
        if (cache.floor[i] != now) {
            cache.floor[i] = now;
            if (changed.size() <= kMaxChangesToSort) {
                changed.push_back(i);
            }
        }
    }
    if (changed.empty()) {
        return;
    }
    makeLanes(cache);
    cache.blocked.build(lvl);
    if (changed.size() > kMaxChangesToSort) {
        for (Source& s : cache.sources) {
            forgetSight(cache, s);
        }
        std::fill(cache.dirty.begin(), cache.dirty.end(), 1);
        cache.dirtyTiles = cache.dirty.size();
        return;
    }
    for (Source& s : cache.sources) {
        const double ex = floatOf(s.x);
        const double ey = floatOf(s.y);
        for (std::size_t i : changed) {
            const double cx = static_cast<double>(i % w) + 0.5;
            const double cy = static_cast<double>(i / w) + 0.5;
            if (std::fabs(cx - ex) <= kReach && std::fabs(cy - ey) <= kReach) {
                markSource(cache, s);
                forgetSight(cache, s);
                break;
            }
        }
    }
    // A changed cell no source reaches keeps no direct light either way.
}

bool lightless(const Entity* e) {
    return e->light >= -kLightThreshold && e->light <= kLightThreshold;
}

// Two entities with the same id are only lined up wrongly, never summed wrongly: a source
// counts as unchanged only with the same position and strength.
std::uint32_t idOf(const Entity* e) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e) / alignof(Entity));
}

Source sourceOf(const Entity* e) {
    return {idOf(e), bitsOf(e->x), bitsOf(e->y), bitsOf(e->light), kSightUnknown};
}

// A source of the kept walk that is still in the list at this place: what changed is summed
// again.
void follow(LightingCache& cache, Source& s, const Entity* e) {
    const Source now = sourceOf(e);
    if (now.x == s.x && now.y == s.y && now.light == s.light) {
        return;
    }
    markSource(cache, s);
    if (now.x != s.x || now.y != s.y) {
        forgetSight(cache, s);
        s.x = now.x;
        s.y = now.y;
        markSource(cache, s);
    }
    s.light = now.light;
}

void vanish(LightingCache& cache, Source& s) {
    markSource(cache, s);
    forgetSight(cache, s);
}

// A budget lowered since the masks were kept: the last sources give theirs up.
void keepWithinBudget(const Level& lvl, LightingCache& cache) {
    for (auto s = cache.sources.rbegin();
         s != cache.sources.rend() && cache.maskBytes > lvl.lightingCacheBudget; ++s) {
        forgetSight(cache, *s);
    }
}

// Lines the walk up with the kept one, marking what changed. Sources matched in both keep
// their order, so a cell reached by none of the others sums the same values in the same order.
void followSources(const Level& lvl, LightingCache& cache) {
    std::vector<Source>& kept = cache.sources;
    std::size_t i = 0;
    auto it = lvl.entities.begin();
    for (; it != lvl.entities.end() && !lightless(*it); ++it, ++i) {
        if (i >= kept.size() || kept[i].entity != idOf(*it)) {
            break;
        }
        follow(cache, kept[i], *it);
    }
    if (it == lvl.entities.end() || lightless(*it)) {
        for (std::size_t k = i; k < kept.size(); ++k) {
            vanish(cache, kept[k]);
        }
        kept.resize(i);
        keepWithinBudget(lvl, cache);
        return;
    }
    std::vector<Source>& next = cache.next;
    next.clear();
    next.reserve(lvl.entities.size());
    next.insert(next.end(), kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i));
    std::size_t j = i;
    for (; it != lvl.entities.end() && !lightless(*it); ++it) {
        const Entity* e = *it;
        const std::size_t limit = std::min(kept.size(), j + kLookahead);
        std::size_t k = j;
        while (k < limit && kept[k].entity != idOf(e)) {
            ++k;
        }
        if (k < limit) {
            for (; j < k; ++j) {
                vanish(cache, kept[j]);
            }
            next.push_back(kept[j++]);
            follow(cache, next.back(), e);
        } else {
            next.push_back(sourceOf(e));
            markSource(cache, next.back());
        }
    }
    for (; j < kept.size(); ++j) {
        vanish(cache, kept[j]);
    }
    kept.swap(next);
    keepWithinBudget(lvl, cache);
    next.clear();
    if (next.capacity() > 4 * kept.size() + 1024) {
        std::vector<Source>().swap(next);
    }
}

// The contribution of a source at (x, y) of strength `light` to every cell of its box, +0
// where out of range; `sight`, if given, says which cells it sees.
void fillPattern(float x, float y, float light, const Box& box, const std::uint32_t* sight,
                 LightingCache::Pattern& pattern) {
    std::fill(std::begin(pattern.values), std::end(pattern.values), 0.0f);
    const float strength = kDirectFactor * light;
    for (int row = 0; row < kBox; ++row) {
        const float cy = (box.iy - 15 + row) + 0.5f;
        pattern.first[row] = kBox;
        pattern.last[row] = -1;
        for (int col = 0; col < kBox; ++col) {
            if (sight != nullptr && !((sight[row] >> col) & 1u)) {
                continue;
            }
            const float cx = (box.ix - 15 + col) + 0.5f;
            const float ex = x - cx;
            const float ey = y - cy;
            if (!(ex * ex + ey * ey < kLightRangeSquared)) {
                continue;
            }
            const float d = std::sqrt(ex * ex + ey * ey);
            const float f = 1.0f - d / kLightRange;
            pattern.values[row * kRow + kLead + col] = strength * f * f;
            pattern.first[row] = std::min(pattern.first[row], col);
            pattern.last[row] = col;
        }
    }
}

// The shared contributions of a source on a cell centre.
const LightingCache::Pattern& centrePattern(LightingCache& cache, std::uint32_t light) {
    for (const LightingCache::Pattern& p : cache.patterns) {
        if (p.light == light) {
            return p;
        }
    }
    if (cache.patterns.size() >= kPatternsKept) {
        cache.patterns.clear();
    }
    cache.patterns.emplace_back();
    LightingCache::Pattern& pattern = cache.patterns.back();
    pattern.light = light;
    Box centred;
    centred.ix = 15;
    centred.iy = 15;
    fillPattern(15.5f, 15.5f, floatOf(light), centred, nullptr, pattern);
    return pattern;
}

// Which cells of its box a source sees: floor, in range and in sight. Null when it sees every
// floor cell it reaches.
const std::uint32_t* sightOf(const Level& lvl, LightingCache& cache, Source& s, const Box& box) {
    if (s.sight == kSightAll) {
        return nullptr;
    }
    if (s.sight != kSightUnknown) {
        return &cache.masks[static_cast<std::size_t>(s.sight) * kBox];
    }
    const float x = floatOf(s.x);
    const float y = floatOf(s.y);
    const BlockedCells& blocked = cache.blocked;
    if (seesEveryCellInReach(blocked, x, y)) {
        s.sight = kSightAll;
        return nullptr;
    }
    std::uint32_t* mask = cache.scratchMask;
    if (cache.maskBytes + kMaskBytes <= lvl.lightingCacheBudget) {
        if (cache.freeMasks.empty()) {
            cache.freeMasks.push_back(static_cast<std::uint32_t>(cache.masks.size() / kBox));
            cache.masks.resize(cache.masks.size() + kBox);
        }
        s.sight = cache.freeMasks.back();
        cache.freeMasks.pop_back();
        cache.maskBytes += kMaskBytes;
        mask = &cache.masks[static_cast<std::size_t>(s.sight) * kBox];
    }
    for (int row = 0; row < kBox; ++row) {
        std::uint32_t bits = 0;
        const int cyCell = box.iy - 15 + row;
        for (int col = 0; col < kBox && cyCell >= box.y0 && cyCell <= box.y1; ++col) {
            const int cxCell = box.ix - 15 + col;
            if (cxCell < box.x0 || cxCell > box.x1 ||
                !cache.floor[static_cast<std::size_t>(cyCell) * lvl.width + cxCell]) {
                continue;
            }
            const float ex = x - (cxCell + 0.5f);
            const float ey = y - (cyCell + 0.5f);
            if (ex * ex + ey * ey < kLightRangeSquared &&
                seesCell(lvl, blocked, x, y, cxCell, cyCell)) {
                bits |= 1u << col;
            }
        }
        mask[row] = bits;
    }
    return mask;
}

#if defined(__SSE2__)
// Lane masks for four neighbouring bits of a sight mask.
struct LaneMasks {
    __m128 of[16];
    LaneMasks() {
        for (int m = 0; m < 16; ++m) {
            std::uint32_t lanes[4];
            for (int k = 0; k < 4; ++k) {
                lanes[k] = (m >> k) & 1 ? 0xFFFFFFFFu : 0u;
            }
            std::memcpy(&of[m], lanes, sizeof lanes);
        }
    }
};
const LaneMasks laneMasks;
#endif

// Adds a source's contributions to cells x0..x1, y0..y1 of the direct light. The lanes work
// on fixed groups of four cells of a row, so that the next source, one cell along, adds to the
// very values just stored; lanes outside x0..x1 add +0.
void addContributions(float* direct, int w, const Box& box, const LightingCache::Pattern& pattern,
                      const std::uint32_t* sight, int x0, int x1, int y0, int y1) {
    const int bx = box.ix - 15;
    for (int y = y0; y <= y1; ++y) {
        const int row = y - (box.iy - 15);
        const int from = std::max(x0, bx + pattern.first[row]);
        const int to = std::min(x1, bx + pattern.last[row]);
        if (from > to) {
            continue;
        }
        const float* p = pattern.values + row * kRow + kLead;  // p[x - bx]: cell x's value
        float* out = direct + static_cast<std::size_t>(y) * w;
        const std::uint32_t span = ((2u << (to - from)) - 1u) << (from - bx);
        const std::uint32_t bits = (sight != nullptr ? sight[row] : ~0u) & span;
#if defined(__SSE2__)
        if (sight == nullptr && from == bx + pattern.first[row] && to == bx + pattern.last[row]) {
            // The lanes around the row's values read the +0 beside them.
            for (int x = from & ~3; x <= to; x += 4) {
                _mm_storeu_ps(out + x,
                              _mm_add_ps(_mm_loadu_ps(out + x), _mm_loadu_ps(p + (x - bx))));
            }
            continue;
        }
        const std::uint64_t lanes = static_cast<std::uint64_t>(bits) << kLead;
        for (int x = from & ~3; x <= to; x += 4) {
            const __m128 v = _mm_and_ps(_mm_loadu_ps(p + (x - bx)),
                                        laneMasks.of[(lanes >> (x - bx + kLead)) & 15u]);
            _mm_storeu_ps(out + x, _mm_add_ps(_mm_loadu_ps(out + x), v));
        }
#else
        for (int x = from; x <= to; ++x) {
            if ((bits >> (x - bx)) & 1u) {
                out[x] += p[x - bx];
            }
        }
#endif
    }
}

// Sums the direct light of the marked tiles again, source by source in list order. False when
// a stop is requested on the way: the tiles stay marked, so the next step sums them afresh.
bool gatherDirect(const Level& lvl, LightingCache& cache) {
    if (cache.dirtyTiles == 0) {
        return true;
    }
    const int w = lvl.width;
    const int h = lvl.height;
    for (int ty = 0; ty < cache.tilesY; ++ty) {
        for (int tx = 0; tx < cache.tilesX; ++tx) {
            if (!cache.dirty[static_cast<std::size_t>(ty) * cache.tilesX + tx]) {
                continue;
            }
            for (int y = ty * kTile; y < std::min(h, (ty + 1) * kTile); ++y) {
                float* row = cache.direct.data() + static_cast<std::size_t>(y) * w;
                std::fill(row + tx * kTile, row + std::min(w, (tx + 1) * kTile), 0.0f);
            }
        }
    }
    const bool everyTile = cache.dirtyTiles == cache.dirty.size();
    // Where a source must stand to reach a marked tile: within 16 cells of their bounds.
    int left = cache.tilesX, right = -1, top = cache.tilesY, bottom = -1;
    for (int ty = 0; ty < cache.tilesY; ++ty) {
        for (int tx = 0; tx < cache.tilesX; ++tx) {
            if (cache.dirty[static_cast<std::size_t>(ty) * cache.tilesX + tx]) {
                left = std::min(left, tx);
                right = std::max(right, tx);
                top = std::min(top, ty);
                bottom = std::max(bottom, ty);
            }
        }
    }
    const float nearX0 = static_cast<float>(left * kTile - 16);
    const float nearX1 = static_cast<float>((right + 1) * kTile + 16);
    const float nearY0 = static_cast<float>(top * kTile - 16);
    const float nearY1 = static_cast<float>((bottom + 1) * kTile + 16);
    for (Source& s : cache.sources) {
        const float sx = floatOf(s.x);
        const float sy = floatOf(s.y);
        Box box;
        if (!(sx >= nearX0 && sx < nearX1 && sy >= nearY0 && sy < nearY1) ||
            !boxOf(sx, sy, w, h, box)) {
            continue;
        }
        if (world::stopRequested()) {
            return false;
        }
        const int tx0 = box.x0 / kTile, tx1 = box.x1 / kTile;
        const int ty0 = box.y0 / kTile, ty1 = box.y1 / kTile;
        bool any = everyTile;
        bool all = everyTile;
        if (!everyTile) {
            all = true;
            for (int ty = ty0; ty <= ty1; ++ty) {
                for (int tx = tx0; tx <= tx1; ++tx) {
                    const bool d = cache.dirty[static_cast<std::size_t>(ty) * cache.tilesX + tx];
                    any |= d;
                    all &= d;
                }
            }
        }
        if (!any) {
            continue;
        }
        const std::uint32_t* sight = sightOf(lvl, cache, s, box);
        const float x = floatOf(s.x);
        const float y = floatOf(s.y);
        const LightingCache::Pattern* pattern;
        if (onCentre(x, y)) {
            pattern = &centrePattern(cache, s.light);
        } else {
            fillPattern(x, y, floatOf(s.light), box, sight, cache.scratchPattern);
            pattern = &cache.scratchPattern;
            sight = nullptr;
        }
        if (all) {
            addContributions(cache.direct.data(), w, box, *pattern, sight, box.x0, box.x1, box.y0,
                             box.y1);
            continue;
        }
        for (int ty = ty0; ty <= ty1; ++ty) {
            const int y0 = std::max(box.y0, ty * kTile);
            const int y1 = std::min(box.y1, ty * kTile + kTile - 1);
            for (int tx = tx0; tx <= tx1; ++tx) {
                if (!cache.dirty[static_cast<std::size_t>(ty) * cache.tilesX + tx]) {
                    continue;
                }
                int end = tx;  // neighbouring marked tiles in one run
                while (end + 1 <= tx1 &&
                       cache.dirty[static_cast<std::size_t>(ty) * cache.tilesX + end + 1]) {
                    ++end;
                }
                addContributions(cache.direct.data(), w, box, *pattern, sight,
                                 std::max(box.x0, tx * kTile),
                                 std::min(box.x1, end * kTile + kTile - 1), y0, y1);
                tx = end;
            }
        }
    }
    std::fill(cache.dirty.begin(), cache.dirty.end(), 0);
    cache.dirtyTiles = 0;
    return true;
}

// Diffusion from the walkable neighbourhood of every inner floor cell, the nine cells summed
// column by column as the plain step does.
void diffuse(LightingCache& cache, int w, int h) {
    const float* b = cache.bright.data();
    const unsigned char* floor = cache.floor.data();
    float* out = cache.light.data();
    for (int y = 1; y <= h - 2; ++y) {
        int x = 1;
#if defined(__SSE2__)
        const float* m = reinterpret_cast<const float*>(cache.lanes.data());
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 factor = _mm_set1_ps(kDiffusionFactor);
        for (; x + 3 <= w - 2; x += 4) {
            const std::size_t centre = static_cast<std::size_t>(y) * w + x;
            __m128 sum = _mm_setzero_ps();
            __m128 count = _mm_setzero_ps();
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j) {
                    const std::size_t k = static_cast<std::size_t>(y + j) * w + (x + i);
                    const __m128 walkable = _mm_loadu_ps(m + k);
                    sum = _mm_add_ps(sum, _mm_and_ps(_mm_loadu_ps(b + k), walkable));
                    count = _mm_add_ps(count, _mm_and_ps(one, walkable));
                }
            }
            // Lanes off the floor divide by zero; their result is thrown away.
            const __m128 old = _mm_loadu_ps(out + centre);
            const __m128 lit = _mm_add_ps(old, _mm_mul_ps(factor, _mm_div_ps(sum, count)));
            const __m128 isFloor = _mm_loadu_ps(m + centre);
            _mm_storeu_ps(out + centre,
                          _mm_or_ps(_mm_and_ps(isFloor, lit), _mm_andnot_ps(isFloor, old)));
        }
#endif
        for (; x <= w - 2; ++x) {
            const std::size_t centre = static_cast<std::size_t>(y) * w + x;
            if (!floor[centre]) {
                continue;
            }
            float sum = 0.0f;
            int count = 0;
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j) {
                    const std::size_t k = static_cast<std::size_t>(y + j) * w + (x + i);
                    if (floor[k]) {
                        sum += b[k];
                        count += 1;
                    }
                }
            }
            out[centre] += kDiffusionFactor * (sum / count);
        }
    }
}

// Corner light: the mean of the floor cells meeting at each inner corner, taken in the
// order (cx, cy), (cx - 1, cy), (cx, cy - 1), (cx - 1, cy - 1).
void lightCorners(Level& lvl, const LightingCache& cache) {
    const int w = lvl.width;
    const int h = lvl.height;
    const float* b = cache.bright.data();  // by now the new brightness
    const unsigned char* floor = cache.floor.data();
    for (int cy = 1; cy <= h - 1; ++cy) {
        int cx = 1;
#if defined(__SSE2__)
        const float* m = reinterpret_cast<const float*>(cache.lanes.data());
        const __m128 one = _mm_set1_ps(1.0f);
        for (; cx + 3 <= w - 1; cx += 4) {
            const std::size_t a = static_cast<std::size_t>(cy) * w + cx;
            const std::size_t around[4] = {a, a - 1, a - w, a - w - 1};
            __m128 sum = _mm_setzero_ps();
            __m128 count = _mm_setzero_ps();
            for (std::size_t k : around) {
                const __m128 walkable = _mm_loadu_ps(m + k);
                sum = _mm_add_ps(sum, _mm_and_ps(_mm_loadu_ps(b + k), walkable));
                count = _mm_add_ps(count, _mm_and_ps(one, walkable));
            }
            float* out = &lvl.corner(cx, cy);
            const __m128 old = _mm_loadu_ps(out);
            const __m128 any = _mm_cmpgt_ps(count, _mm_setzero_ps());
            const __m128 mean = _mm_div_ps(sum, count);
            _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(any, mean), _mm_andnot_ps(any, old)));
        }
#endif
        for (; cx <= w - 1; ++cx) {
            const std::size_t a = static_cast<std::size_t>(cy) * w + cx;
            const std::size_t around[4] = {a, a - 1, a - w, a - w - 1};
            float sum = 0.0f;
            int count = 0;
            for (std::size_t k : around) {
                if (floor[k]) {
                    sum += b[k];
                    count += 1;
                }
            }
            if (count > 0) {
                lvl.corner(cx, cy) = sum / count;
            }
        }
    }
}

}  // namespace

bool Level::stepLighting() {
    // A grid whose vectors do not match its sides (filled by hand) is left alone.
    if (width < 0 || height < 0 || cells.size() != static_cast<std::size_t>(width) * height ||
        (width >= 2 && height >= 2 &&
         cornerLight.size() < static_cast<std::size_t>(width + 1) * (height + 1))) {
        return true;
    }
    if (world::stopRequested()) {
        return false;
    }
    if (!lightingCache) {
        lightingCache = std::make_shared<LightingCache>();
    }
    LightingCache& cache = *lightingCache;
    const std::size_t count = cells.size();
    followFloor(*this, cache);
    followSources(*this, cache);
    // The level itself changes only past this point.
    if (!gatherDirect(*this, cache)) {
        return false;
    }

    cache.bright.resize(count);
    cache.light.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        cache.bright[i] = cells[i].brightness;
        cache.light[i] = cache.floor[i] ? cache.direct[i] : 0.0f;
    }
    diffuse(cache, width, height);

    // Smoothing and the lit share, in cell order.
    const std::vector<unsigned char>& floor = cache.floor;
    float share = 0.0f;
    float n = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        Cell& c = cells[i];
        c.incomingLight = cache.light[i];
        if (!floor[i]) {
            continue;
        }
        c.brightness = kNewLightWeight * c.incomingLight + kOldLightWeight * cache.bright[i];
        cache.bright[i] = c.brightness;
        float lit = kLitScale * c.brightness;
        if (lit < 0.0f) {
            lit = 0.0f;
        } else if (lit > 1.0f) {
            lit = 1.0f;
        }
        share += lit;
        n += 1.0f;
    }
    litShare = share;
    if (n > 0.0001f) {
        litShare /= n;
    }

    lightCorners(*this, cache);
    return true;
}

std::size_t Level::lightingCacheSize() const {
    return lightingCache ? lightingCache->maskBytes : 0;
}
