#include "checks.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entities/entity.h"
#include "entities/player.h"
#include "level/level.h"
#include "level/level_list.h"
#include "level/stress_map.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "world/keys_file.h"
#include "world/recording.h"
#include "world/state_json.h"
#include "world/step.h"

namespace fuzzcheck {

namespace {

using Bytes = std::vector<unsigned char>;

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 48 & 47 is
// 32. Zero and negatives are refused first.
bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// The smallest power of two not below n: 48 gives 64, 64 stays 64. Meant for small n, since the
// shift would overflow above 2^30.
int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}

// Low byte first: 0x20 0x03 gives 0x0320, which is 800. The caller must have checked that both
// bytes exist.
int le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

// A scratch directory for files the checks write, in $TMPDIR (or /tmp), removed when the
// process exits. The path is never destroyed: the removal runs after the statics are gone.
const std::filesystem::path& scratchDir() {
    static const std::filesystem::path* const dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/brimvale-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        const auto* made = new std::filesystem::path(pattern);
        std::filesystem::create_directories(*made / "lvls");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchDir(), ignored);
        });
        return made;
    }();
    return *dir;
}

// File names are reused from input to input, so the old contents must go. The stream closes on
// return, which puts all bytes in the file before anyone reads it.
void writeFile(const std::filesystem::path& path, const unsigned char* data, std::size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The plain true-colour layouts (24 or 32 bits, stored or run-length encoded, no palette)
// decoded straight from the TGA layout rules, as the game must see them: rows bottom
// first, each left to right, red-green-blue.
struct Reference {
    // False when the header is cut short or describes another layout; the decoder's verdict is
    // then not compared with this one.
    bool applies = false;
    bool complete = false;  // every pixel is present in the data
    int width = 0, height = 0;
    Bytes pixels;
};

// Gives one of three answers: not applicable, applicable but cut short, or complete. The pixels
// are worth comparing only in the last case, as those not reached stay black.
Reference referenceDecode(const unsigned char* data, std::size_t size) {
    Reference ref;
    if (size < 18) {
        return ref;
    }
    const int type = data[2];
    const int depth = data[16];
    ref.width = le16(data + 12);
    ref.height = le16(data + 14);
    // The sides are checked before the pixel buffer is allocated, so a header alone cannot ask for
    // more than the limit squared times three bytes.
    if (data[1] != 0 || (type != 2 && type != 10) || (depth != 24 && depth != 32) ||
        ref.width == 0 || ref.height == 0 || ref.width > platform::kMaxImageSide ||
        ref.height > platform::kMaxImageSide) {
        return ref;
    }
    ref.applies = true;
    const int descriptor = data[17];
    const bool topFirst = (descriptor & 0x20) != 0;
    const bool rightToLeft = (descriptor & 0x10) != 0;
    const std::size_t bpp = static_cast<std::size_t>(depth / 8);
    const std::size_t count = static_cast<std::size_t>(ref.width) * ref.height;
    ref.pixels.assign(count * 3, 0);
    // Pixel data follows the 18-byte header and an identification field of data[0] bytes. If that
    // field runs past the end, the first bounds check in the loop catches it.
    std::size_t pos = 18 + data[0];
    std::size_t done = 0;
    // Finds the place of the next pixel from the number already stored. In a 4 x 2 picture stored
    // top row first, the sixth pixel (done = 5) has stored row 1 and column 1, and lands in row 0,
    // column 1. The fourth byte of a 32-bit pixel is ignored.
    auto put = [&](const unsigned char* bgr) {
        const int storedRow = static_cast<int>(done / ref.width);
        const int storedCol = static_cast<int>(done % ref.width);
        const int row = topFirst ? ref.height - 1 - storedRow : storedRow;
        const int col = rightToLeft ? ref.width - 1 - storedCol : storedCol;
        unsigned char* out = &ref.pixels[(static_cast<std::size_t>(row) * ref.width + col) * 3];
        out[0] = bgr[2];
        out[1] = bgr[1];
        out[2] = bgr[0];
        done += 1;
    };
    while (done < count) {
        if (type == 2) {
            if (pos + bpp > size) {
                return ref;
            }
            put(data + pos);
            pos += bpp;
            continue;
        }
        if (pos >= size) {
            return ref;
        }
        // The low seven bits hold the length less one and the top bit marks a repeat: 0x83 is one
        // pixel used four times, 0x02 is three pixels in a row.
        const int header = data[pos++];
        const std::size_t run = static_cast<std::size_t>(header & 0x7F) + 1;
        const bool repeat = (header & 0x80) != 0;
        // A packet is whole or the file is broken, even where it runs past the last pixel.
        if (pos + (repeat ? 1 : run) * bpp > size) {
            return ref;
        }
        // Packets may cross row ends, since the position comes from the running count; what
        // reaches past the last pixel is dropped.
        for (std::size_t i = 0; i < run && done < count; ++i) {
            // A repeat takes its pixel from the data once, a raw packet takes one per turn. Either
            // way pos then stands just after the pixel to store, hence the step back by bpp below.
            if (!repeat || i == 0) {
                if (pos + bpp > size) {
                    return ref;
                }
                pos += bpp;
            }
            put(data + pos - bpp);
        }
    }
    ref.complete = true;
    return ref;
}

// Returns an empty string for a well-formed picture. It has to pass before pixels are looked up by
// position, because pixelAt does not check bounds.
std::string imageShape(const platform::Image& img) {
    if (!isPowerOfTwo(img.width) || !isPowerOfTwo(img.height) ||
        img.width > platform::kMaxImageSide || img.height > platform::kMaxImageSide) {
        return "decoded sides " + std::to_string(img.width) + " x " + std::to_string(img.height) +
               " are not powers of two within the limit";
    }
    if (img.pixels.size() != static_cast<std::size_t>(img.width) * img.height * 3) {
        return "pixel data of " + std::to_string(img.pixels.size()) + " bytes for " +
               std::to_string(img.width) + " x " + std::to_string(img.height);
    }
    return "";
}

bool emptyImage(const platform::Image& img) {
    return img.width == 0 && img.height == 0 && img.pixels.empty();
}

const unsigned char* pixelAt(const platform::Image& img, int x, int y) {
    return &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 3];
}

}  // namespace

