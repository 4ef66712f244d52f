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
    int width = 0;  // in logical pixels
    int height = 0;
    bool surface = false;   // a render target
    bool hasAlpha = false;  // "transparent" drawing blends only images that have alpha
    double scale = 1.0;     // texture pixels to a logical pixel: a surface is drawn on at the window's
    sdlkit::SurfacePtr source;  // a loaded picture's pixels (ARGB), for its copies at other scales
    sdlkit::TexturePtr scaled;  // the latest such copy
    double scaledAt = 0.0;      // its scale
};

// Texture pixels for logical ones at a scale; never none.
int pixelsAt(int logical, double scale) { return std::max(1, static_cast<int>(std::lround(logical * scale))); }

// A texture that is drawn on: filled with opaque black.
sdlkit::TexturePtr newTarget(SDL_Renderer* r, int width, int height) {
    sdlkit::TexturePtr texture(
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height));
    if (!texture) return texture;
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, texture.get());
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_SetRenderTarget(r, previous);
    return texture;
}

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
    if (SDL_GetRenderTarget(r) != wanted && SDL_SetRenderTarget(r, wanted) != 0) return false;
    // A surface is drawn on at its own scale, the window at the window's (SDL's logical size).
    // Set every time: SDL, following a resized window, passes through the window and back,
    // which leaves the surface at scale 1.
    if (wanted) {
        const double scale = findImage(target)->scale;
        SDL_RenderSetScale(r, static_cast<float>(scale), static_cast<float>(scale));
    }
    return true;
}

// Logical pixels [x, x + w) x [y, y + h) as the target's own pixels, every edge on the pixel
// where it begins (pixelEdge), given as SDL wants them: it scales and then cuts each of x, y,
// w and h to whole pixels apart, so neighbouring shapes would leave gaps or overlap at a
// scale such as 1.25.
SDL_FRect snapped(int x, int y, int w, int h, double scale) {
    const auto edge = [scale](int v) { return sdlkit::pixelEdge(v, scale); };
    const auto at = [scale](long device) { return static_cast<float>((device + 0.5) / scale); };
    const long left = edge(x);
    const long top = edge(y);
    return {at(left), at(top), at(edge(x + w) - left), at(edge(y + h) - top)};
}

