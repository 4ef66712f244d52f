// Shared helpers of the SDL kit tests: a started kit per test, a temp folder, and small
// PNG and WAV files made on the spot so no test depends on the generated assets.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/sdl/SdlTestAccess.h"

namespace sdltestutil {

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velkaro-sdl-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Writes a PNG of ARGB pixels (row by row) with SDL_image.
inline bool writePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < width; ++x) row[x] = argb[static_cast<std::size_t>(y * width + x)];
    }
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// Writes a 16-bit mono PCM WAV.
inline bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples, int rate = 44100) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
    return static_cast<bool>(out);
}

// Sets (or with a null value, removes) an environment variable for one scope and puts the
// old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace sdltestutil

// Every test gets a freshly started kit drawing on the window, and shuts it down after.
class SdlKitTest : public ::testing::Test {
protected:
    static constexpr kit::Colour white = 0xFFFFFF;
    static constexpr kit::Colour black = 0x000000;

    void SetUp() override {
        ASSERT_EQ(kit::start(), 0) << SDL_GetError();
        kit::setBlendMode(kit::Blend::none, 255);
    }
    void TearDown() override { kit::shutdown(); }

    // Paints the whole window (or the current surface) one colour.
    static void fill(kit::Colour colour) { kit::drawBox(0, 0, 800, 600, colour, true); }
    static kit::Colour pixel(int x, int y) { return kit::sdltest::readPixel(x, y); }
    // Pixels in [x1, x2) x [y1, y2) that differ from the background.
    static int countInk(int x1, int y1, int x2, int y2, kit::Colour background) {
        int count = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                if (pixel(x, y) != background) ++count;
        return count;
    }

    sdltestutil::TempDir temp;
};
