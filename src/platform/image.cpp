#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/platform.h"

// Our own copy of the decoder, limited to TGA, so sanitizers and fuzzers see inside it.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 4096
#include "stb_image.h"

namespace platform {

namespace {

int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}

}  // namespace

void scaleToPowerOfTwo(Image& image) {
    const int w1 = image.width;
    const int h1 = image.height;
    const int w2 = nextPowerOfTwo(w1);
    const int h2 = nextPowerOfTwo(h1);
    if (w1 <= 0 || h1 <= 0 || (w1 == w2 && h1 == h2)) {
        return;
    }
    // Corner-aligned bilinear interpolation: the outer pixels keep their colours exactly.
    std::vector<unsigned char> out(static_cast<std::size_t>(w2) * h2 * 3);
    const double sx = w2 > 1 ? double(w1 - 1) / double(w2 - 1) : 0.0;
    const double sy = h2 > 1 ? double(h1 - 1) / double(h2 - 1) : 0.0;
    const auto& in = image.pixels;
    for (int j = 0; j < h2; ++j) {
        const double fy = j * sy;
        int y0 = static_cast<int>(fy);
        if (y0 > h1 - 1)
            y0 = h1 - 1;
        const int y1 = y0 + 1 < h1 ? y0 + 1 : y0;
        const double ty = fy - y0;
        for (int i = 0; i < w2; ++i) {
            const double fx = i * sx;
            int x0 = static_cast<int>(fx);
            if (x0 > w1 - 1)
                x0 = w1 - 1;
            const int x1 = x0 + 1 < w1 ? x0 + 1 : x0;
            const double tx = fx - x0;
            for (int k = 0; k < 3; ++k) {
                auto at = [&](int x, int y) {
                    return double(in[(static_cast<std::size_t>(y) * w1 + x) * 3 + k]);
                };
                const double top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
                const double bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
                int v = static_cast<int>(top + (bottom - top) * ty + 0.5);
                if (v > 255)
                    v = 255;
                if (v < 0)
                    v = 0;
                out[(static_cast<std::size_t>(j) * w2 + i) * 3 + k] = static_cast<unsigned char>(v);
            }
        }
    }
    image.width = w2;
    image.height = h2;
    image.pixels.swap(out);
}

