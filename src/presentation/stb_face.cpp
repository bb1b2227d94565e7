#include "presentation/stb_face.h"

#include <algorithm>
#include <cmath>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include "stb_truetype.h"

namespace {

// Outline coordinates and advances come out of the desktop's library in 1/64 units.
float sixtyFourths(float v) {
    return std::round(v * 64.0f) / 64.0f;
}

const stbtt_fontinfo* fontInfo(const std::vector<char>& info) {
    return reinterpret_cast<const stbtt_fontinfo*>(info.data());
}

}  // namespace

bool StbFace::open(std::vector<unsigned char> bytes) {
    bytes_.clear();
    info_.assign(sizeof(stbtt_fontinfo), 0);
    auto* info = reinterpret_cast<stbtt_fontinfo*>(info_.data());
    // stb_truetype trusts the tables it finds; at least the offset table must be there.
    if (bytes.size() < 12 || stbtt_GetFontOffsetForIndex(bytes.data(), 0) != 0 ||
        stbtt_InitFont(info, bytes.data(), 0) == 0) {
        info_.clear();
        return false;
    }
    bytes_ = std::move(bytes);
    // The face keeps pointers into its bytes; they moved with the vector's buffer intact.
    info->data = bytes_.data();
    return true;
}

void StbFace::setSize(float pixels) {
    if (!ok()) {
        return;
    }
    const stbtt_fontinfo* info = fontInfo(info_);
    const float scale = stbtt_ScaleForMappingEmToPixels(info, pixels);
    int fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;
    stbtt_GetFontBoundingBox(info, &fx0, &fy0, &fx1, &fy1);
    lineHeight_ = static_cast<float>(fy1 - fy0) * scale;

    // Glyph boxes first, then rows of glyphs in an atlas 512 wide with a texel between them.
    atlasWidth_ = 512;
    int penX = 1, penY = 1, rowHeight = 0;
    for (int code = 0; code < 256; ++code) {
        Glyph& g = glyphs_[code];
        g = Glyph{};
        const int index = stbtt_FindGlyphIndex(info, code);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(info, index, &advance, &bearing);
        g.advance = sixtyFourths(static_cast<float>(advance) * scale);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // A glyph without an outline (a space) still counts as the point at its pen.
        if (stbtt_GetGlyphBox(info, index, &x0, &y0, &x1, &y1) != 0) {
            g.boxLeft = sixtyFourths(static_cast<float>(x0) * scale);
            g.boxRight = sixtyFourths(static_cast<float>(x1) * scale);
        }
        if (stbtt_IsGlyphEmpty(info, index) != 0) {
            continue;
        }
        // The bitmap box as FreeType makes it: from the outline box rounded to 1/64, out to
        // whole pixels.
        g.left = static_cast<int>(std::floor(sixtyFourths(static_cast<float>(x0) * scale)));
        g.top = static_cast<int>(std::ceil(sixtyFourths(static_cast<float>(y1) * scale)));
        g.width =
            static_cast<int>(std::ceil(sixtyFourths(static_cast<float>(x1) * scale))) - g.left;
        g.height =
            g.top - static_cast<int>(std::floor(sixtyFourths(static_cast<float>(y0) * scale)));
        if (penX + g.width + 1 > atlasWidth_) {
            penX = 1;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        g.atlasX = penX;
        g.atlasY = penY;
        penX += g.width + 1;
        rowHeight = std::max(rowHeight, g.height);
    }
    atlasHeight_ = 1;
    while (atlasHeight_ < penY + rowHeight + 1) {
        atlasHeight_ *= 2;
    }
    atlas_.assign(static_cast<std::size_t>(atlasWidth_) * atlasHeight_, 0);
    std::vector<unsigned char> bitmap;
    for (int code = 0; code < 256; ++code) {
        const Glyph& g = glyphs_[code];
        if (g.width <= 0 || g.height <= 0) {
            continue;
        }
        // stb_truetype's own box may be a pixel off FreeType's where an edge lies within
        // 1/128 of a pixel line; what falls outside FreeType's box is all but empty.
        const int index = stbtt_FindGlyphIndex(info, code);
        int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
        stbtt_GetGlyphBitmapBox(info, index, scale, scale, &ix0, &iy0, &ix1, &iy1);
        const int w = ix1 - ix0, h = iy1 - iy0;
        if (w <= 0 || h <= 0) {
            continue;
        }
        bitmap.assign(static_cast<std::size_t>(w) * h, 0);
        stbtt_MakeGlyphBitmap(info, bitmap.data(), w, h, w, scale, scale, index);
        for (int row = 0; row < g.height; ++row) {
            const int from = row - g.top - iy0;
            if (from < 0 || from >= h) {
                continue;
            }
            for (int col = 0; col < g.width; ++col) {
                const int j = col + g.left - ix0;
                if (j >= 0 && j < w) {
                    atlas_[static_cast<std::size_t>(g.atlasY + row) * atlasWidth_ + g.atlasX +
                           col] = bitmap[static_cast<std::size_t>(from) * w + j];
                }
            }
        }
    }
    ++atlasVersion_;
}

void StbFace::bbox(const std::string& text, float& llx, float& urx) const {
    llx = urx = 0.0f;
    float pen = 0.0f;
    bool first = true;
    for (const char c : text) {
        const Glyph& g = glyphs_[static_cast<unsigned char>(c)];
        const float left = pen + g.boxLeft, right = pen + g.boxRight;
        llx = first ? left : std::min(llx, left);
        urx = first ? right : std::max(urx, right);
        first = false;
        pen += g.advance;
    }
}

float StbFace::advance(const std::string& text) const {
    float pen = 0.0f;
    for (const char c : text) {
        pen += glyphs_[static_cast<unsigned char>(c)].advance;
    }
    return pen;
}

void StbFace::layout(const std::string& text, std::vector<Quad>& quads) const {
    quads.clear();
    if (atlas_.empty()) {
        return;
    }
    const float w = static_cast<float>(atlasWidth_), h = static_cast<float>(atlasHeight_);
    float pen = 0.0f;
    for (const char c : text) {
        const Glyph& g = glyphs_[static_cast<unsigned char>(c)];
        if (g.width > 0 && g.height > 0) {
            const float x = std::floor(pen + static_cast<float>(g.left));
            const float y = static_cast<float>(g.top);
            quads.push_back(
                {x, y - static_cast<float>(g.height), x + static_cast<float>(g.width), y,
                 static_cast<float>(g.atlasX) / w, static_cast<float>(g.atlasY + g.height) / h,
                 static_cast<float>(g.atlasX + g.width) / w, static_cast<float>(g.atlasY) / h});
        }
        pen += g.advance;
    }
}
