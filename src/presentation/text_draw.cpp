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