std::string tgaDecoding(const unsigned char* data, std::size_t size) {
    platform::Image img;
    const bool ok = platform::decodeTga(data, size, img);
    if (!ok) {
        if (!emptyImage(img)) {
            return "a failed decode left a picture behind";
        }
    } else if (std::string shape = imageShape(img); !shape.empty()) {
        return shape;
    }

    // Decoding again into a fresh picture shows up results that depend on state left from the
    // first call or on memory never set.
    platform::Image again;
    if (platform::decodeTga(data, size, again) != ok || again.pixels != img.pixels ||
        again.width != img.width || again.height != img.height) {
        return "two decodes of the same bytes differ";
    }

    const Reference ref = referenceDecode(data, size);
    if (!ref.applies) {
        return "";
    }
    // For the layouts the reference covers, the decoder must accept exactly the complete pictures,
    // so a difference either way is an error.
    if (ok != ref.complete) {
        return ok ? "a picture with missing pixel data was accepted"
                  : "a complete true-colour picture was rejected";
    }
    if (!ok) {
        return "";
    }
    if (isPowerOfTwo(ref.width) && isPowerOfTwo(ref.height)) {
        if (img.width != ref.width || img.height != ref.height || img.pixels != ref.pixels) {
            return "power-of-two picture not delivered exactly as stored";
        }
        return "";
    }
    // Scaled up: the corner pixels keep their colours.
    const int cornersFrom[4][2] = {
        {0, 0}, {ref.width - 1, 0}, {0, ref.height - 1}, {ref.width - 1, ref.height - 1}};
    // Both tables list the corners in the same order, so index i pairs them. For a 3 x 5 picture
    // delivered as 4 x 8, the last pair is (2, 4) and (3, 7).
    const int cornersTo[4][2] = {
        {0, 0}, {img.width - 1, 0}, {0, img.height - 1}, {img.width - 1, img.height - 1}};
    for (int i = 0; i < 4; ++i) {
        const unsigned char* want =
            &ref.pixels[(static_cast<std::size_t>(cornersFrom[i][1]) * ref.width +
                         cornersFrom[i][0]) *
                        3];
        if (!std::equal(want, want + 3, pixelAt(img, cornersTo[i][0], cornersTo[i][1]))) {
            return "a corner of a scaled picture changed colour";
        }
    }
    return "";
}

