#include <GL/gl.h>

#include "platform/desktop.h"
#include "presentation/text.h"

// Shared by every text back end.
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
        platform::gl::currentColour(colour);
        glColor3f(0.0f, 0.0f, 0.0f);
        font.render(text);
        glColor4fv(colour);
        glLoadIdentity();
    }
    glTranslatef(x, y, 0.0f);
    font.render(text);
    glPopMatrix();
}

std::size_t TextFont::fittingLength(const std::string& text, float width) {
    if (!ok()) {
        return text.size();  // draws nothing, whatever its length
    }
    // Past the edge by a line height, so that no glyph after the cut could lean back in.
    const float reach = width + lineHeight();
    for (std::size_t n = 64; n < text.size(); n *= 2) {
        if (advance(text.substr(0, n)) > reach) {
            return n;
        }
    }
    return text.size();
}
