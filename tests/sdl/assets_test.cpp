// The generated assets in the build folder: every picture with its size, three
// distinct button states and a dark state that reads as pressed; every tone sample
// a 16-bit 44.1 kHz loop of 440 Hz, band-limited, equally loud and below -3 dBFS.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sdl/FontFinder.h"

namespace {

// ---- pictures ------------------------------------------------------------------

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool loaded() const { return width > 0; }
    std::array<int, 4> at(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>((y * width + x) * 4);
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    // Alpha-weighted mean luminance, 0..1.
    double meanLuminance() const {
        double sum = 0.0;
        double weight = 0.0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            const double a = rgba[i + 3] / 255.0;
            sum += a * (0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2]) / 255.0;
            weight += a;
        }
        return weight > 0.0 ? sum / weight : 0.0;
    }
};

Picture loadPicture(const std::string& path) {
    Picture p;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return p;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!surface) return p;
    p.width = surface->w;
    p.height = surface->h;
    const auto* bytes = static_cast<const std::uint8_t*>(surface->pixels);
    for (int y = 0; y < p.height; ++y)
        p.rgba.insert(p.rgba.end(), bytes + y * surface->pitch, bytes + y * surface->pitch + p.width * 4);
    SDL_FreeSurface(surface);
    return p;
}

struct ButtonCase {
    const char* name;
    int size;  // width and height, or width of the 27-high plain button the program labels
    bool labelled;
};

std::string caseName(const testing::TestParamInfo<ButtonCase>& info) { return info.param.name; }
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class ButtonPictures : public testing::TestWithParam<ButtonCase> {
protected:
    void SetUp() override {
        const std::string base = std::string("resource/") + GetParam().name;
        for (const char* suffix : {"", "_light", "_dark"})
            states.push_back(loadPicture(base + suffix + ".png"));
    }
    int expectedWidth() const { return GetParam().size; }
    int expectedHeight() const { return GetParam().labelled ? 27 : GetParam().size; }
    std::vector<Picture> states;  // normal, light, dark
};

TEST_P(ButtonPictures, AllThreeStatesHaveTheButtonSizeAndDiffer) {
    for (std::size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(states[s].loaded());
        EXPECT_EQ(states[s].width, expectedWidth());
        EXPECT_EQ(states[s].height, expectedHeight());
    }
    EXPECT_NE(states[0].rgba, states[1].rgba);
    EXPECT_NE(states[0].rgba, states[2].rgba);
    EXPECT_NE(states[1].rgba, states[2].rgba);
}

// Selected toggles stay dark, so the dark state must stand apart from the other two
// and the hover state must be the lighter one.
TEST_P(ButtonPictures, HoverIsLighterAndDarkIsClearlyDarker) {
    for (const auto& s : states) ASSERT_TRUE(s.loaded());
    const double normal = states[0].meanLuminance();
    EXPECT_GT(states[1].meanLuminance(), normal);
    EXPECT_LT(states[2].meanLuminance(), normal - 0.3);
}

// Rounded corners show the board through; the middle is solid.
TEST_P(ButtonPictures, CornersAreTransparentAndTheMiddleIsOpaque) {
    for (const auto& s : states) {
        ASSERT_TRUE(s.loaded());
        EXPECT_LT(s.at(0, 0)[3], 128);
        EXPECT_LT(s.at(s.width - 1, s.height - 1)[3], 128);
        EXPECT_EQ(s.at(s.width / 2, 2)[3], 255);
    }
}