void fillSnapped(SDL_Renderer* r, int target, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    const SDL_FRect box = snapped(x, y, w, h, sdlkit::targetScale(target));
    SDL_RenderFillRectF(r, &box);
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

// A picture as large as the target shows it, made once for each scale from its pixels:
// enlarging it smoothly on every frame would cost the frame rate at full screen. Drawn 1 : 1.
struct Copy {
    SDL_Texture* texture = nullptr;
    int width = 0;  // texture pixels
    int height = 0;
    double scale = 1.0;  // texture pixels to a logical pixel
};

Copy copyAtScale(SDL_Renderer* r, Image& image, double scale) {
    Copy plain{image.texture.get(), 0, 0, image.scale};
    SDL_QueryTexture(plain.texture, nullptr, nullptr, &plain.width, &plain.height);
    if (image.surface || !image.source || scale == image.scale) return plain;
    if (image.scaledAt != scale) {
        image.scaled.reset();
        image.scaledAt = scale;
        sdlkit::SurfacePtr pixels(SDL_CreateRGBSurfaceWithFormat(0, pixelsAt(image.width, scale),
                                                                 pixelsAt(image.height, scale), 32,
                                                                 SDL_PIXELFORMAT_ARGB8888));
        if (pixels && SDL_SoftStretchLinear(image.source.get(), nullptr, pixels.get(), nullptr) == 0)
            image.scaled.reset(SDL_CreateTextureFromSurface(r, pixels.get()));
    }
    if (!image.scaled) return plain;  // enlarged as it is drawn, then
    Copy scaled{image.scaled.get(), 0, 0, scale};
    SDL_QueryTexture(scaled.texture, nullptr, nullptr, &scaled.width, &scaled.height);
    return scaled;
}

// Ready to copy an image, unless it is the surface being drawn on (SDL cannot copy onto
// itself): the texture to copy at the target's scale, with its blend mode set.
Copy prepareCopy(SDL_Renderer* r, int handle, bool transparent, int target, double targetScale) {
    Image* image = findImage(handle);
    if (!image || (image->surface && handle == target)) return {};
    const Copy copy = copyAtScale(r, *image, targetScale);
    SDL_SetTextureBlendMode(copy.texture, transparent && image->hasAlpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    return copy;
}

void copyImage(SDL_Renderer* r, const sdlkit::DrawCommand& c) {
    const Copy copy = prepareCopy(r, c.handle, c.flag, c.target, sdlkit::targetScale(c.target));
    if (!copy.texture) return;
    const SDL_FRect where = sdlkit::landing(c.x1, c.y1, copy.width, copy.height, copy.scale, sdlkit::targetScale(c.target));
    SDL_RenderCopyF(r, copy.texture, nullptr, &where);
}

void copyImageCentred(SDL_Renderer* r, const sdlkit::DrawCommand& c) {
    const bool plain = c.scale == 1.0 && c.angle == 0.0 && !c.mirrored;
    // Only the plain case is drawn from a copy at the target's scale; the rest is resampled anyway.
    const Image* image = findImage(c.handle);
    if (!image) return;
    const Copy copy = prepareCopy(r, c.handle, c.flag, c.target, plain ? sdlkit::targetScale(c.target) : image->scale);
    if (!copy.texture) return;
    if (plain) {
        // Centred on whole logical pixels, as at 1 : 1, where pictures are copied without resampling.
        const SDL_FRect where = sdlkit::landing(c.x1 - image->width / 2, c.y1 - image->height / 2, copy.width,
                                                copy.height, copy.scale, sdlkit::targetScale(c.target));
        SDL_RenderCopyF(r, copy.texture, nullptr, &where);
        return;
    }
    const float w = static_cast<float>(image->width * c.scale);
    const float h = static_cast<float>(image->height * c.scale);
    const SDL_FRect where{static_cast<float>(c.x1) - w / 2, static_cast<float>(c.y1) - h / 2, w, h};
    SDL_RenderCopyExF(r, copy.texture, nullptr, &where, c.angle * 180.0 / std::numbers::pi, nullptr,
                      c.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void strokeLine(SDL_Renderer* r, const sdlkit::DrawCommand& c) {
    useColour(r, c);
    const int thickness = std::max(c.thickness, 1);
    const bool mostlyHorizontal = std::abs(c.x2 - c.x1) >= std::abs(c.y2 - c.y1);
    // Level and upright lines (nearly all of them) are strips of whole logical pixels, end
    // points included, so they meet the boxes beside them at any scale.
    if (c.y1 == c.y2 || c.x1 == c.x2) {
        const int first = (thickness - 1) / 2;
        if (mostlyHorizontal)
            fillSnapped(r, c.target, std::min(c.x1, c.x2), c.y1 - first, std::abs(c.x2 - c.x1) + 1, thickness);
        else
            fillSnapped(r, c.target, c.x1 - first, std::min(c.y1, c.y2), thickness, std::abs(c.y2 - c.y1) + 1);
        return;
    }
    // Slanted: parallel one-pixel lines side by side across the line's minor axis; they never
    // overlap, so a half-transparent thick line is evenly half-transparent.
    for (int i = 0; i < thickness; ++i) {
        const int offset = i - (thickness - 1) / 2;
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
        fillSnapped(r, c.target, left, top, w, h);
        return;
    }
    // The outline as four strips that do not overlap, so no corner is blended twice.
    fillSnapped(r, c.target, left, top, w, 1);
    if (h > 1) fillSnapped(r, c.target, left, top + h - 1, w, 1);
    if (h > 2) {
        fillSnapped(r, c.target, left, top + 1, 1, h - 2);
        if (w > 1) fillSnapped(r, c.target, left + w - 1, top + 1, 1, h - 2);
    }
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

long pixelEdge(double v, double scale) { return static_cast<long>(std::floor(v * scale + 1e-6)); }

SDL_FRect landing(double x, double y, int pxW, int pxH, double scale, double targetScale) {
    // The corner on the target's pixel where it begins, as shapes' edges are (snapped).
    const auto corner = [targetScale](double v) {
        return static_cast<float>((static_cast<double>(pixelEdge(v, targetScale)) + 0.5) / targetScale);
    };
    const double size = targetScale / scale;  // target pixels to a texture pixel
    return {corner(x), corner(y), static_cast<float>((pxW * size + 0.25) / targetScale),
            static_cast<float>((pxH * size + 0.25) / targetScale)};
}

double targetScale(int target) {
    const Image* surface = target == kit::backBuffer ? nullptr : findImage(target);
    return surface ? surface->scale : outputScale();
}

void clearWindow() {
    SDL_Renderer* r = renderer();
    if (!r) return;
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    applyTarget(r, ds().target);
}

void rescaleSurfaces(double scale) {
    SDL_Renderer* r = renderer();
    if (!r) return;
    flushDrawing();
    SDL_SetRenderTarget(r, nullptr);
    for (Image& image : ds().images) {
        if (!image.surface || !image.texture || image.scale == scale) continue;
        TexturePtr texture = newTarget(r, pixelsAt(image.width, scale), pixelsAt(image.height, scale));
        if (!texture) continue;  // it stays at its old scale, drawn as large all the same
        SDL_SetRenderTarget(r, texture.get());
        SDL_SetTextureBlendMode(image.texture.get(), SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(image.texture.get(), SDL_ScaleModeLinear);
        SDL_RenderCopy(r, image.texture.get(), nullptr, nullptr);
        image.texture = std::move(texture);
        image.scale = scale;
    }
    SDL_SetRenderTarget(r, nullptr);
    applyTarget(r, ds().target);
}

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
        if (r) applyTarget(r, backBuffer);
        ds().target = backBuffer;
        return 0;
    }
    Image* image = findImage(handle);
    if (!r || !image || !image->surface) return -1;
    if (!applyTarget(r, handle)) return -1;
    ds().target = handle;
    return 0;
}

int createSurface(int width, int height, bool withAlpha) {
    SDL_Renderer* r = sdlkit::renderer();
    if (!r || width <= 0 || height <= 0) return -1;
    const double scale = sdlkit::outputScale();
    sdlkit::TexturePtr texture = newTarget(r, pixelsAt(width, scale), pixelsAt(height, scale));
    if (!texture) return -1;
    Image image;
    image.texture = std::move(texture);
    image.width = width;
    image.height = height;
    image.surface = true;
    image.hasAlpha = withAlpha;
    image.scale = scale;
    return addImage(std::move(image));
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
    Image image;
    image.texture = std::move(texture);
    image.width = pixels->w;
    image.height = pixels->h;
    image.hasAlpha = true;
    image.source.reset(SDL_ConvertSurfaceFormat(pixels.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    return addImage(std::move(image));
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
    // The middle of the logical pixel, in the target's own pixels.
    double scale = 1.0;
    double left = 0.0;
    double top = 0.0;
    if (const Image* surface = findImage(ds().target)) {
        scale = surface->scale;
    } else {
        scale = sdlkit::outputScale();
        int w = 0;
        int h = 0;
        int logicalW = 0;
        int logicalH = 0;
        SDL_GetRendererOutputSize(r, &w, &h);
        SDL_RenderGetLogicalSize(r, &logicalW, &logicalH);
        // Where SDL puts the picture: the bars beside it are whole pixels.
        left = (w - static_cast<int>(std::floor(logicalW * static_cast<float>(scale)))) / 2;
        top = (h - static_cast<int>(std::floor(logicalH * static_cast<float>(scale)))) / 2;
    }
    return readOutputPixel(static_cast<int>(left + sdlkit::pixelEdge(x, scale)),
                           static_cast<int>(top + sdlkit::pixelEdge(y, scale)));
}

Colour readOutputPixel(int x, int y) {
    SDL_Renderer* r = sdlkit::renderer();
    if (!r) return 0;
    sdlkit::flushDrawing();
    sdlkit::setRenderTargetTo(ds().target);
    if (ds().target == backBuffer) {
        // From the window's own pixels: SDL reads back only what lies inside the picture,
        // and the bars beside it are wanted too. The software renderer draws straight there.
        SDL_RenderFlush(r);
        SDL_Surface* window = SDL_GetWindowSurface(SDL_RenderGetWindow(r));
        if (!window || x < 0 || y < 0 || x >= window->w || y >= window->h || window->format->BytesPerPixel != 4)
            return 0;
        const auto* row = static_cast<const Uint8*>(window->pixels) + static_cast<std::ptrdiff_t>(y) * window->pitch;
        Uint8 red = 0, green = 0, blue = 0;
        SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[x], window->format, &red, &green, &blue);
        return makeColour(red, green, blue);
    }
    Uint32 pixel = 0;
    const SDL_Rect one{x, y, 1, 1};
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, sizeof pixel);
    return pixel & 0xFFFFFF;
}

}  // namespace kit::sdltest
