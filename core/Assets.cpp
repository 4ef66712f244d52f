// Loading the board's pictures and the label font.
#include "core/Assets.h"

#include <string>

namespace {

// The panel labels' font: the kit's default face, anti-aliased.
constexpr kit::FontWeight labelFontWeight = kit::FontWeight::regular;
constexpr kit::FontEdges labelFontEdges = kit::FontEdges::antiAliased;
constexpr kit::FontWeight buttonFontWeight = kit::FontWeight::bold;

}  // namespace

Assets Assets::load(const std::filesystem::path& base) {
    const std::filesystem::path folder = base / "resource";
    // Each name becomes resource/<name>.png under base; a failed load keeps the kit's invalid
    // handle, and the remaining files are still loaded.
    auto load = [&folder](const std::string& name) {
        return ImageId{kit::loadImage((folder / (name + ".png")).string())};
    };
    auto loadTriple = [&load](const std::string& name) {
        // The array's order must follow Look's values (normal 0, light 1, dark 2) for
        // ImageTriple::operator[] to pick the right picture: "play" gives play.png, play_light.png
        // and play_dark.png.
        return ImageTriple{{load(name), load(name + "_light"), load(name + "_dark")}};
    };
    Assets a;
    a.background = load("background");
    a.board = load("board");
    a.leftCursor = loadTriple("left_cursor");
    a.rightCursor = loadTriple("right_cursor");
    a.plus = loadTriple("pluse");
    a.minus = loadTriple("minuse");
    a.play = loadTriple("play");
    a.replay = loadTriple("replay");
    a.pause = loadTriple("pause");
    a.stop = loadTriple("stop");
    a.wide = loadTriple("wide");
    a.labelFont = FontId{kit::createFont("", labelFontSize, labelFontWeight, labelFontEdges)};
    a.narrowLabelFont = FontId{kit::createFont("", narrowLabelFontSize, labelFontWeight, labelFontEdges)};
    // buttonFonts[i] is made at buttonLabelSizes[i], so index 0 is the size-14 bold face and index
    // 5 the size-9 one, largest first as the labels try them.
    for (std::size_t i = 0; i < buttonLabelSizes.size(); ++i)
        a.buttonFonts[i] = FontId{kit::createFont("", buttonLabelSizes[i], buttonFontWeight, labelFontEdges)};
    return a;
}

void Assets::releaseAll() {
    kit::deleteAllImages();
    kit::deleteAllFonts();
}