// Makes two separate tests of the same bytes: first as a picture file, read from disk and from
// memory; then as raw material for a small picture to scale, whether or not the first part
// decoded.
std::string textureDecoding(const unsigned char* data, std::size_t size) {
    const std::filesystem::path path = scratchDir() / "texture.tga";
    writeFile(path, data, size);
    platform::Image fromFile, fromMemory;
    const bool ok = platform::readImage(path.string(), fromFile);
    if (ok != platform::decodeTga(data, size, fromMemory) || fromFile.pixels != fromMemory.pixels ||
        fromFile.width != fromMemory.width || fromFile.height != fromMemory.height) {
        return "the file read and the in-memory decode disagree";
    }
    if (ok) {
        if (std::string shape = imageShape(fromFile); !shape.empty()) {
            return shape;
        }
        // What the upload hands to the graphics library: every byte of every row.
        unsigned sum = 0;
        // The count comes from the sides and not from the vector's size, as a reader given only a
        // pointer and the sides would work it out.
        const std::size_t bytes = static_cast<std::size_t>(fromFile.width) * fromFile.height * 3;
        for (std::size_t i = 0; i < bytes; ++i) {
            sum += fromFile.pixels.data()[i];
        }
        // The volatile store keeps the compiler from dropping the loop, so the reads really
        // happen.
        volatile unsigned sink = sum;
        (void)sink;
        const Bytes before = fromFile.pixels;
        platform::scaleToPowerOfTwo(fromFile);
        if (fromFile.pixels != before) {
            return "scaling a power-of-two picture changed it";
        }
    } else if (!emptyImage(fromFile)) {
        return "a failed read left a picture behind";
    }

    // Any picture, power-of-two or not, scaled the way textures are.
    if (size < 2) {
        return "";
    }
    platform::Image pic;
    // Sides run from 1 to 48, so no scaled side should exceed 64. A first byte of 100 gives a
    // width of 1 + 4 = 5.
    pic.width = 1 + data[0] % 48;
    pic.height = 1 + data[1] % 48;
    pic.pixels.resize(static_cast<std::size_t>(pic.width) * pic.height * 3);
    for (std::size_t i = 0; i < pic.pixels.size(); ++i) {
        // The bytes from the third on are repeated to fill the picture: with five bytes, i = 4
        // takes data[3]. With only two there is nothing to repeat, and the test avoids a remainder
        // by zero.
        pic.pixels[i] = size > 2 ? data[2 + i % (size - 2)] : 0;
    }
    const platform::Image original = pic;
    platform::scaleToPowerOfTwo(pic);
    if (pic.width != nextPowerOfTwo(original.width) ||
        pic.height != nextPowerOfTwo(original.height)) {
        return "scaled to " + std::to_string(pic.width) + " x " + std::to_string(pic.height) +
               " from " + std::to_string(original.width) + " x " + std::to_string(original.height);
    }
    if (std::string shape = imageShape(pic); !shape.empty()) {
        return shape;
    }
    // Each colour channel is held to its own range. Blending neighbours cannot leave that range,
    // so a value outside it points to wrapped arithmetic or a read from the wrong place.
    for (int k = 0; k < 3; ++k) {
        int lo = 255, hi = 0;
        for (std::size_t i = k; i < original.pixels.size(); i += 3) {
            lo = std::min<int>(lo, original.pixels[i]);
            hi = std::max<int>(hi, original.pixels[i]);
        }
        for (std::size_t i = k; i < pic.pixels.size(); i += 3) {
            if (pic.pixels[i] < lo || pic.pixels[i] > hi) {
                return "scaling made a colour outside the picture's range";
            }
        }
    }
    const int w = original.width - 1, h = original.height - 1;
    const int W = pic.width - 1, H = pic.height - 1;
    // Each row holds x and y in the original, then x and y in the scaled picture.
    const int corners[4][4] = {{0, 0, 0, 0}, {w, 0, W, 0}, {0, h, 0, H}, {w, h, W, H}};
    for (const auto& c : corners) {
        if (!std::equal(pixelAt(original, c[0], c[1]), pixelAt(original, c[0], c[1]) + 3,
                        pixelAt(pic, c[2], c[3]))) {
            return "a corner of a scaled picture changed colour";
        }
    }
    return "";
}

