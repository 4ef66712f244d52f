// Typed ids over the kit's int handles, and the pictures and font the program
// loads once at start-up.
#pragma once

#include <array>
#include <filesystem>

#include "platform/kit.h"

// A kit handle that knows what it refers to; invalid (-1) when loading failed.
template <class Tag>
struct KitId {
    int handle = kit::invalidHandle;
    bool valid() const { return handle != kit::invalidHandle; }
    friend bool operator==(KitId, KitId) = default;
};
using ImageId = KitId<struct ImageTag>;
using SoundId = KitId<struct SoundTag>;
using FontId = KitId<struct FontTag>;

// A button's three pictures, by its visual state.
enum class Look { normal = 0, light = 1, dark = 2 };
struct ImageTriple {
    std::array<ImageId, 3> images{};
    ImageId operator[](Look look) const { return images[static_cast<std::size_t>(look)]; }
};

inline constexpr kit::Colour black = 0x000000;

// The board's texts: the rows' font, and a smaller one for a value too wide for its row.
inline constexpr int labelFontSize = 23;
inline constexpr int narrowLabelFontSize = 18;

// The sizes of the labelled buttons' font, largest first: a label takes the largest at
// which it fits its button.
inline constexpr std::array<int, 6> buttonLabelSizes{14, 13, 12, 11, 10, 9};

struct Assets {
    ImageId background;
    ImageId board;
    ImageTriple leftCursor, rightCursor, plus, minus;
    ImageTriple play, pause, stop, replay;
    ImageTriple wide;  // the labelled buttons' plain picture; the label is drawn over it
    FontId labelFont;
    FontId narrowLabelFont;
    std::array<FontId, buttonLabelSizes.size()> buttonFonts;  // bold, by buttonLabelSizes

    // Loads resource/*.png under `base` and creates the label font; a file that fails
    // leaves its id invalid (the kit reports it) and the program runs on.
    static Assets load(const std::filesystem::path& base);
    // Frees every picture and font.
    static void releaseAll();
};
