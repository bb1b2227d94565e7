#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <vector>

#include "platform/desktop.h"
#include "platform/files.h"

namespace platform {

namespace {

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound device, ALSA's library reports each failed probe on standard error
// itself, eight lines at every start. SDL loads the same copy of the library, so a silent
// handler set here covers its probes; the library stays loaded for the whole run.
void silenceAlsa() {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        return;
    }
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    const auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
    if (set != nullptr) {
        set(ignoreAlsaError);
    }
}

class SdlSound : public SoundBackend {
  public:
    bool init(int rate, int channels) override {
        // SDL turns SIGINT and SIGTERM into events that nobody reads, but only where no
        // handler is set: the game's own are in place before this (catchQuitSignals). The
        // hint that switches SDL's off entirely made LeakSanitizer's exit check crash now
        // and then in full screen, so it is not used.
        silenceAlsa();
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
        // Read here, within a limit, so that a device or a pipe in the file's place cannot
        // stall the step that plays the sound; the chunk keeps its own copy of the samples.
        std::vector<unsigned char> file;
        if (!files::readFile(path, files::kSoundLimit, file) || file.empty()) {
            return nullptr;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
        if (rw == nullptr) {
            return nullptr;
        }
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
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

    void stopAll() override {
        if (open_) {
            Mix_HaltChannel(-1);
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
