// Faces shared between sizes: opened once, switched to the size each use asks for.
#include "platform/sdl/SharedFaces.h"

#include <algorithm>

namespace sdlkit {

TTF_Font* SharedFace::at(int size) {
    if (size != size_) {
        if (TTF_SetFontSize(font_.get(), size) != 0) {
            size_ = 0;  // whatever size it is left at, the next use sets its own
            return nullptr;
        }
        size_ = size;
    }
    return font_.get();
}

std::shared_ptr<SharedFace> SharedFaces::open(const FaceKey& key, int size) {
    if (auto held = faces_[key].lock()) return held;
    FontPtr font(TTF_OpenFontIndex(key.path.c_str(), size, key.index));
    if (!font) {
        faces_.erase(key);
        return nullptr;
    }
    if (key.emboldened) TTF_SetFontStyle(font.get(), TTF_STYLE_BOLD);
    auto face = std::make_shared<SharedFace>(std::move(font), size);
    faces_[key] = face;
    return face;
}

int SharedFaces::openCount() const {
    return static_cast<int>(
        std::count_if(faces_.begin(), faces_.end(), [](const auto& entry) { return !entry.second.expired(); }));
}

}  // namespace sdlkit
