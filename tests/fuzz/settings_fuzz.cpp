// libFuzzer target of the settings file: any text must give finite values that survive
// formatting and reading again, and the program started on that file (headless kit)
// must hold every setting in range and write a file that reads back the same.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/App.h"
#include "app/FrameLoop.h"
#include "core/SettingsFile.h"
#include "platform/headless/headless.h"

namespace {

std::filesystem::path workFolder;  // removed at exit

[[noreturn]] void failed(const char* what, const std::string& text) {
    std::fprintf(stderr, "settings fuzz: %s\nfile was:\n%s\n", what, text.c_str());
    std::error_code ec;
    std::filesystem::remove_all(workFolder, ec);
    std::abort();
}

// "%f" keeps six decimals, so a real read back is within half a millionth (and the
// rounding of that half in binary).
bool sameReal(double a, double b) { return std::fabs(a - b) <= 5e-7 * (1 + 1e-6) + std::fabs(b) * 1e-15; }

bool sameValues(const SettingsValues& a, const SettingsValues& b) {
    return a.playMinutes == b.playMinutes && sameReal(a.drawSpeed, b.drawSpeed) && a.waveform == b.waveform &&
           a.toneHz == b.toneHz && a.speedCpm == b.speedCpm && sameReal(a.sendDrawSpeed, b.sendDrawSpeed) &&
           a.kana == b.kana && a.numbers == b.numbers && a.signs == b.signs && a.wiWe == b.wiWe &&
           a.blind == b.blind;
}

void checkReader(const std::string& text) {
    const SettingsValues values = parseSettings(text);
    if (!std::isfinite(values.drawSpeed) || !std::isfinite(values.sendDrawSpeed))
        failed("a real is not finite", text);
    const std::string formatted = formatSettings(values);
    const SettingsValues again = parseSettings(formatted);
    if (!sameValues(values, again)) failed("formatted values read back differently", text);
    if (formatSettings(again) != formatted) failed("formatting is not stable", text);
}

std::string readAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Loaded {
    SettingsValues values;  // as the App holds them, in the file's terms
    bool inRange = false;
};

// Starts the program on the current config/config.dat and reads its settings back.
Loaded startAndRead(FrameLoop& loop) {
    headless::reset();
    Loaded out;
    if (!loop.startUp("", 1)) return out;
    const App& app = loop.app();
    const Settings& s = app.settings();
    out.values = s.toValues();
    const int waveform = static_cast<int>(s.waveform);
    out.inRange = s.playMinutes >= 1 && s.playMinutes <= 10 && s.drawSpeed >= 1.0 && s.drawSpeed <= 10.0 &&
                  waveform >= 0 && waveform <= 5 && s.toneHz >= 110 && s.toneHz <= 880 && s.speedCpm >= 5 &&
                  s.speedCpm <= 300 && s.sendDrawSpeed >= 1.0 && s.sendDrawSpeed <= 10.0 &&
                  app.drawSpeed() == s.drawSpeed && app.tone().voice() == app.tone().voiceOf(s.waveform) &&
                  app.dotMs() == 60000.0 / (s.speedCpm * 10) && std::isfinite(app.dotPixels()) &&
                  app.dotPixels() > 0.0;
    loop.runFrame();
    return out;
}

void checkProgram(const std::string& text) {
    { std::ofstream(paths::settingsFile, std::ios::binary | std::ios::trunc) << text; }
    FrameLoop loop;
    const Loaded first = startAndRead(loop);
    if (!first.inRange) failed("the program holds a setting out of range", text);
    loop.shutDown();  // writes the file
    const std::string saved = readAll(paths::settingsFile);
    if (saved != formatSettings(first.values)) failed("the saved file is not the settings in force", text);
    const Loaded second = startAndRead(loop);
    loop.shutDown();
    if (!sameValues(first.values, second.values)) failed("settings changed across save and load", text);
    if (readAll(paths::settingsFile) != saved) failed("a second save wrote a different file", text);
}

// The program reads config/config.dat relative to the working folder; the fuzzer's own
// paths are relative to the folder it was started in, so each input goes there and back.
class InWorkFolder {
public:
    InWorkFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(workFolder); }
    ~InWorkFolder() { std::filesystem::current_path(previous_); }
    InWorkFolder(const InWorkFolder&) = delete;
    InWorkFolder& operator=(const InWorkFolder&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every save syncs the file to disk; in memory (tmpfs) that costs nothing.
    std::error_code ec;
    const std::filesystem::path base = access("/dev/shm", W_OK) == 0
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path(ec);
    std::string pattern = (base / "velkaro-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    workFolder = pattern;
    std::filesystem::create_directories(workFolder / "config");
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(workFolder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkReader(text);
    InWorkFolder here;
    checkProgram(text);
    return 0;
}
