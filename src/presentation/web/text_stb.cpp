// The browser's text: stb_truetype instead of the desktop's FTGL, which needs GL calls the
// browser's fixed-function emulation lacks. Same metrics and glyph places (see StbFace); one
// glBegin block per text, glyph coverage as the alpha of a white texture.

#include <GL/gl.h>

#include <vector>

#include "platform/files.h"
#include "presentation/stb_face.h"
#include "presentation/text.h"

struct FontFace {
    StbFace face;
    unsigned texture = 0;
    int textureVersion = 0;
    std::vector<StbFace::Quad> quads;
};

TextFont textFont("gfx/Arialbd.ttf");

TextFont::TextFont(const char* path) {
    open(path);
}

TextFont::~TextFont() {
    delete face_;
}

bool TextFont::open(const char* path) {
    delete face_;
    face_ = nullptr;
    std::vector<unsigned char> bytes;
    if (!files::readFile(path, files::kFontLimit, bytes)) {
        return false;
    }
    auto* face = new FontFace;
    if (!face->face.open(std::move(bytes))) {
        delete face;
        return false;
    }
    face_ = face;
    return true;
}

void TextFont::faceSize(unsigned size, unsigned resolution) {
    if (face_ != nullptr) {
        face_->face.setSize(static_cast<float>(size) * static_cast<float>(resolution) / 72.0f);
    }
}

void TextFont::bbox(const std::string& text, float& llx, float& urx) {
    llx = urx = 0.0f;
    if (face_ != nullptr) {
        face_->face.bbox(text, llx, urx);
    }
}

float TextFont::lineHeight() {
    return face_ != nullptr ? face_->face.lineHeight() : 0.0f;
}

float TextFont::advance(const std::string& text) {
    return face_ != nullptr ? face_->face.advance(text) : 0.0f;
}

namespace {

// The atlas as white texels with the coverage as alpha: the emulation draws alpha-only
// textures black.
void uploadAtlas(FontFace& f) {
    if (f.texture == 0) {
        glGenTextures(1, &f.texture);
    }
    const std::vector<unsigned char>& coverage = f.face.atlas();
    std::vector<unsigned char> texels(coverage.size() * 2, 255);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        texels[2 * i + 1] = coverage[i];
    }
    glBindTexture(GL_TEXTURE_2D, f.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, f.face.atlasWidth(), f.face.atlasHeight(), 0,
                 GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    f.textureVersion = f.face.atlasVersion();
}

}  // namespace

void TextFont::render(const std::string& text) {
    if (face_ == nullptr || text.empty() || face_->face.atlas().empty()) {
        return;
    }
    drawn_ += text.size();
    FontFace& f = *face_;
    if (f.texture == 0 || f.textureVersion != f.face.atlasVersion()) {
        uploadAtlas(f);
    }
    f.face.layout(text, f.quads);
    if (f.quads.empty()) {
        return;
    }
    // Blending as the desktop's font draws it, put back afterwards. Texturing is left on: the
    // game keeps it on everywhere it draws text, and the emulation cannot say whether it is.
    const GLboolean blend = glIsEnabled(GL_BLEND);
    GLint source = GL_ONE, destination = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, f.texture);
    glBegin(GL_QUADS);
    for (const StbFace::Quad& q : f.quads) {
        // Counter-clockwise from the top left, as faces are culled.
        glTexCoord2f(q.s0, q.t1);
        glVertex2f(q.x0, q.y1);
        glTexCoord2f(q.s0, q.t0);
        glVertex2f(q.x0, q.y0);
        glTexCoord2f(q.s1, q.t0);
        glVertex2f(q.x1, q.y0);
        glTexCoord2f(q.s1, q.t1);
        glVertex2f(q.x1, q.y1);
    }
    glEnd();
    glBlendFunc(static_cast<GLenum>(source), static_cast<GLenum>(destination));
    if (!blend) {
        glDisable(GL_BLEND);
    }
}
