#pragma once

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

  private:
    FontFace* face_ = nullptr;  // the back end's face; null draws nothing
};

extern TextFont textFont;

// Draws text at (x, y) of the flat view: optionally centred on x, optionally over a black
// shadow one unit right and one unit down. Leaves colour and model-view matrix as they were.
void drawText(TextFont& font, float x, float y, const std::string& text, bool shadow, bool centred);
