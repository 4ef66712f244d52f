// Build-time asset generator: writes resource/*.png (pictures and window icon) and
// sound/*.wav (tone samples) into the folder given as its one argument.
// Exits non-zero only when the files cannot be written.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/assetgen/Pictures.h"
#include "tools/assetgen/Samples.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velkaro_assetgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::string resource = (root / "resource").string();
    const std::string sound = (root / "sound").string();
    std::error_code error;
    std::filesystem::create_directories(resource, error);
    std::filesystem::create_directories(sound, error);

    bool ok = true;
    for (const auto& tone : assetgen::makeToneSamples())
        if (!assetgen::writeWav(sound + "/" + tone.file, tone.samples)) ok = false;

    // Only the PNG writer is needed: no video, no window.
    IMG_Init(IMG_INIT_PNG);
    if (!assetgen::writePictures(resource)) ok = false;
    IMG_Quit();

    if (!ok) {
        std::fprintf(stderr, "velkaro_assetgen: cannot write into %s\n", root.string().c_str());
        return 1;
    }
    return 0;
}
