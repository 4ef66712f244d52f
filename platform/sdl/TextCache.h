// Rendered text kept as textures, keyed by (font, text, colour), so drawing the same
// label every frame rasterises it once. The least recently drawn entries go first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

#include "platform/sdl/SdlHandles.h"

namespace sdlkit {

struct TextKey {
    int fontId;
    std::uint32_t colour;
    std::string text;
    int pixels = 0;  // the size it is rasterised at: the font's, scaled with the window
    bool operator==(const TextKey&) const = default;
};

struct RenderedText {
    TexturePtr texture;
    int width = 0;  // in texture pixels
    int height = 0;
    int top = 0;  // texture pixels from the text's y to the top of the texture
};

class TextCache {
public:
    // Bounds that hold every label of a screen many times over, yet stay a few MB.
    static constexpr std::size_t maxEntries = 512;
    // At 1 : 1; a window scaled s times holds s * s times as many.
    static constexpr std::size_t maxPixels = 2'000'000;

    // The entry for the key, now the most recent; null when absent.
    const RenderedText* find(const TextKey& key);
    // Adds an entry (replacing one with the same key), dropping the oldest beyond the bounds.
    const RenderedText* insert(TextKey key, RenderedText text);
    // Drops every entry of one font (it was closed).
    void removeFont(int fontId);
    void clear();
    std::size_t size() const { return entries_.size(); }
    // The pixels held at most, for a window scaled `scale` times.
    void scaleBound(double scale);

private:
    struct KeyHash {
        std::size_t operator()(const TextKey& key) const;
    };
    struct Entry {
        TextKey key;
        RenderedText text;
    };
    void erase(std::list<Entry>::iterator it);

    std::list<Entry> entries_;  // most recent first
    std::unordered_map<TextKey, std::list<Entry>::iterator, KeyHash> index_;
    std::size_t pixels_ = 0;
    std::size_t pixelBound_ = maxPixels;
};

}  // namespace sdlkit