std::string levelListParsing(const unsigned char* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    LevelList list;
    list.parse(text);

    // The rules are those of reading a text stream line by line.
    LevelList want;
    std::istringstream in(text);
    std::string line;
    // A read at the end finds nothing and leaves the line as it was.
    auto next = [&] {
        // Only one carriage return is removed. A line holding nothing else becomes empty, and so
        // is skipped where a name is expected.
        if (std::getline(in, line) && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    };
    while (in.good()) {
        next();
        // Blank lines are skipped only before a name; one right after a name is its empty title.
        // "a\n\nb\nc\n" gives names a, b and titles "", c.
        if (line.empty()) {
            continue;
        }
        // The end of the text matters here. "a" without a newline has already ended the stream, so
        // the second read leaves the line alone and the title is "a" too. After "a\n" the stream
        // is still good, the second read clears the line, and the title is empty.
        want.names.push_back(line);
        next();
        want.titles.push_back(line);
    }
    if (list.names.size() != list.titles.size()) {
        return "names and titles differ in number";
    }
    if (list.names != want.names) {
        return "level names differ from a line-by-line read";
    }
    if (list.titles != want.titles) {
        return "level titles differ from a line-by-line read";
    }
    return "";
}

namespace {

std::string& mapMessages() {
    static std::string text;
    return text;
}

// Messages are joined, so an extra one makes the exact comparison in mapLoading fail.
void collectMessage(const std::string& text) {
    mapMessages() += text;
}

}  // namespace

std::string mapLoading(const unsigned char* data, std::size_t size) {
    static platform::ScriptedBackend keys;  // no graphics: texture calls are only counted
    platform::setBackend(&keys);
    platform::setMessageSink(collectMessage);
    mapMessages().clear();
    Level level;
    keys.releaseAll();

    const std::filesystem::path oldDir = std::filesystem::current_path();
    std::filesystem::current_path(scratchDir());
    writeFile("lvls/fuzz.tga", data, size);

    platform::Image picture;
    const bool decodes = platform::decodeTga(data, size, picture);
    const bool loaded = level.load("fuzz");

    auto finish = [&](std::string result) {
        level.clear();
        std::filesystem::current_path(oldDir);
        platform::setMessageSink(nullptr);
        platform::setBackend(nullptr);
        return result;
    };

    if (loaded != decodes) {
        return finish(loaded ? "a map that does not decode was loaded"
                             : "a map that decodes was not loaded");
    }
    if (!loaded) {
        if (mapMessages() != "Could not load map \"lvls/fuzz.tga\"") {
            return finish("failed load printed '" + mapMessages() + "'");
        }
        if (level.width != 0 || level.height != 0 || !level.cells.empty() ||
            !level.entities.empty() || level.player != nullptr) {
            return finish("a failed load left a level behind");
        }
        return finish("");
    }
    if (!mapMessages().empty()) {
        return finish("a good load printed '" + mapMessages() + "'");
    }
    const int w = picture.width, h = picture.height;
    if (level.width != w || level.height != h ||
        level.cells.size() != static_cast<std::size_t>(w) * h ||
        level.cornerLight.size() != static_cast<std::size_t>(w + 1) * (h + 1)) {
        return finish("grid sizes do not match the picture");
    }
    std::size_t objects = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
        if (picture.pixels[i] >= 1 && picture.pixels[i] <= 100 && picture.pixels[i + 1] >= 64) {
            objects += 1;
        }
    }
    if (level.entities.size() != objects) {
        return finish("entity count does not match the map's objects");
    }
    for (const Entity* e : level.entities) {
        const int cx = static_cast<int>(e->x), cy = static_cast<int>(e->y);
        if (!level.isWalkable(cx, cy) || e->x != cx + 0.5f || e->y != cy + 0.5f) {
            return finish("an entity does not stand at the centre of a floor cell");
        }
    }
    if (level.goalPercent != picture.pixels[static_cast<std::size_t>(h - 1) * w * 3 + 2]) {
        return finish("the goal is not the blue of the top-left pixel");
    }
    if (std::string state = level.brokenInvariant(); !state.empty()) {
        return finish("after loading: " + state);
    }

    // Small maps also run a while, with keys held as the bytes after the picture say.
    if (static_cast<std::size_t>(w) * h > 256 || level.entities.size() > 32) {
        return finish("");
    }
    const unsigned char held = data[size - 1];
    const int chord[] = {key::Left, key::Right, key::Up, key::Down, key::LeftCtrl, key::LeftAlt};
    world::KeySet keysHeld;
    for (int i = 0; i < 6; ++i) {
        if ((held >> i) & 1) {
            keysHeld.insert(chord[i]);
        }
    }
    if ((held >> 6) & 1) {
        keysHeld.insert(key::F3);
        keysHeld.insert(key::F10);
    }
    world::FixedSteps world(level);
    for (int step = 1; step <= 120; ++step) {
        world.step(keysHeld);
        if (std::string state = level.brokenInvariant(); !state.empty()) {
            return finish("after step " + std::to_string(step) + ": " + state);
        }
        if (level.entities.size() > 2000) {
            return finish("entity count grows without bound");
        }
    }
    return finish("");
}

