#include "platform/platform.h"

#include <cstdio>

#include "platform/scripted.h"

namespace platform {

namespace {
// Built on first use and kept afterwards, so its texture count and scripted state survive while
// another back end is installed.
ScriptedBackend& defaultBackend() {
    static ScriptedBackend b;
    return b;
}

class SilentSound : public SoundBackend {
  public:
    bool init(int, int) override { return false; }
    void* load(const std::string&) override { return nullptr; }
    void play(void*) override {}
    void stopAll() override {}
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

}  // namespace platform
