#include <dirent.h>
#include <emscripten.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/web/web.h"

// The page's side: one audio context, the decoded buffers by number, and at most `channels`
// sounds at once, as the desktop's mixer has.
// clang-format off
EM_JS(int, webAudioOpen, (int rate, int channels), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var audio = { context: null, buffers: [], playing: new Set(), channels: channels };
    try {
        audio.context = new Context({ sampleRate: rate });
    } catch (e) {
        audio.context = new Context();
    }
    // Browsers keep a context silent until the page has had a key press or a click.
    var resume = function() {
        // A closed context (the game has ended) cannot be resumed.
        if (audio.context.state === 'suspended') audio.context.resume().catch(function() {});
    };
    ['keydown', 'mousedown', 'touchstart'].forEach(function(name) {
        window.addEventListener(name, resume, true);
    });
    Module.brimvaleAudio = audio;
    return 1;
});

EM_JS(int, webAudioDecode, (const unsigned char* data, int size), {
    var audio = Module.brimvaleAudio;
    var id = audio.buffers.length;
    audio.buffers.push(null);
    var bytes = HEAPU8.slice(data, data + size).buffer;
    audio.context.decodeAudioData(bytes, function(buffer) { audio.buffers[id] = buffer; },
                                  function() {});
    return id;
});

EM_JS(void, webAudioPlay, (int id), {
    var audio = Module.brimvaleAudio;
    var buffer = audio.buffers[id];
    if (!buffer || audio.context.state !== 'running' || audio.playing.size >= audio.channels) return;
    var source = audio.context.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.context.destination);
    audio.playing.add(source);
    source.onended = function() { audio.playing.delete(source); };
    source.start();
});

EM_JS(void, webAudioStopAll, (), {
    var audio = Module.brimvaleAudio;
    if (!audio) return;
    audio.playing.forEach(function(source) { source.stop(); });
    audio.playing.clear();
});

EM_JS(void, webAudioClose, (), {
    var audio = Module.brimvaleAudio;
    if (audio) audio.context.close();
    Module.brimvaleAudio = null;
});
// clang-format on

namespace platform {

namespace {

bool readFile(const std::string& path, std::vector<unsigned char>& bytes) {
    return files::readFile(path, files::kSoundLimit, bytes) && !bytes.empty();
}

class WebSound : public SoundBackend {
  public:
    bool init(int rate, int channels) override {
        open_ = webAudioOpen(rate, channels) != 0;
        if (!open_) {
            return false;
        }
        // Decoding takes a while; a sound not yet decoded when first played would be lost.
        if (DIR* dir = opendir("sfx")) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) {
                    decode("sfx/" + name);
                }
            }
            closedir(dir);
        }
        return true;
    }

    void* load(const std::string& path) override { return open_ ? decode(path) : nullptr; }

    void play(void* sample) override {
        if (open_ && sample != nullptr) {
            webAudioPlay(static_cast<int>(reinterpret_cast<std::intptr_t>(sample)) - 1);
        }
    }

    void stopAll() override {
        if (open_) {
            webAudioStopAll();
        }
    }

    void close() override {
        if (open_) {
            webAudioClose();
            samples_.clear();
            open_ = false;
        }
    }

  private:
    // A sample is its buffer's number plus one, so that null stays "no sound".
    void* decode(const std::string& path) {
        auto found = samples_.find(path);
        if (found != samples_.end()) {
            return found->second;
        }
        std::vector<unsigned char> bytes;
        void* sample = nullptr;
        if (readFile(path, bytes)) {
            const int id = webAudioDecode(bytes.data(), static_cast<int>(bytes.size()));
            sample = reinterpret_cast<void*>(static_cast<std::intptr_t>(id) + 1);
        }
        samples_[path] = sample;
        return sample;
    }

    bool open_ = false;
    std::map<std::string, void*> samples_;
};

}  // namespace

SoundBackend* webSound() {
    static WebSound s;
    return &s;
}

}  // namespace platform