namespace {

int le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

// Checks a TGA file against what the maps and textures may use, before the decoder sees
// it: the decoder fills missing bytes with zeros and maps bad palette indices to entry 0,
// so a truncated or corrupt file would otherwise come out as a plausible picture. It also
// misreads two legal layouts (a palette whose first index is not 0, a palette attached to
// a true-colour picture); those are rewritten into `fixed` in the form it reads correctly.
// True when the file is usable; `fixed` is left empty when `data` can be decoded as it is.
bool checkTga(const unsigned char* data, std::size_t size, std::vector<unsigned char>& fixed) {
    fixed.clear();
    if (data == nullptr || size < 18 || size > (std::size_t(1) << 30)) {
        return false;
    }
    const std::size_t idLength = data[0];
    const int mapType = data[1];
    const int imageType = data[2];
    const int mapFirst = le16(data + 3);
    const int mapLength = le16(data + 5);
    const int mapBits = data[7];
    const int width = le16(data + 12);
    const int height = le16(data + 14);
    const int depth = data[16];
    if (mapType > 1) {
        return false;
    }
    // Types 1 to 3 (colour-mapped, true-colour, grey) and their run-length forms 9 to 11.
    const int kind = imageType & 7;
    const bool rle = (imageType & 8) != 0;
    if (kind < 1 || kind > 3 || imageType > 11) {
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        return false;
    }
    const bool indexed = kind == 1;
    if (indexed) {
        if (mapType != 1 || mapLength == 0 || (depth != 8 && depth != 16)) {
            return false;
        }
    } else if (kind == 2) {
        if (depth != 15 && depth != 16 && depth != 24 && depth != 32) {
            return false;
        }
    } else if (depth != 8 && depth != 16) {
        return false;  // grey, with or without alpha
    }
    std::size_t mapBytes = 0;
    if (mapType == 1) {
        if (mapBits != 8 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) {
            return false;
        }
        mapBytes = static_cast<std::size_t>(mapLength) * ((mapBits + 7) / 8);
    }
    const std::size_t mapStart = 18 + idLength;
    const std::size_t pixelStart = mapStart + mapBytes;
    if (pixelStart > size) {
        return false;
    }

    // Walk the pixel data: every pixel must be present and every palette index in range.
    const std::size_t bytesPerPixel = static_cast<std::size_t>(depth + 7) / 8;
    const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    auto indexOk = [&](const unsigned char* p) {
        const int index = bytesPerPixel == 1 ? p[0] : le16(p);
        return index >= mapFirst && index < mapFirst + mapLength;
    };
    std::size_t pos = pixelStart;
    std::size_t done = 0;
    while (done < pixelCount) {
        std::size_t run = pixelCount - done;
        std::size_t stored = run;
        if (rle) {
            if (pos >= size) {
                return false;
            }
            const int header = data[pos++];
            run = static_cast<std::size_t>(header & 0x7F) + 1;
            stored = (header & 0x80) != 0 ? 1 : run;
        }
        if (stored > (size - pos) / bytesPerPixel) {
            return false;
        }
        if (indexed) {
            for (std::size_t i = 0; i < stored; ++i) {
                if (!indexOk(data + pos + i * bytesPerPixel)) {
                    return false;
                }
            }
        }
        pos += stored * bytesPerPixel;
        done += run;
    }

    if (mapType == 1 && !indexed) {
        // Drop the unused palette.
        fixed.assign(data, data + mapStart);
        fixed.insert(fixed.end(), data + pixelStart, data + size);
        fixed[1] = 0;
        std::fill(fixed.begin() + 3, fixed.begin() + 8, 0);
    } else if (indexed && mapFirst != 0) {
        // Pad the palette with unused entries so that index i is entry i.
        if (mapFirst + mapLength > 0xFFFF) {
            return false;
        }
        const std::size_t entryBytes = static_cast<std::size_t>(mapBits + 7) / 8;
        fixed.assign(data, data + mapStart);
        fixed.resize(mapStart + mapFirst * entryBytes, 0);
        fixed.insert(fixed.end(), data + mapStart, data + size);
        const int total = mapFirst + mapLength;
        fixed[3] = fixed[4] = 0;
        fixed[5] = static_cast<unsigned char>(total & 0xFF);
        fixed[6] = static_cast<unsigned char>(total >> 8);
    }
    return true;
}

}  // namespace

bool decodeTga(const unsigned char* data, std::size_t size, Image& out) {
    out = Image();
    std::vector<unsigned char> fixed;
    if (!checkTga(data, size, fixed)) {
        return false;
    }
    if (!fixed.empty()) {
        data = fixed.data();
        size = fixed.size();
    }
    const int width = data[12] | (data[13] << 8);
    const int height = data[14] | (data[15] << 8);
    const int descriptor = data[17];
    int w = 0, h = 0, channels = 0;
    unsigned char* decoded =
        stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 3);
    if (decoded == nullptr) {
        return false;
    }
    if (w != width || h != height) {
        stbi_image_free(decoded);
        return false;
    }
    // The decoder hands rows top first; the map contract wants them bottom first, and each
    // row left to right even when the file stores it right to left.
    const bool rightToLeft = (descriptor & 0x10) != 0;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<std::size_t>(w) * h * 3);
    for (int row = 0; row < h; ++row) {
        const unsigned char* src = decoded + static_cast<std::size_t>(h - 1 - row) * w * 3;
        unsigned char* dst = out.pixels.data() + static_cast<std::size_t>(row) * w * 3;
        if (rightToLeft) {
            for (int x = 0; x < w; ++x) {
                std::memcpy(dst + x * 3, src + (w - 1 - x) * 3, 3);
            }
        } else {
            std::memcpy(dst, src, static_cast<std::size_t>(w) * 3);
        }
    }
    stbi_image_free(decoded);
    scaleToPowerOfTwo(out);
    return true;
}

bool readImage(const std::string& path, Image& out) {
    out = Image();
    std::vector<unsigned char> bytes;
    if (!files::readFile(path, files::kPictureLimit, bytes)) {
        return false;
    }
    return decodeTga(bytes.data(), bytes.size(), out);
}

}  // namespace platform
