#include <GL/gl.h>
#include <GL/glu.h>

#ifdef __EMSCRIPTEN__
// WebGL's own call, which the fixed-function headers do not declare.
extern "C" void glGenerateMipmap(GLenum target);
#endif

#include "platform/desktop.h"

namespace platform::gl {

unsigned genTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void bindTexture(unsigned name) {
    glBindTexture(GL_TEXTURE_2D, name);
}

bool loadTexture2D(const std::string& path, bool mipmaps) {
    Image image;
    if (!readImage(path, image)) {
        return false;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (mipmaps) {
#ifdef __EMSCRIPTEN__
        // No GLU in the browser; WebGL makes the chain itself (the sides are powers of two).
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, image.pixels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
#else
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, image.width, image.height, GL_RGB,
                          GL_UNSIGNED_BYTE, image.pixels.data());
#endif
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, image.pixels.data());
    }
    return true;
}

void setTextureFilters(bool mipmapped) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace platform::gl
