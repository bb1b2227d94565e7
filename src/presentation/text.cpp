#include "presentation/text.h"

#include <FTGL/ftgl.h>

#include <utility>
#include <vector>

#include "platform/files.h"

// Built before main and before any window: opening the face touches no GL. Glyph textures
// are made on first use, once the window exists.
TextFont textFont("gfx/Arialbd.ttf");

struct FontFace {
    explicit FontFace(std::vector<unsigned char> bytes)
        : file(std::move(bytes)), font(file.data(), file.size()) {}
    std::vector<unsigned char> file;  // the face reads from here for as long as it lives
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
    // Read here rather than by the library, so that a device or a pipe in the file's place
    // reads as a missing font instead of never ending.
    std::vector<unsigned char> bytes;
    if (!files::readFile(path, files::kFontLimit, bytes) || bytes.empty()) {
        return false;
    }
    auto* face = new FontFace(std::move(bytes));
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
        drawn_ += text.size();
        face_->font.Render(characterCodes(text).c_str());
    }
}

float TextFont::advance(const std::string& text) {
    if (face_ == nullptr || text.empty()) {
        return 0.0f;
    }
    const std::wstring codes = characterCodes(text);
    return face_->font.Advance(codes.c_str(), static_cast<int>(codes.size()));
}

float TextFont::lineHeight() {
    return face_ != nullptr ? face_->font.LineHeight() : 0.0f;
}