// The glyph must contrast with the fill in every state, the dark one included (a light
// glyph on the dark fill); the labelled buttons' picture is plain, its fill alone.
TEST_P(ButtonPictures, CarriesAVisibleGlyphOrNoneIfLabelled) {
    for (std::size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const Picture& p = states[s];
        ASSERT_TRUE(p.loaded());
        double low = 1.0;
        double high = 0.0;
        for (int y = 6; y < p.height - 6; ++y)
            for (int x = 6; x < p.width - 6; ++x) {
                const auto c = p.at(x, y);
                const double l = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255.0;
                low = std::min(low, l);
                high = std::max(high, l);
            }
        if (GetParam().labelled) {
            EXPECT_LT(high - low, 0.25);
        } else {
            EXPECT_GT(high - low, 0.5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, ButtonPictures,
                         testing::Values(ButtonCase{"left_cursor", 23, false},
                                         ButtonCase{"right_cursor", 23, false},
                                         ButtonCase{"pluse", 23, false}, ButtonCase{"minuse", 23, false},
                                         ButtonCase{"play", 27, false}, ButtonCase{"replay", 27, false},
                                         ButtonCase{"pause", 27, false}, ButtonCase{"stop", 27, false},
                                         ButtonCase{"wide", 55, true}),
                         caseName);

// Nothing clears the window between frames: background and board must cover it fully.
TEST(AssetPictures, BackgroundAndBoardAreOpaqueAndSizedToTheirAreas) {
    const struct {
        const char* file;
        int width;
        int height;
    } areas[] = {{"resource/background.png", 600, 600}, {"resource/board.png", 200, 600}};
    for (const auto& area : areas) {
        SCOPED_TRACE(area.file);
        const Picture p = loadPicture(area.file);
        ASSERT_TRUE(p.loaded());
        EXPECT_EQ(p.width, area.width);
        EXPECT_EQ(p.height, area.height);
        bool opaque = true;
        for (std::size_t i = 3; i < p.rgba.size(); i += 4) opaque = opaque && p.rgba[i] == 255;
        EXPECT_TRUE(opaque);
        // Light enough for black text and marks.
        EXPECT_GT(p.meanLuminance(), 0.75);
    }
}

TEST(AssetPictures, WindowIconIs48Square) {
    const Picture icon = loadPicture("resource/icon.png");
    ASSERT_TRUE(icon.loaded());
    EXPECT_EQ(icon.width, 48);
    EXPECT_EQ(icon.height, 48);
}

// ---- tone samples ----------------------------------------------------------------

constexpr int rate = 44100;
constexpr int frames = 44100;
constexpr double peakLimit = 0.707 * 32767.0;  // -3 dBFS

struct Wav {
    bool parsed = false;
    std::uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t sampleRate = 0, byteRate = 0;
    std::vector<std::int16_t> samples;
};

std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Walks the RIFF chunks rather than assuming a 44-byte header.
Wav readWav(const std::string& path) {
    Wav wav;
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE" || le(b, 4, 4) != b.size() - 8)
        return wav;
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        const std::uint32_t size = le(b, at + 4, 4);
        const std::size_t body = at + 8;
        if (body + size > b.size()) return wav;
        if (id == "fmt " && size >= 16) {
            wav.format = static_cast<std::uint16_t>(le(b, body, 2));
            wav.channels = static_cast<std::uint16_t>(le(b, body + 2, 2));
            wav.sampleRate = le(b, body + 4, 4);
            wav.byteRate = le(b, body + 8, 4);
            wav.blockAlign = static_cast<std::uint16_t>(le(b, body + 12, 2));
            wav.bits = static_cast<std::uint16_t>(le(b, body + 14, 2));
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            for (std::size_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(static_cast<std::int16_t>(le(b, body + i, 2)));
            wav.parsed = true;
        }
        at = body + size + (size & 1);
    }
    return wav;
}

double rmsOf(const std::vector<std::int16_t>& s) {
    double sum = 0.0;
    for (auto v : s) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / s.size());
}

// One second at 44100 samples/s: DFT bin k is exactly k Hz.
class Spectrum {
public:
    explicit Spectrum(const std::vector<std::int16_t>& samples) : x(samples), table(frames) {
        for (int i = 0; i < frames; ++i)
            table[static_cast<std::size_t>(i)] = std::polar(1.0, -2.0 * std::numbers::pi * i / frames);
    }
    // Amplitude of the sinusoid at `hz`, in sample units.
    double amplitude(int hz) const {
        std::complex<double> sum = 0.0;
        for (int i = 0; i < frames; ++i)
            sum += static_cast<double>(x[static_cast<std::size_t>(i)]) *
                   table[static_cast<std::size_t>((static_cast<long long>(hz) * i) % frames)];
        return 2.0 * std::abs(sum) / frames;
    }

private:
    const std::vector<std::int16_t>& x;
    std::vector<std::complex<double>> table;
};

struct ToneCase {
    const char* file;
    double second;  // amplitude of harmonic 2 relative to the fundamental
    double third;   // harmonic 3
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.file; }

std::string toneName(const testing::TestParamInfo<ToneCase>& info) {
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
}

class ToneSamples : public testing::TestWithParam<ToneCase> {
protected:
    void SetUp() override { wav = readWav(std::string("sound/") + GetParam().file); }
    Wav wav;
};

TEST_P(ToneSamples, HeaderSays16BitMonoPcmAt44100AndHoldsOneSecond) {
    ASSERT_TRUE(wav.parsed);
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.sampleRate, 44100u);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.blockAlign, 2);
    EXPECT_EQ(wav.byteRate, 88200u);
    EXPECT_EQ(wav.samples.size(), static_cast<std::size_t>(frames));

    // SDL's own loader, which plays them, agrees.
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    const std::string path = std::string("sound/") + GetParam().file;
    ASSERT_NE(SDL_LoadWAV(path.c_str(), &spec, &buffer, &length), nullptr) << SDL_GetError();
    EXPECT_EQ(spec.freq, 44100);
    EXPECT_EQ(spec.format, AUDIO_S16LSB);
    EXPECT_EQ(spec.channels, 1);
    EXPECT_EQ(length, 88200u);
    SDL_FreeWAV(buffer);
}

