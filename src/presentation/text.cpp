#include "presentation/text.h"

#include <FTGL/ftgl.h>

// Built before main and before any window: opening the face touches no GL. Glyph textures
// are made on first use, once the window exists.
TextFont textFont("gfx/Arialbd.ttf");

struct FontFace {
    explicit FontFace(const char* path) : font(path) {}
    FTGLTextureFont font;
};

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
    delete face_;
}

bool TextFont::open(const char* path) {
    delete face_;
    face_ = nullptr;
    auto* face = new FontFace(path);
    // A face that did not open would still answer calls; keep none, so it draws nothing.
    if (face->font.Error() != 0) {
        delete face;
        return false;
    }
    face_ = face;
    return true;
}

void TextFont::faceSize(unsigned size, unsigned resolution) {
    if (face_ != nullptr) {
        face_->font.FaceSize(size, resolution);
    }
}

void TextFont::bbox(const std::string& text, float& llx, float& urx) {
    llx = urx = 0.0f;
    if (face_ == nullptr || text.empty()) {
        return;
    }
    const FTBBox box = face_->font.BBox(characterCodes(text).c_str());
    llx = box.Lower().Xf();
    urx = box.Upper().Xf();
}

void TextFont::render(const std::string& text) {
    if (face_ != nullptr && !text.empty()) {
        face_->font.Render(characterCodes(text).c_str());
    }
}

float TextFont::lineHeight() {
    return face_ != nullptr ? face_->font.LineHeight() : 0.0f;
}
