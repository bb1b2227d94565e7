#pragma once

#include <string>
#include <vector>

// A TrueType face rasterised with stb_truetype into one coverage atlas of the character
// codes 0 to 255, measured and laid out the way the desktop's font library does it: glyphs
// loaded unhinted, advances and outline boxes rounded to 1/64 unit, no kerning, each glyph
// placed at the floor of pen plus bitmap corner. Text then lands on the same pixels.
class StbFace {
  public:
    // One glyph quad in pen space (y up) with its atlas coordinates.
    struct Quad {
        float x0, y0, x1, y1;
        float s0, t0, s1, t1;
    };

    // False (and no face) when the bytes are not a font stb_truetype can read.
    bool open(std::vector<unsigned char> bytes);
    bool ok() const { return !bytes_.empty(); }
    // Pixels per em; rebuilds the atlas.
    void setSize(float pixels);

    void bbox(const std::string& text, float& llx, float& urx) const;
    float advance(const std::string& text) const;
    float lineHeight() const { return lineHeight_; }
    // The quads of a text drawn with its pen starting at the origin.
    void layout(const std::string& text, std::vector<Quad>& quads) const;

    // One byte of coverage per texel, rows from the top of the atlas down.
    int atlasWidth() const { return atlasWidth_; }
    int atlasHeight() const { return atlasHeight_; }
    const std::vector<unsigned char>& atlas() const { return atlas_; }
    // Bumped whenever the atlas changes, so a texture made from it knows to refresh.
    int atlasVersion() const { return atlasVersion_; }

  private:
    struct Glyph {
        float advance = 0.0f;
        float boxLeft = 0.0f, boxRight = 0.0f;         // outline box, x only
        int left = 0, top = 0, width = 0, height = 0;  // bitmap corner and size
        int atlasX = 0, atlasY = 0;
    };

    std::vector<unsigned char> bytes_;
    std::vector<char> info_;  // stbtt_fontinfo, kept opaque here
    Glyph glyphs_[256];
    float lineHeight_ = 0.0f;
    int atlasWidth_ = 0, atlasHeight_ = 0;
    std::vector<unsigned char> atlas_;
    int atlasVersion_ = 0;
};