// All energy in the harmonics of 440 Hz up to 10 kHz means: a 440 Hz tone, periodic
// over the file (so the loop joins), and nothing to alias when played an octave up.
TEST_P(ToneSamples, Is440HzWithNoEnergyAbove10kHz) {
    ASSERT_EQ(wav.samples.size(), static_cast<std::size_t>(frames));
    const Spectrum spectrum(wav.samples);
    const double total = rmsOf(wav.samples) * rmsOf(wav.samples);
    double inBand = 0.0;
    std::vector<double> harmonic(23, 0.0);
    for (int n = 1; n * 440 <= 10000; ++n) {
        harmonic[static_cast<std::size_t>(n)] = spectrum.amplitude(n * 440);
        inBand += harmonic[static_cast<std::size_t>(n)] * harmonic[static_cast<std::size_t>(n)] / 2.0;
    }
    EXPECT_GT(inBand / total, 0.9999);
    // 440 Hz is the fundamental, not a weak partial of a lower tone.
    EXPECT_GT(harmonic[1] * harmonic[1] / 2.0 / total, 0.2);
    for (int hz : {10120, 10560, 11000, 13200, 15840, 19800, 22000})
        EXPECT_LT(spectrum.amplitude(hz), harmonic[1] * 1e-4) << hz << " Hz";
    for (int hz : {220, 439, 441, 660}) EXPECT_LT(spectrum.amplitude(hz), harmonic[1] * 1e-4) << hz << " Hz";
}

// The harmonic pattern tells the waveforms apart, so each file holds its own one.
TEST_P(ToneSamples, HasTheHarmonicsOfItsWaveform) {
    ASSERT_EQ(wav.samples.size(), static_cast<std::size_t>(frames));
    const Spectrum spectrum(wav.samples);
    const double fundamental = spectrum.amplitude(440);
    EXPECT_NEAR(spectrum.amplitude(880) / fundamental, GetParam().second, 0.02);
    EXPECT_NEAR(spectrum.amplitude(1320) / fundamental, GetParam().third, 0.02);
}

TEST_P(ToneSamples, JoinsSeamlesslyAndPeaksBelowMinus3dBFS) {
    ASSERT_EQ(wav.samples.size(), static_cast<std::size_t>(frames));
    const auto& s = wav.samples;
    int largestStep = 0;
    int peak = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        if (i + 1 < s.size()) largestStep = std::max(largestStep, std::abs(s[i + 1] - s[i]));
    }
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep);
    EXPECT_LE(peak, peakLimit);
}

// Harmonic 2 and 3 amplitudes relative to the fundamental: the square and the
// triangle have only odd harmonics (1/n and 1/n^2), the sawtooth all (1/n); a pulse of
// duty d has |sin(n pi d)| / n, so 25 % misses every 4th and 12.5 % every 8th.
INSTANTIATE_TEST_SUITE_P(
    Assets, ToneSamples,
    testing::Values(ToneCase{"sin.wav", 0.0, 0.0}, ToneCase{"square.wav", 0.0, 1.0 / 3.0},
                    ToneCase{"saw01.wav", 0.0, 1.0 / 9.0}, ToneCase{"saw02.wav", 0.5, 1.0 / 3.0},
                    ToneCase{"pulse01.wav", 0.7071, 1.0 / 3.0}, ToneCase{"pulse02.wav", 0.9239, 0.8047}),
    toneName);

TEST(AssetSounds, AllSixAreEquallyLoud) {
    const char* files[] = {"sin.wav", "square.wav", "saw01.wav", "saw02.wav", "pulse01.wav", "pulse02.wav"};
    std::vector<double> levels;
    for (const char* f : files) {
        const Wav wav = readWav(std::string("sound/") + f);
        ASSERT_TRUE(wav.parsed) << f;
        levels.push_back(20.0 * std::log10(rmsOf(wav.samples) / 32767.0));
    }
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_NEAR(levels[i], levels[0], 0.5) << files[i];
        EXPECT_GT(levels[i], -20.0) << files[i] << " is too quiet to hear well";
    }
}

// ---- the generator itself -----------------------------------------------------------

std::vector<char> fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Generator : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("velkaro_assetgen")) GTEST_SKIP() << "not run from the build folder";
        out = std::filesystem::temp_directory_path() / ("velkaro-assets-" + std::to_string(::getpid()));
        std::filesystem::remove_all(out);
    }
    void TearDown() override {
        if (!out.empty()) std::filesystem::remove_all(out);
    }
    int run(const std::filesystem::path& target) {
        const std::string command = "./velkaro_assetgen '" + target.string() + "' >/dev/null 2>&1";
        return std::system(command.c_str());
    }
    std::filesystem::path out;
};

// Same input, same bytes: builds are reproducible.
TEST_F(Generator, WritesTheSameFilesAgainIntoAnyFolder) {
    ASSERT_EQ(run(out), 0);
    int compared = 0;
    for (const char* folder : {"resource", "sound"})
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const auto again = out / folder / entry.path().filename();
            ASSERT_TRUE(std::filesystem::exists(again)) << again;
            EXPECT_EQ(fileBytes(entry.path()), fileBytes(again)) << entry.path();
            ++compared;
        }
    EXPECT_GE(compared, 32 + 6);
}

TEST_F(Generator, FailsWhenItCannotWrite) {
    std::filesystem::create_directories(out);
    std::ofstream(out / "blocker") << "a file where the folder should be";
    EXPECT_NE(run(out / "blocker"), 0);
}

}  // namespace
