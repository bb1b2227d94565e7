#include "presentation/text.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>

// Built before main and before any window: opening the face touches no GL. Glyph textures
// are made on first use, once the window exists.
TextFont textFont("gfx/Arialbd.ttf");

namespace {

// Each byte of a text is one character code. The library's narrow-string calls read UTF-8
// instead, and crash on a byte above 127 that starts no valid sequence, as a level title
// from a damaged level list may hold.
std::wstring characterCodes(const std::string& text) {
    std::wstring codes(text.size(), L'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        codes[i] = static_cast<unsigned char>(text[i]);
    }
    return codes;
}

}  // namespace

TextFont::TextFont(const char* path) {
    open(path);
}

TextFont::~TextFont() {
    delete font_;
}

bool TextFont::open(const char* path) {
    delete font_;
    font_ = nullptr;
    auto* font = new FTGLTextureFont(path);
    // A face that did not open would still answer calls; keep none, so it draws nothing.
    if (font->Error() != 0) {
        delete font;
        return false;
    }
    font_ = font;
    return true;
}

void TextFont::faceSize(unsigned size, unsigned resolution) {
    if (font_ != nullptr) {
        font_->FaceSize(size, resolution);
    }
}

void TextFont::bbox(const std::string& text, float& llx, float& urx) {
    llx = urx = 0.0f;
    if (font_ == nullptr || text.empty()) {
        return;
    }
    const FTBBox box = font_->BBox(characterCodes(text).c_str());
    llx = box.Lower().Xf();
    urx = box.Upper().Xf();
}

void TextFont::render(const std::string& text) {
    if (font_ != nullptr && !text.empty()) {
        font_->Render(characterCodes(text).c_str());
    }
}

float TextFont::lineHeight() {
    return font_ != nullptr ? font_->LineHeight() : 0.0f;
}

void drawText(TextFont& font, float x, float y, const std::string& text, bool shadow,
              bool centred) {
    if (centred) {
        float llx = 0.0f, urx = 0.0f;
        font.bbox(text, llx, urx);
        x -= (urx - llx) * 0.5f;
    }
    // Absolute flat-view position whatever the caller had translated to.
    glPushMatrix();
    glLoadIdentity();
    if (shadow) {
        glTranslatef(x + 1.0f, y - 1.0f, 0.0f);
        // Kept by hand: popping the current-colour group does not restore the colour on
        // every driver (Mesa's llvmpipe leaves it black).
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        glColor3f(0.0f, 0.0f, 0.0f);
        font.render(text);
        glColor4fv(colour);
        glLoadIdentity();
    }
    glTranslatef(x, y, 0.0f);
    font.render(text);
    glPopMatrix();
}
