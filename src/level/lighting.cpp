// The lighting step as the game runs it. It gives the same bits as the plain step
// (Level::stepLightingReference, lighting_reference.cpp) and differs in how it gets there:
//
// - Direct light: every source keeps, per floor cell in its range and sight, the factor
//   f = 1 - d / 15. The factors depend only on where the source stands and on which cells
//   are floor, so they are kept while the source keeps its exact position and no cell near it
//   changed; a darkness source being drained keeps them too, since only its strength
//   changes. A source standing still costs two multiplies and an add per cell it reaches and
//   no sight line. The factors kept stay within the level's budget; a source that finds no
//   room gets its factors found afresh in every step, by the same code, so with the same bits.
// - A source with nothing but floor around it as far as any sight line of its can go sees
//   every cell in range, so no sight line is traced.
// - Diffusion and corner light work on several neighbouring cells at once, each lane doing
//   its own sums in the plain step's order.
//
// Every float operation is the plain step's, in its order: sources are walked in list order,
// so each cell sums its contributions in the same sequence, and a contribution is still
// ((0.55 * light) * f) * f; keeping f * f or 0.55 * f * f instead would round differently.
// Where a lane adds nothing for a cell the plain step skips, it adds +0, which leaves every
// sum as it is (a sum that starts at +0 is never -0).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "entities/entity.h"
#include "level/level.h"
#include "level/lighting_rules.h"

namespace {

using namespace lighting;

// A cell whose centre is farther than this from a source along x or y can neither receive its
// light nor lie on one of its sight lines: targets are closer than 15, the points a sight line
// tests stay within 15 of the source, and truncation moves a cell by at most one more.
constexpr double kReach = 17.0;
// Past this many changed cells in one step every source is rebuilt (a new map, say).
constexpr std::size_t kMaxChangesToSort = 64;

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

struct LightingCache {
    struct Reach {
        std::uint32_t cell;
        float f;
    };
    struct Source {
        std::uint32_t xBits = 0;
        std::uint32_t yBits = 0;
        bool valid = false;
        unsigned lastStep = 0;
        std::vector<Reach> reach;  // floor cells in range and sight
    };
    // What one kept source costs: its entry in the map and its factors.
    static std::size_t bytesFor(std::size_t reachCapacity) {
        return sizeof(std::pair<const Entity* const, Source>) + 4 * sizeof(void*) +
               reachCapacity * sizeof(Reach);
    }

    int width = -1;
    int height = -1;
    std::vector<unsigned char> floor;     // which cells were floor when the factors were made
    std::vector<unsigned char> floorNow;  // scratch: which are floor now
    std::vector<std::uint32_t> lanes;     // the same as lane masks: all bits set on floor
    std::unordered_map<const Entity*, Source> sources;
    std::size_t sourceBytes = 0;  // bytesFor summed over `sources`
    std::vector<Reach> scratch;   // the factors of a source that is not kept
    std::vector<float> bright;    // every cell's brightness from before this step
    std::vector<float> light;     // incoming light, gathered here and copied into the cells
    unsigned step = 0;
};

namespace {

void makeLanes(LightingCache& cache) {
    cache.lanes.resize(cache.floor.size());
    for (std::size_t i = 0; i < cache.floor.size(); ++i) {
        cache.lanes[i] = cache.floor[i] ? 0xFFFFFFFFu : 0u;
    }
}

// Brings the cache up to the level's floor, forgetting the factors of every source that a
// changed cell could touch.
void followFloor(const Level& lvl, LightingCache& cache) {
    const int w = lvl.width;
    const std::size_t count = lvl.cells.size();
    cache.floorNow.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        cache.floorNow[i] = lvl.cells[i].isFloor() ? 1 : 0;
    }
    if (cache.width != w || cache.height != lvl.height || count == 0) {
        cache.sources.clear();
        cache.sourceBytes = 0;
        cache.width = w;
        cache.height = lvl.height;
        cache.floor = cache.floorNow;
        makeLanes(cache);
        return;
    }
    if (std::memcmp(cache.floor.data(), cache.floorNow.data(), count) == 0) {
        return;
    }
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < count && changed.size() <= kMaxChangesToSort; ++i) {
        if (cache.floor[i] != cache.floorNow[i]) {
            changed.push_back(i);
        }
    }
    cache.floor.swap(cache.floorNow);
    makeLanes(cache);
    if (changed.size() > kMaxChangesToSort) {
        cache.sources.clear();
        cache.sourceBytes = 0;
        return;
    }
    for (auto& entry : cache.sources) {
        LightingCache::Source& source = entry.second;
        const double ex = floatOf(source.xBits);
        const double ey = floatOf(source.yBits);
        for (std::size_t i : changed) {
            const double cx = static_cast<double>(i % w) + 0.5;
            const double cy = static_cast<double>(i / w) + 0.5;
            if (std::fabs(cx - ex) <= kReach && std::fabs(cy - ey) <= kReach) {
                source.valid = false;
                break;
            }
        }
    }
}

// The cells along one axis that can lie within range of a source at `centre`, clamped to
// the grid (empty when last < first).
void span(float centre, int cellCount, int& first, int& last) {
    const double lo = std::floor(static_cast<double>(centre) - 16.0);
    const double hi = std::floor(static_cast<double>(centre) + 16.0);
    first = lo < 0.0 ? 0 : lo > cellCount ? cellCount : static_cast<int>(lo);
    last = hi < 0.0 ? -1 : hi > cellCount - 1 ? cellCount - 1 : static_cast<int>(hi);
}

