#include <SDL.h>
#include <SDL_mixer.h>

#include <vector>

#include "platform/desktop.h"

namespace platform {

namespace {

class SdlSound : public SoundBackend {
  public:
    bool init(int rate, int channels) override {
        if (SDL_Init(SDL_INIT_AUDIO) != 0) {
            return false;
        }
        if (Mix_OpenAudio(rate, AUDIO_S16SYS, 2, 1024) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_AllocateChannels(channels);
        open_ = true;
        return true;
    }

    void* load(const std::string& path) override {
        if (!open_) {
            return nullptr;
        }
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (chunk != nullptr) {
            loaded_.push_back(chunk);
        }
        return chunk;
    }

    void play(void* sample) override {
        if (open_ && sample != nullptr) {
            Mix_PlayChannel(-1, static_cast<Mix_Chunk*>(sample), 0);
        }
    }

    // Closing stops all output and releases every sample.
    void close() override {
        if (!open_) {
            return;
        }
        Mix_HaltChannel(-1);
        for (Mix_Chunk* chunk : loaded_) {
            Mix_FreeChunk(chunk);
        }
        loaded_.clear();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        open_ = false;
    }

  private:
    bool open_ = false;
    std::vector<Mix_Chunk*> loaded_;
};

}  // namespace

SoundBackend* sdlSound() {
    static SdlSound s;
    return &s;
}

}  // namespace platform
