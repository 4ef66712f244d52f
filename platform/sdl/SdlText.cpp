// Fonts and text: the default font, fonts made by createFont (the sizes of one face share
// it, see SharedFaces.h), and drawing and measuring UTF-8 text through SDL_ttf with every
// rendered text kept in the cache.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kit.h"
#include "platform/sdl/FontFinder.h"
#include "platform/sdl/FrameRecord.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SdlKitInternal.h"
#include "platform/sdl/SdlTestAccess.h"
#include "platform/sdl/SharedFaces.h"
#include "platform/sdl/TextCache.h"

namespace {

// Where the em box's top sits relative to the baseline, as a share of the size: placing it at
// the text's y keeps glyphs where a compact font would put them, whatever the face's ascent.
constexpr double emTop = 0.86;

struct Font {
    std::shared_ptr<sdlkit::SharedFace> face;  // shared with the other sizes of the same face
    int size = 0;
    int id = 0;           // cache key; never reused, so a closed font's entries never match
    bool blended = true;  // anti-aliased
    int topOffset = 0;    // added to y so the em box starts at y

    // The face at this font's size; null for a font not open.
    TTF_Font* ttf() const { return face ? face->at(size) : nullptr; }
    // The face at a size in pixels (this font's, scaled with the window).
    TTF_Font* ttfAt(int pixels) const { return face ? face->at(pixels) : nullptr; }
};

struct TextState {
    bool ttfUp = false;
    int defaultSize = 16;
    kit::FontWeight defaultWeight = kit::FontWeight::regular;
    Font defaultFont;
    bool defaultWanted = true;  // (re)open the default font before its next use
    std::vector<Font> fonts;    // indexed by handle; freed slots stay empty
    int nextId = 1;
    sdlkit::SharedFaces faces;
    sdlkit::TextCache cache;
    int rasterCount = 0;
    // Widths measured in the default font: the panel measures its labels every frame,
    // and SDL_ttf reloads wide (kana) glyphs from the font file each time it is asked.
    std::unordered_map<std::string, int> widths;
    int widthsFontId = 0;
};

TextState& ts() {
    static TextState& state = *new TextState;  // never destroyed: nothing of the kit may run at exit
    return state;
}

Font openFont(const std::string& family, int size, kit::FontWeight weight, bool blended) {
    const bool bold = weight == kit::FontWeight::bold;
    if (size <= 0) size = 16;
    const fontfinder::FontFace face = fontfinder::findFace(family, bold);
    if (face.path.empty()) {
        sdlkit::reportMissing("font", family.empty() ? "sans-serif" : family);
        return {};
    }
    auto shared = ts().faces.open({face.path, face.index, bold && !face.bold}, size);
    TTF_Font* sized = shared ? shared->at(size) : nullptr;
    if (!sized) {
        sdlkit::reportMissing("font", face.path);
        return {};
    }
    const int offset = static_cast<int>(std::lround(size * emTop)) - TTF_FontAscent(sized);
    return Font{std::move(shared), size, ts().nextId++, blended, offset};
}

void closeFont(Font& font) {
    if (!font.face) return;
    sdlkit::flushDrawing();  // text still held may need this font
    ts().cache.removeFont(font.id);
    font = Font{};
}

Font& defaultFont() {
    TextState& s = ts();
    if (s.defaultWanted && s.ttfUp) {
        closeFont(s.defaultFont);
        s.defaultFont = openFont("", s.defaultSize, s.defaultWeight, true);
        s.defaultWanted = false;  // a failure is reported once, not every frame
    }
    return s.defaultFont;
}

// The text rasterised at `pixels` (the font's size in the target's own pixels).
const sdlkit::RenderedText* renderedText(SDL_Renderer* r, const Font& font, const std::string& text,
                                         kit::Colour colour, int pixels) {
    TextState& s = ts();
    sdlkit::TextKey key{font.id, colour & 0xFFFFFFu, text, pixels};
    if (const sdlkit::RenderedText* cached = s.cache.find(key)) return cached;
    const SDL_Color ink{static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                        static_cast<Uint8>(colour), 255};
    TTF_Font* sized = font.ttfAt(pixels);
    if (!sized) return nullptr;
    const int top = static_cast<int>(std::lround(pixels * emTop)) - TTF_FontAscent(sized);
    sdlkit::SurfacePtr raster(font.blended ? TTF_RenderUTF8_Blended(sized, text.c_str(), ink)
                                           : TTF_RenderUTF8_Solid(sized, text.c_str(), ink));
    if (!raster) return nullptr;
    sdlkit::TexturePtr texture(SDL_CreateTextureFromSurface(r, raster.get()));
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    ++s.rasterCount;
    return s.cache.insert(std::move(key), sdlkit::RenderedText{std::move(texture), raster->w, raster->h, top});
}

// fontHandle: the index in fonts, or -1 for the default font.
void drawWith(const Font& font, int fontHandle, int x, int y, const std::string& text, kit::Colour colour) {
    if (!sdlkit::renderer() || !font.face || text.empty()) return;
    sdlkit::DrawCommand c;
    c.op = sdlkit::DrawCommand::Op::text;
    c.target = sdlkit::drawTarget();
    c.handle = fontHandle;
    c.fontId = font.id;
    c.x1 = x;
    c.y1 = y + font.topOffset;
    c.colour = colour & 0xFFFFFFu;
    c.alpha = sdlkit::shapeAlpha();
    sdlkit::submitDraw(c, text);
}

const Font* fontOf(const sdlkit::DrawCommand& c) {
    TextState& s = ts();
    const Font* font = nullptr;
    if (c.handle < 0)
        font = &s.defaultFont;
    else if (c.handle < static_cast<int>(s.fonts.size()))
        font = &s.fonts[static_cast<std::size_t>(c.handle)];
    return font && font->face && font->id == c.fontId ? font : nullptr;
}

}  // namespace