// The factors of one source, found as the plain step finds them.
void buildReach(const Level& lvl, const LightingCache& cache, const Entity& e,
                std::vector<LightingCache::Reach>& reach) {
    reach.clear();
    if (!std::isfinite(e.x) || !std::isfinite(e.y)) {
        return;  // never closer than 15 to anything
    }
    int x0, x1, y0, y1;
    span(e.x, lvl.width, x0, x1);
    span(e.y, lvl.height, y0, y1);
    // Every point a sight line tests lies within 15 of the source, so inside the span; when
    // the span lies wholly inside the grid and is all floor, every sight line is clear.
    bool open = std::floor(static_cast<double>(e.x) - 16.0) >= 0.0 &&
                std::floor(static_cast<double>(e.y) - 16.0) >= 0.0 &&
                std::floor(static_cast<double>(e.x) + 16.0) <= lvl.width - 1 &&
                std::floor(static_cast<double>(e.y) + 16.0) <= lvl.height - 1;
    for (int y = y0; y <= y1 && open; ++y) {
        const unsigned char* row = cache.floor.data() + static_cast<std::size_t>(y) * lvl.width;
        for (int x = x0; x <= x1 && open; ++x) {
            open = row[x] != 0;
        }
    }
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const std::size_t index = static_cast<std::size_t>(y) * lvl.width + x;
            if (!cache.floor[index]) {
                continue;
            }
            const float cx = x + 0.5f;
            const float cy = y + 0.5f;
            const float ex = e.x - cx;
            const float ey = e.y - cy;
            if (!(ex * ex + ey * ey < kLightRangeSquared)) {
                continue;
            }
            if (!open && !lvl.hasLineOfSight(e.x, e.y, cx, cy)) {
                continue;
            }
            const float d = std::sqrt(ex * ex + ey * ey);
            const float f = 1.0f - d / kLightRange;
            reach.push_back({static_cast<std::uint32_t>(index), f});
        }
    }
}

// Direct light, source by source in list order, into cache.light.
void gatherDirect(const Level& lvl, LightingCache& cache) {
    std::vector<float>& light = cache.light;
    light.assign(lvl.cells.size(), 0.0f);
    cache.step += 1;
    for (const Entity* e : lvl.entities) {
        if (e->light >= -kLightThreshold && e->light <= kLightThreshold) {
            break;
        }
        auto found = cache.sources.find(e);
        LightingCache::Source* source = found != cache.sources.end() ? &found->second : nullptr;
        const std::vector<LightingCache::Reach>* reach = nullptr;
        if (source != nullptr && source->valid && source->xBits == bitsOf(e->x) &&
            source->yBits == bitsOf(e->y)) {
            reach = &source->reach;
        } else {
            std::vector<LightingCache::Reach>& fresh = cache.scratch;
            buildReach(lvl, cache, *e, fresh);
            const std::size_t had =
                source != nullptr ? LightingCache::bytesFor(source->reach.capacity()) : 0;
            const std::size_t needs = LightingCache::bytesFor(fresh.size());
            if (cache.sourceBytes - had + needs <= lvl.lightingCacheBudget) {
                if (source == nullptr) {
                    source = &cache.sources[e];
                }
                std::vector<LightingCache::Reach>(fresh.begin(), fresh.end()).swap(source->reach);
                cache.sourceBytes =
                    cache.sourceBytes - had + LightingCache::bytesFor(source->reach.capacity());
                source->xBits = bitsOf(e->x);
                source->yBits = bitsOf(e->y);
                source->valid = true;
                reach = &source->reach;
            } else {
                // No room: this step uses the factors just found, and nothing is kept.
                if (source != nullptr) {
                    cache.sourceBytes -= had;
                    cache.sources.erase(found);
                    source = nullptr;
                }
                reach = &fresh;
            }
        }
        if (source != nullptr) {
            source->lastStep = cache.step;
        }
        const float strength = kDirectFactor * e->light;
        for (const LightingCache::Reach& r : *reach) {
            light[r.cell] += strength * r.f * r.f;
        }
    }
    // Sources that left the walk give their memory back.
    for (auto it = cache.sources.begin(); it != cache.sources.end();) {
        if (it->second.lastStep != cache.step) {
            cache.sourceBytes -= LightingCache::bytesFor(it->second.reach.capacity());
            it = cache.sources.erase(it);
        } else {
            ++it;
        }
    }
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

void Level::stepLighting() {
    // A grid whose vectors do not match its sides (filled by hand) is left alone.
    if (width < 0 || height < 0 || cells.size() != static_cast<std::size_t>(width) * height ||
        (width >= 2 && height >= 2 &&
         cornerLight.size() < static_cast<std::size_t>(width + 1) * (height + 1))) {
        return;
    }
    if (!lightingCache) {
        lightingCache = std::make_shared<LightingCache>();
    }
    LightingCache& cache = *lightingCache;
    const std::size_t count = cells.size();
    followFloor(*this, cache);
    gatherDirect(*this, cache);

    cache.bright.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        cache.bright[i] = cells[i].brightness;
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
}

std::size_t Level::lightingCacheSize() const {
    return lightingCache ? lightingCache->sourceBytes : 0;
}
