#include "platform/platform.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

#include "platform/scripted.h"

namespace platform {

namespace {
ScriptedBackend& defaultBackend() {
    static ScriptedBackend b;
    return b;
}

class SilentSound : public SoundBackend {
  public:
    bool init(int, int) override { return false; }
    void* load(const std::string&) override { return nullptr; }
    void play(void*) override {}
    void close() override {}
};

Backend* current = nullptr;
SoundBackend* currentSound = nullptr;
MessageSink messageSink = nullptr;
}  // namespace

void message(const std::string& text) {
    if (messageSink != nullptr) {
        messageSink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
void setMessageSink(MessageSink sink) {
    messageSink = sink;
}

Backend& backend() {
    return current ? *current : defaultBackend();
}
void setBackend(Backend* b) {
    current = b;
}

SoundBackend& sound() {
    static SilentSound silent;
    return currentSound ? *currentSound : silent;
}
void setSound(SoundBackend* s) {
    currentSound = s;
}

unsigned genTexture() {
    return backend().genTexture();
}
void bindTexture(unsigned name) {
    backend().bindTexture(name);
}
bool loadTexture2D(const std::string& path, bool mipmaps) {
    return backend().loadTexture2D(path, mipmaps);
}
void setTextureFilters(bool mipmapped) {
    backend().setTextureFilters(mipmapped);
}

// The GL versions, shared by every back end with a graphics context.
unsigned Backend::genTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void Backend::bindTexture(unsigned name) {
    glBindTexture(GL_TEXTURE_2D, name);
}

bool Backend::loadTexture2D(const std::string& path, bool mipmaps) {
    Image image;
    if (!readImage(path, image)) {
        return false;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (mipmaps) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, image.width, image.height, GL_RGB,
                          GL_UNSIGNED_BYTE, image.pixels.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, image.pixels.data());
    }
    return true;
}

void Backend::setTextureFilters(bool mipmapped) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace platform
