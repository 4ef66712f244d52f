// The least-recently-used cache of rendered text textures.
#include "platform/sdl/TextCache.h"

#include <functional>
#include <utility>

namespace sdlkit {

std::size_t TextCache::KeyHash::operator()(const TextKey& key) const {
    std::size_t h = std::hash<std::string>{}(key.text);
    // Packs fontId into the high 32 bits and colour into the low ones, so one 64-bit hash covers
    // both, then mixes that hash into h.
    h ^= std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(key.fontId) << 32) | key.colour) +
         0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<int>{}(key.pixels) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

const RenderedText* TextCache::find(const TextKey& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // Splice moves the node to the front without copying it, so the iterator stored in index_
    // stays valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    return &found->second->text;
}

const RenderedText* TextCache::insert(TextKey key, RenderedText text) {
    // Erasing first takes the old entry's pixels off pixels_; otherwise the emplace below would
    // find the key already there and keep the old iterator.
    if (auto old = index_.find(key); old != index_.end()) erase(old->second);
    pixels_ += static_cast<std::size_t>(text.width) * static_cast<std::size_t>(text.height);
    entries_.push_front(Entry{key, std::move(text)});
    index_.emplace(std::move(key), entries_.begin());
    // Never drop the entry just added, however large.
    while (entries_.size() > 1 && (entries_.size() > maxEntries || pixels_ > pixelBound_))
        erase(std::prev(entries_.end()));
    return &entries_.front().text;
}

void TextCache::removeFont(int fontId) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Taken before erase, which invalidates it.
        auto next = std::next(it);
        if (it->key.fontId == fontId) erase(it);
        it = next;
    }
}

void TextCache::scaleBound(double scale) {
    // Scales below 1 keep the full bound: scale 2 gives 8,000,000 pixels, and scale 0.5 gives
    // 2,000,000.
    const double area = scale > 1.0 ? scale * scale : 1.0;
    pixelBound_ = static_cast<std::size_t>(static_cast<double>(maxPixels) * area);
}

void TextCache::clear() {
    index_.clear();
    entries_.clear();
    pixels_ = 0;
}

void TextCache::erase(std::list<Entry>::iterator it) {
    pixels_ -= static_cast<std::size_t>(it->text.width) * static_cast<std::size_t>(it->text.height);
    index_.erase(it->key);
    entries_.erase(it);
}

}  // namespace sdlkit
