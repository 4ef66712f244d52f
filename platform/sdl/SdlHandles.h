// Owners for SDL, SDL_image and SDL_ttf handles: each frees its handle when it goes,
// so the kit never frees anything by hand.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

namespace sdlkit {

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct FontDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
struct AudioStreamDeleter {
    void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};
struct WavDeleter {
    void operator()(Uint8* buffer) const { SDL_FreeWAV(buffer); }
};

using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;
using AudioStreamPtr = std::unique_ptr<SDL_AudioStream, AudioStreamDeleter>;
using WavPtr = std::unique_ptr<Uint8, WavDeleter>;

// An open audio device; closing it stops the callback before anything it uses goes.
class AudioDevice {
public:
    AudioDevice() = default;
    explicit AudioDevice(SDL_AudioDeviceID id) : id_(id) {}
    AudioDevice(AudioDevice&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    AudioDevice& operator=(AudioDevice&& other) noexcept {
        if (this != &other) {
            close();
            id_ = other.id_;
            other.id_ = 0;
        }
        return *this;
    }
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    ~AudioDevice() { close(); }

    SDL_AudioDeviceID id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    // Gives the device up without closing it: the caller closes it.
    SDL_AudioDeviceID release() {
        const SDL_AudioDeviceID id = id_;
        id_ = 0;
        return id;
    }
    void close() {
        if (id_ != 0) SDL_CloseAudioDevice(id_);
        id_ = 0;
    }

private:
    SDL_AudioDeviceID id_ = 0;
};

// Holds the device lock for one scope; a closed device needs none (no callback runs).
class AudioLock {
public:
    explicit AudioLock(SDL_AudioDeviceID id) : id_(id) {
        if (id_ != 0) SDL_LockAudioDevice(id_);
    }
    ~AudioLock() {
        if (id_ != 0) SDL_UnlockAudioDevice(id_);
    }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

private:
    SDL_AudioDeviceID id_;
};

}  // namespace sdlkit
