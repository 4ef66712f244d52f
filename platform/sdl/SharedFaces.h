// Open font faces shared by every size drawn with them. SDL_ttf hands FreeType a stream
// it reads through, never the file's bytes, so FreeType copies the tables it needs into
// each face it opens: 2.4 MB for a CJK collection such as Noto Sans CJK, once for every
// size that opens its own face. One face set to each size as it is used holds them once.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/sdl/SdlHandles.h"

namespace sdlkit {

// One open face, set to the size it was last used at.
class SharedFace {
public:
    explicit SharedFace(FontPtr font, int size) : font_(std::move(font)), size_(size) {}
    // The face at `size` points: switched first when another size used it last (which
    // clears SDL_ttf's glyph cache: the kit keeps what it draws as textures instead).
    // Null when the face cannot take that size.
    TTF_Font* at(int size);

private:
    FontPtr font_;
    int size_;
};

// What makes two fonts one face: the file, the face in it, and bold drawn by SDL_ttf.
struct FaceKey {
    std::string path;
    int index = 0;
    bool emboldened = false;
    auto operator<=>(const FaceKey&) const = default;
};

class SharedFaces {
public:
    // The face for the key, opened at `size` when no font holds it now; null when the
    // file cannot be opened. It closes when the last font holding it lets it go.
    std::shared_ptr<SharedFace> open(const FaceKey& key, int size);
    // Faces open now (held by some font).
    int openCount() const;
    // Forgets every face; the fonts holding one keep it until they go.
    void clear() { faces_.clear(); }

private:
    std::map<FaceKey, std::weak_ptr<SharedFace>> faces_;
};

}  // namespace sdlkit