namespace {

bool sameScript(const keysfile::Script& a, const keysfile::Script& b) {
    if (a.total != b.total || a.recorded != b.recorded || a.startTick != b.startTick ||
        a.startClock != b.startClock || a.randomDraws != b.randomDraws ||
        a.lightingGiven != b.lightingGiven || a.segments.size() != b.segments.size() ||
        a.lighting.size() != b.lighting.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.segments.size(); ++i) {
        if (a.segments[i].count != b.segments[i].count ||
            a.segments[i].keys != b.segments[i].keys) {
            return false;
        }
    }
    const std::vector<keysfile::Lighting> left = a.lighting.all(), right = b.lighting.all();
    for (std::size_t i = 0; i < left.size(); ++i) {
        const keysfile::Lighting& l = left[i];
        const keysfile::Lighting& m = right[i];
        if (l.after != m.after || l.ownKeys != m.ownKeys || (l.ownKeys && l.keys != m.keys)) {
            return false;
        }
    }
    return true;
}

// The keys of bits 0..7 in keysfile::keyNames() order.
world::KeySet keysOfBits(unsigned bits) {
    world::KeySet keys;
    const auto& names = keysfile::keyNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if ((bits >> i) & 1) {
            keys.insert(names[i].code);
        }
    }
    return keys;
}

