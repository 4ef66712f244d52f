// Pictures, off-screen surfaces and shapes: image handles, the draw target, lines,
// boxes and the blend mode that lines, boxes and text are drawn with. Drawing goes
// through the frame record, which carries it out now or once the frame differs.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/kit.h"
#include "platform/sdl/FrameRecord.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SdlKitInternal.h"
#include "platform/sdl/SdlTestAccess.h"

namespace {

struct Image {
    sdlkit::TexturePtr texture;
    int width = 0;
    int height = 0;
    bool surface = false;   // a render target
    bool hasAlpha = false;  // "transparent" drawing blends only images that have alpha
};

struct DrawState {
    std::vector<Image> images;  // indexed by handle; freed slots stay empty so handles are never reused
    int target = kit::backBuffer;
    kit::Blend blend = kit::Blend::none;
    std::uint8_t opacity = 255;
};

DrawState& ds() {
    static DrawState& state = *new DrawState;  // never destroyed: nothing of the kit may run at exit
    return state;
}

Image* findImage(int handle) {
    auto& images = ds().images;
    if (handle < 0 || handle >= static_cast<int>(images.size())) return nullptr;
    Image& image = images[handle];
    return image.texture ? &image : nullptr;
}

int addImage(Image image) {
    ds().images.push_back(std::move(image));
    return static_cast<int>(ds().images.size()) - 1;
}

void useColour(SDL_Renderer* r, const sdlkit::DrawCommand& c) {
    SDL_SetRenderDrawBlendMode(r, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, static_cast<Uint8>(c.colour >> 16), static_cast<Uint8>(c.colour >> 8),
                           static_cast<Uint8>(c.colour), c.alpha);
}

// A command carries its target; the renderer is pointed at it before drawing.
bool applyTarget(SDL_Renderer* r, int target) {
    SDL_Texture* wanted = nullptr;
    if (target != kit::backBuffer) {
        Image* image = findImage(target);
        if (!image || !image->surface) return false;
        wanted = image->texture.get();
    }
    if (SDL_GetRenderTarget(r) != wanted) SDL_SetRenderTarget(r, wanted);
    return true;
}

// A command with the draw target and blend state now in force.
sdlkit::DrawCommand command(sdlkit::DrawCommand::Op op) {
    sdlkit::DrawCommand c;
    c.op = op;
    c.target = ds().target;
    c.blend = ds().blend == kit::Blend::alpha;
    c.alpha = sdlkit::shapeAlpha();
    return c;
}

// Ready to copy an image, unless it is the surface being drawn on (SDL cannot copy onto itself).
SDL_Texture* prepareCopy(int handle, bool transparent, int target) {
    Image* image = findImage(handle);
    if (!image || (image->surface && handle == target)) return nullptr;
    SDL_SetTextureBlendMode(image->texture.get(),
                            transparent && image->hasAlpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    return image->texture.get();
}

void copyImage(SDL_Renderer* r, const sdlkit::DrawCommand& c) {
    SDL_Texture* texture = prepareCopy(c.handle, c.flag, c.target);
    if (!texture) return;
    const Image& image = *findImage(c.handle);
    const SDL_Rect where{c.x1, c.y1, image.width, image.height};
    SDL_RenderCopy(r, texture, nullptr, &where);
}

void copyImageCentred(SDL_Renderer* r, const sdlkit::DrawCommand& c) {
    SDL_Texture* texture = prepareCopy(c.handle, c.flag, c.target);
    if (!texture) return;
    const Image& image = *findImage(c.handle);
    if (c.scale == 1.0 && c.angle == 0.0 && !c.mirrored) {
        // The common case stays on whole pixels, so pictures are copied without resampling.
        const SDL_Rect where{c.x1 - image.width / 2, c.y1 - image.height / 2, image.width, image.height};
        SDL_RenderCopy(r, texture, nullptr, &where);
        return;
    }
    const float w = static_cast<float>(image.width * c.scale);
    const float h = static_cast<float>(image.height * c.scale);
    const SDL_FRect where{static_cast<float>(c.x1) - w / 2, static_cast<float>(c.y1) - h / 2, w, h};
    SDL_RenderCopyExF(r, texture, nullptr, &where, c.angle * 180.0 / std::numbers::pi, nullptr,
                      c.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void strokeLine(SDL_Renderer* r, const sdlkit::DrawCommand& c) {
    useColour(r, c);
    if (c.thickness <= 1) {
        SDL_RenderDrawLine(r, c.x1, c.y1, c.x2, c.y2);
        return;
    }
    // Parallel one-pixel lines side by side across the line's minor axis; they never
    // overlap, so a half-transparent thick line is evenly half-transparent.
    const bool mostlyHorizontal = std::abs(c.x2 - c.x1) >= std::abs(c.y2 - c.y1);
    for (int i = 0; i < c.thickness; ++i) {
        const int offset = i - (c.thickness - 1) / 2;
        if (mostlyHorizontal)
            SDL_RenderDrawLine(r, c.x1, c.y1 + offset, c.x2, c.y2 + offset);
        else
            SDL_RenderDrawLine(r, c.x1 + offset, c.y1, c.x2 + offset, c.y2);
    }
}

void fillBox(SDL_Renderer* r, const sdlkit::DrawCommand& c) {
    const int left = std::min(c.x1, c.x2);
    const int top = std::min(c.y1, c.y2);
    const int w = std::abs(c.x2 - c.x1);
    const int h = std::abs(c.y2 - c.y1);
    useColour(r, c);
    if (c.flag) {
        const SDL_Rect box{left, top, w, h};
        SDL_RenderFillRect(r, &box);
        return;
    }
    // The outline as four strips that do not overlap, so no corner is blended twice.
    SDL_Rect sides[4];
    int count = 0;
    sides[count++] = {left, top, w, 1};
    if (h > 1) sides[count++] = {left, top + h - 1, w, 1};
    if (h > 2) {
        sides[count++] = {left, top + 1, 1, h - 2};
        if (w > 1) sides[count++] = {left + w - 1, top + 1, 1, h - 2};
    }
    SDL_RenderFillRects(r, sides, count);
}

}  // namespace

namespace sdlkit {

Uint8 shapeAlpha() { return ds().blend == kit::Blend::alpha ? ds().opacity : 255; }

void executeShapeOrImage(const DrawCommand& c) {
    SDL_Renderer* r = renderer();
    if (!r || !applyTarget(r, c.target)) return;
    switch (c.op) {
        case DrawCommand::Op::image:
            copyImage(r, c);
            break;
        case DrawCommand::Op::imageCentred:
            copyImageCentred(r, c);
            break;
        case DrawCommand::Op::line:
            strokeLine(r, c);
            break;
        case DrawCommand::Op::box:
            fillBox(r, c);
            break;
        case DrawCommand::Op::text:
            break;
    }
}

int drawTarget() { return ds().target; }

void setRenderTargetTo(int target) {
    if (SDL_Renderer* r = renderer()) applyTarget(r, target);
}

void closeImages() {
    flushDrawing();
    if (SDL_Renderer* r = renderer()) SDL_SetRenderTarget(r, nullptr);
    ds().images.clear();
    ds().target = kit::backBuffer;
    resetFrames();  // handles start afresh: the last frame's record no longer names the same pictures
}

}  // namespace sdlkit

namespace kit {

int setDrawTarget(int handle) {
    SDL_Renderer* r = sdlkit::renderer();
    if (handle == backBuffer) {
        if (r) SDL_SetRenderTarget(r, nullptr);
        ds().target = backBuffer;
        return 0;
    }
    Image* image = findImage(handle);
    if (!r || !image || !image->surface) return -1;
    if (SDL_SetRenderTarget(r, image->texture.get()) != 0) return -1;
    ds().target = handle;
    return 0;
}

int createSurface(int width, int height, bool withAlpha) {
    SDL_Renderer* r = sdlkit::renderer();
    if (!r || width <= 0 || height <= 0) return -1;
    sdlkit::TexturePtr texture(
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height));
    if (!texture) return -1;
    // Fill with opaque black, then return to whatever was being drawn on.
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, texture.get());
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_SetRenderTarget(r, previous);
    return addImage(Image{std::move(texture), width, height, true, withAlpha});
}

int loadImage(const std::string& path) {
    SDL_Renderer* r = sdlkit::renderer();
    if (!r) return -1;
    sdlkit::SurfacePtr pixels(IMG_Load(path.c_str()));
    if (!pixels) {
        sdlkit::reportMissing("image", path);
        return -1;
    }
    sdlkit::TexturePtr texture(SDL_CreateTextureFromSurface(r, pixels.get()));
    if (!texture) return -1;
    return addImage(Image{std::move(texture), pixels->w, pixels->h, false, true});
}

void deleteImage(int handle) {
    Image* image = findImage(handle);
    if (!image) return;
    sdlkit::flushDrawing();  // drawing still held may use it
    if (handle == ds().target) setDrawTarget(backBuffer);
    *image = Image{};
}

void deleteAllImages() { sdlkit::closeImages(); }

void drawImage(int x, int y, int handle, bool transparent) {
    if (!findImage(handle)) return;
    sdlkit::DrawCommand c = command(sdlkit::DrawCommand::Op::image);
    c.handle = handle;
    c.x1 = x;
    c.y1 = y;
    c.flag = transparent;
    sdlkit::submitDraw(c);
}

void drawImageCentred(int cx, int cy, double scale, double angle, int handle, bool transparent,
                      bool mirrored) {
    if (!findImage(handle)) return;
    sdlkit::DrawCommand c = command(sdlkit::DrawCommand::Op::imageCentred);
    c.handle = handle;
    c.x1 = cx;
    c.y1 = cy;
    c.scale = scale;
    c.angle = angle;
    c.flag = transparent;
    c.mirrored = mirrored;
    sdlkit::submitDraw(c);
}

void drawLine(int x1, int y1, int x2, int y2, Colour colour, int thickness) {
    if (!sdlkit::renderer()) return;
    sdlkit::DrawCommand c = command(sdlkit::DrawCommand::Op::line);
    c.x1 = x1;
    c.y1 = y1;
    c.x2 = x2;
    c.y2 = y2;
    c.colour = colour;
    c.thickness = thickness;
    sdlkit::submitDraw(c);
}

void drawBox(int x1, int y1, int x2, int y2, Colour colour, bool filled) {
    if (!sdlkit::renderer() || x1 == x2 || y1 == y2) return;
    sdlkit::DrawCommand c = command(sdlkit::DrawCommand::Op::box);
    c.x1 = x1;
    c.y1 = y1;
    c.x2 = x2;
    c.y2 = y2;
    c.colour = colour;
    c.flag = filled;
    sdlkit::submitDraw(c);
}

Colour makeColour(int red, int green, int blue) {
    auto part = [](int v) { return static_cast<Colour>(std::clamp(v, 0, 255)); };
    return (part(red) << 16) | (part(green) << 8) | part(blue);
}

void setBlendMode(Blend kind, std::uint8_t opacity) {
    ds().blend = kind;
    ds().opacity = opacity;
}

}  // namespace kit

namespace kit::sdltest {

Colour readPixel(int x, int y) {
    SDL_Renderer* r = sdlkit::renderer();
    if (!r) return 0;
    sdlkit::flushDrawing();
    sdlkit::setRenderTargetTo(ds().target);
    Uint32 pixel = 0;
    const SDL_Rect one{x, y, 1, 1};
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, sizeof pixel);
    return pixel & 0xFFFFFF;
}

}  // namespace kit::sdltest
