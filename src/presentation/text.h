#pragma once

#include <cstddef>
#include <string>

struct FontFace;

// The game's one font. A missing or unreadable font file draws and measures nothing.
class TextFont {
  public:
    explicit TextFont(const char* path);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    bool ok() const { return face_ != nullptr; }
    // Replaces the face with the one in the file; false (and no face) when it cannot be read.
    bool open(const char* path);
    void faceSize(unsigned size, unsigned resolution);
    // Ink box of the text: lower-left and upper-right x.
    void bbox(const std::string& text, float& llx, float& urx);
    void render(const std::string& text);
    float lineHeight();
    // How far drawing the text moves the pen.
    float advance(const std::string& text);
    // The length of the shortest prefix of `text` found to reach past `width` from the pen
    // origin (within twice that length), or the whole text when it ends before.
    std::size_t fittingLength(const std::string& text, float width);
    // Characters handed to the back end for drawing since the font was built.
    std::size_t drawnCharacters() const { return drawn_; }

  private:
    FontFace* face_ = nullptr;  // the back end's face; null draws nothing
    std::size_t drawn_ = 0;
};

extern TextFont textFont;

// Draws text at (x, y) of the flat view: optionally centred on x, optionally over a black
// shadow one unit right and one unit down. Leaves colour and model-view matrix as they were.
void drawText(TextFont& font, float x, float y, const std::string& text, bool shadow, bool centred);