// Hands each step to the recorder and, between two entity steps of a pass, changes the held
// keys as the next byte says, as a key event polled there would.
class FuzzKeyboard : public world::StepObserver {
  public:
    FuzzKeyboard(world::Recorder& recorder, world::KeySet& held, const unsigned char* data,
                 std::size_t size)
        : recorder_(recorder), held_(held), data_(data), size_(size) {}
    bool after(world::Step step, const world::StepContext& done) override {
        return recorder_.after(step, done);
    }
    void between() override {
        if (at < size_ && (data_[at] & 0x80) != 0) {
            held_ = keysOfBits(data_[at++]);
        }
    }
    std::size_t at = 0;

  private:
    world::Recorder& recorder_;
    world::KeySet& held_;
    const unsigned char* data_;
    std::size_t size_;
};

StressMapOptions fuzzLevel() {
    StressMapOptions options;
    options.size = 16;
    options.lights = 3;
    options.player = true;
    options.darkness = 2;
    return options;
}

std::string cellsState(const Level& lvl, long long steps) {
    world::JsonOptions shown;
    shown.cells = true;
    return world::stateJson(lvl, "fuzz", steps, shown);
}

}  // namespace

std::string keysFileRoundTrip(const unsigned char* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    keysfile::Script script;
    std::string error;
    if (!keysfile::parse(in, "fuzz.keys", script, error)) {
        return error.rfind("fuzz.keys:", 0) == 0 ? "" : "an error without its place: " + error;
    }
    if (script.lighting.size() > 100000 || script.segments.size() > 100000) {
        return "";  // long enough; the round trip of such a list only costs time
    }
    const std::string written = keysfile::write(script);
    std::istringstream again(written);
    keysfile::Script back;
    if (!keysfile::parse(again, "written.keys", back, error)) {
        return "the written script does not read back: " + error;
    }
    if (!sameScript(script, back)) {
        return "the written script reads back as another script";
    }
    if (keysfile::write(back) != written) {
        return "writing the script read back gives other text";
    }
    return "";
}

std::string recordingReplay(const unsigned char* data, std::size_t size) {
    // The level begins part-way into a run: ticks, clock and random numbers drawn before it.
    const unsigned char first = size > 0 ? data[0] : 0;
    Level played;
    played.tickCount = first * 37;
    played.clock = first * 0.37;
    for (int i = 0; i < (first & 0x0f); ++i) {
        played.random.next();
    }
    buildStressMap(played, fuzzLevel());
    world::Recorder recorder;
    recorder.begin(played);
    world::KeySet held;
    world::Events events;
    world::StepContext ctx{played, held, events};
    world::StepTimers timers;
    timers.entityTimer = (first & 0x07) * 0.001;  // the loop's timers run on from before
    FuzzKeyboard keyboard(recorder, held, data, size);
    keyboard.at = 1;
    // A byte below 0x80 is a frame of that many 0.5 ms (over the cap of 0.05 s counts as the
    // cap); one with the top bit set is a change of the held keys.
    int frames = 0;
    while (keyboard.at < size && frames < 2000) {
        const unsigned char b = data[keyboard.at++];
        if ((b & 0x80) != 0) {
            held = keysOfBits(b);
            continue;
        }
        world::advance(ctx, timers, std::min(b * 0.0005, 0.05), world::kEntityStep, &keyboard);
        frames += 1;
    }
    const keysfile::Script& script = recorder.script();
    const std::string reached = cellsState(played, script.total);

    std::istringstream text(keysfile::write(script));
    keysfile::Script back;
    std::string error;
    if (!keysfile::parse(text, "recording.keys", back, error)) {
        return "the recording does not read back: " + error;
    }
    Level fresh;
    buildStressMap(fresh, fuzzLevel());
    world::Replay replay(fresh, back, world::kDecimalClockStep);
    replay.start();
    for (long long i = 0; i < back.total; ++i) {
        replay.step();
    }
    return cellsState(fresh, back.total) == reached ? "" : "the recording replays to another state";
}

}  // namespace fuzzcheck
