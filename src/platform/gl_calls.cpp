/*
 * Reads the current colour and sets up a look-at camera, with one version of each for the browser
 * and one for the desktop, picked at compile time behind the same signatures. The desktop versions
 * ask GL and GLU directly, while the browser's read the emulation's own state and build the view
 * matrix by hand.
 */
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/desktop.h"

namespace platform::gl {

#ifdef __EMSCRIPTEN__
// The emulation answers no colour query; it keeps the colour given outside glBegin itself.
EM_JS(void, emulatedCurrentColour, (float* rgba),
      { HEAPF32.set(GLImmediate.clientColor, rgba >> 2); });

void currentColour(float rgba[4]) {
    emulatedCurrentColour(rgba);
}

// The emulation's gluLookAt passes its arguments in the wrong order and so does nothing.
void lookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
            double upX, double upY, double upZ) {
    // Unit viewing direction; eye and centre must differ, or the length divided by is zero.
    double f[3] = {centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) {
        v /= fl;
    }
    // The camera's right, forward cross up, so up must not be parallel to the view. From (0, 0, 5)
    // towards the origin with up (0, 1, 0), f is (0, 0, -1) and s is (1, 0, 0).
    double s[3] = {f[1] * upZ - f[2] * upY, f[2] * upX - f[0] * upZ, f[0] * upY - f[1] * upX};
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& v : s) {
        v /= sl;
    }
    // Up is rebuilt square to the other two, so a tilted up still gives a pure rotation.
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                         s[0] * f[1] - s[1] * f[0]};
    // Column-major, as GL reads it.
    const GLfloat m[16] = {static_cast<GLfloat>(s[0]),
                           static_cast<GLfloat>(u[0]),
                           static_cast<GLfloat>(-f[0]),
                           0.0f,
                           static_cast<GLfloat>(s[1]),
                           static_cast<GLfloat>(u[1]),
                           static_cast<GLfloat>(-f[1]),
                           0.0f,
                           static_cast<GLfloat>(s[2]),
                           static_cast<GLfloat>(u[2]),
                           static_cast<GLfloat>(-f[2]),
                           0.0f,
                           0.0f,
                           0.0f,
                           0.0f,
                           1.0f};
    // Rotation is multiplied in before translation, so that vertices are first moved by minus the
    // eye and then turned.
    glMultMatrixf(m);
    glTranslated(-eyeX, -eyeY, -eyeZ);
}
#else
void currentColour(float rgba[4]) {
    // Writes four floats, so the array must have room for all of them.
    glGetFloatv(GL_CURRENT_COLOR, rgba);
}

void lookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
            double upX, double upY, double upZ) {
    gluLookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
}
#endif

}  // namespace platform::gl