namespace sdlkit {

void executeText(const DrawCommand& c, std::string_view text) {
    SDL_Renderer* r = renderer();
    const Font* font = fontOf(c);
    if (!r || !font) return;
    setRenderTargetTo(c.target);
    // Drawn in the target's own pixels, so text is as sharp in a large window as in a small.
    const double scale = targetScale(c.target);
    const int pixels = std::max(1, static_cast<int>(std::lround(font->size * scale)));
    const RenderedText* rendered = renderedText(r, *font, std::string(text), c.colour, pixels);
    if (!rendered) return;
    SDL_SetTextureAlphaMod(rendered->texture.get(), c.alpha);
    const double y = c.y1 - font->topOffset + rendered->top / scale;
    const SDL_FRect where = landing(c.x1, y, rendered->width, rendered->height, scale, scale);
    SDL_RenderCopyF(r, rendered->texture.get(), nullptr, &where);
}

void textScale(double scale) { ts().cache.scaleBound(scale); }

void openText() {
    TextState& s = ts();
    if (!s.ttfUp) s.ttfUp = TTF_Init() == 0;
    s.defaultWanted = true;
}

void closeText() {
    TextState& s = ts();
    s.cache.clear();
    s.widths.clear();
    s.fonts.clear();
    s.defaultFont = Font{};
    s.defaultWanted = true;
    s.faces.clear();  // every font holding a face is gone, so every face is closed
    if (s.ttfUp) TTF_Quit();
    s.ttfUp = false;
    // Every face is closed: fontconfig's configuration is not needed until the next start.
    fontfinder::release();
}

}  // namespace sdlkit

namespace kit {

void setDefaultFontSize(int size) {
    if (size == ts().defaultSize) return;
    ts().defaultSize = size;
    ts().defaultWanted = true;
}

void setDefaultFontWeight(FontWeight weight) {
    if (weight == ts().defaultWeight) return;
    ts().defaultWeight = weight;
    ts().defaultWanted = true;
}

int createFont(const std::string& face, int size, FontWeight weight, FontEdges edges) {
    TextState& s = ts();
    if (!s.ttfUp) return -1;
    Font font = openFont(face, size, weight, edges == FontEdges::antiAliased);
    if (!font.face) return -1;
    s.fonts.push_back(std::move(font));
    return static_cast<int>(s.fonts.size()) - 1;
}

void deleteAllFonts() {
    for (Font& font : ts().fonts) closeFont(font);
}

void drawFormattedText(int x, int y, Colour colour, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    char small[256];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (length > 0 && static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    va_end(args);
    drawWith(defaultFont(), -1, x, y, text, colour);
}

void drawText(int x, int y, const std::string& text, Colour colour, int font) {
    auto& fonts = ts().fonts;
    if (font < 0 || font >= static_cast<int>(fonts.size())) return;
    drawWith(fonts[static_cast<std::size_t>(font)], font, x, y, text, colour);
}

int measureFontText(int font, const std::string& text) {
    auto& fonts = ts().fonts;
    if (font < 0 || font >= static_cast<int>(fonts.size()) || text.empty()) return 0;
    const Font& chosen = fonts[static_cast<std::size_t>(font)];
    int width = 0;
    TTF_Font* sized = chosen.ttf();
    if (!sized || TTF_SizeUTF8(sized, text.c_str(), &width, nullptr) != 0) return 0;
    return width;
}

int measureTextWidth(const std::string& text) {
    constexpr std::size_t widthsKept = 1024;  // a bound, should a caller measure endless new texts
    const Font& font = defaultFont();
    if (!font.face || text.empty()) return 0;
    TextState& s = ts();
    if (s.widthsFontId != font.id || s.widths.size() >= widthsKept) {
        s.widths.clear();
        s.widthsFontId = font.id;
    }
    if (auto known = s.widths.find(text); known != s.widths.end()) return known->second;
    int width = 0;
    TTF_Font* sized = font.ttf();
    if (!sized || TTF_SizeUTF8(sized, text.c_str(), &width, nullptr) != 0) width = 0;
    s.widths.emplace(text, width);
    return width;
}

}  // namespace kit

namespace kit::sdltest {

int textRasterCount() { return ts().rasterCount; }
int textCacheSize() { return static_cast<int>(ts().cache.size()); }
int openFaceCount() { return ts().faces.openCount(); }

}  // namespace kit::sdltest
