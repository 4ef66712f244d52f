// Draws the program's pictures: a quiet paper background, the light board, the
// button triples in one rounded, bevelled style (the labelled ones plain, their labels
// drawn by the program in the interface language), and the window icon (a strip of
// tape carrying "V" in Morse, the program's initial).
#include "tools/assetgen/Pictures.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "tools/assetgen/Raster.h"

namespace assetgen {

namespace {

constexpr double pi = std::numbers::pi;

// ---- noise for paper grain (deterministic) -------------------------------------

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// -1..1 per pixel.
double grain(int x, int y, std::uint32_t seed) {
    return (hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xFFFF) / 32767.5 -
           1.0;
}

// Smooth -1..1 value noise with cells of `cell` pixels, for a faint mottle.
double mottle(double x, double y, double cell, std::uint32_t seed) {
    const double gx = x / cell;
    const double gy = y / cell;
    const int ix = static_cast<int>(std::floor(gx));
    const int iy = static_cast<int>(std::floor(gy));
    auto smooth = [](double t) { return t * t * (3.0 - 2.0 * t); };
    const double tx = smooth(gx - ix);
    const double ty = smooth(gy - iy);
    auto corner = [&](int cx, int cy) { return grain(cx, cy, seed); };
    const double top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * tx;
    const double bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

Colour shade(const Colour& c, double delta) {
    return {std::clamp(c.r + delta, 0.0, 1.0), std::clamp(c.g + delta, 0.0, 1.0),
            std::clamp(c.b + delta, 0.0, 1.0), c.a};
}

// ---- background and board --------------------------------------------------------

Canvas drawBackground() {
    Canvas c(600, 600);
    const Colour paper = hexColour(0xF7F3EA);
    c.fillAll([&](Vec p) {
        const int x = static_cast<int>(p.x);
        const int y = static_cast<int>(p.y);
        // Grain of about one level and a very soft mottle: texture, not pattern.
        double delta = grain(x, y, 1) * 0.0045 + mottle(p.x, p.y, 37.0, 2) * 0.004;
        // A touch darker towards the corners, like a sheet under a lamp.
        const double dx = (p.x - 300.0) / 300.0;
        const double dy = (p.y - 300.0) / 300.0;
        delta -= 0.012 * (dx * dx + dy * dy) / 2.0;
        return shade(paper, delta);
    });
    return c;
}

Canvas drawBoard() {
    Canvas c(200, 600);
    const Colour top = hexColour(0xEAEFF5);
    const Colour bottom = hexColour(0xDCE3EC);
    c.fillAll([&](Vec p) {
        const int x = static_cast<int>(p.x);
        const int y = static_cast<int>(p.y);
        Colour col = mixColour(top, bottom, p.y / 600.0);
        col = shade(col, grain(x, y, 3) * 0.003);
        // Left edge: a dark rule, a bright bevel line, then a short soft shade.
        if (x == 0) return hexColour(0x9AA8B8);
        if (x == 1) return shade(col, 0.035);
        if (x < 8) return shade(col, -0.035 * (8 - x) / 6.0);
        return col;
    });
    return c;
}

// ---- buttons -----------------------------------------------------------------

struct ButtonStyle {
    Colour border;
    Colour fillTop;
    Colour fillBottom;
    Colour glyph;
    Colour emboss;  // drawn under the glyph, shifted by embossDy
    int embossDy;
    int glyphDy;   // the pressed look sinks the glyph by a pixel
    double sheen;  // white along the top inner edge
};

const Colour white = {1.0, 1.0, 1.0, 1.0};

// 0 normal, 1 light (hover), 2 dark (held or selected).
const ButtonStyle buttonStyles[3] = {
    {hexColour(0x7A8CA3), hexColour(0xFBFCFE), hexColour(0xD9E1EB), hexColour(0x2E4057),
     hexColour(0xFFFFFF, 0.75), 1, 0, 0.6},
    {hexColour(0x5C88BD), hexColour(0xFFFFFF), hexColour(0xEAF2FB), hexColour(0x245A98),
     hexColour(0xFFFFFF, 0.85), 1, 0, 0.8},
    {hexColour(0x1E3550), hexColour(0x2F4B6C), hexColour(0x47678C), hexColour(0xFFFFFF),
     hexColour(0x0E1C2C, 0.45), -1, 1, 0.0},
};

Canvas drawButton(int w, int h, double radius, const Mask& glyph, const ButtonStyle& s) {
    Canvas c(w, h);
    const Vec centre = {w / 2.0, h / 2.0};
    c.fill(roundedBox(centre, {w / 2.0, h / 2.0}, radius), s.border);
    c.fill(roundedBox(centre, {w / 2.0 - 1.0, h / 2.0 - 1.0}, radius - 1.0), [&](Vec p) {
        Colour col = mixColour(s.fillTop, s.fillBottom, (p.y - 1.0) / (h - 2.0));
        if (p.y < 2.0) col = mixColour(col, white, s.sheen);
        return col;
    });
    c.paint(glyph, s.emboss, 0, s.embossDy + s.glyphDy);
    c.paint(glyph, s.glyph, 0, s.glyphDy);
    return c;
}

using GlyphMaker = std::function<Mask(int w, int h)>;

GlyphMaker shapeGlyph(Sdf shape) {
    return [shape = std::move(shape)](int w, int h) {
        Mask m(w, h);
        m.add(shape);
        return m;
    };
}

// Step buttons, 23 x 23 (centre 11.5).
Sdf leftArrow() { return polygon({{7.0, 11.5}, {14.0, 6.5}, {14.0, 16.5}}, 0.8); }
Sdf rightArrow() { return polygon({{16.0, 11.5}, {9.0, 6.5}, {9.0, 16.5}}, 0.8); }
Sdf minusBar() { return capsule({7.0, 11.5}, {16.0, 11.5}, 1.5); }
Sdf plusCross() { return unite(minusBar(), capsule({11.5, 7.0}, {11.5, 16.0}, 1.5)); }

// Transport buttons, 27 x 27 (centre 13.5); edges on whole pixels where they are straight.
Sdf playTriangle() { return polygon({{10.5, 7.8}, {10.5, 19.2}, {19.6, 13.5}}, 0.8); }
Sdf pauseBars() {
    return unite(roundedBox({10.0, 13.5}, {2.0, 5.5}, 0.8), roundedBox({17.0, 13.5}, {2.0, 5.5}, 0.8));
}
Sdf stopSquare() { return roundedBox({13.5, 13.5}, {5.0, 5.0}, 1.3); }
// A clockwise circular arrow: the ring runs from the upper right round the bottom to
// the top left, where the head points on along the circle.
Sdf replayArrow() {
    const Vec c = {13.5, 13.8};
    const double radius = 5.6;
    const double start = -50.0 * pi / 180.0;
    const double end = 215.0 * pi / 180.0;
    const Vec e = {c.x + radius * std::cos(end), c.y + radius * std::sin(end)};
    const Vec out = {std::cos(end), std::sin(end)};     // away from the centre
    const Vec along = {-std::sin(end), std::cos(end)};  // direction of travel
    const double half = 3.9;
    const std::vector<Vec> head = {
        {e.x + along.x * 4.6, e.y + along.y * 4.6},
        {e.x + out.x * half - along.x * 0.8, e.y + out.y * half - along.y * 0.8},
        {e.x - out.x * half - along.x * 0.8, e.y - out.y * half - along.y * 0.8},
    };
    return unite(arc(c, radius, 2.4, start, end), polygon(head, 0.5));
}

// ---- icon ----------------------------------------------------------------------

// A blue tile crossed by a strip of paper tape that carries "...-".
Canvas drawIcon(int size) {
    Canvas c(size, size);
    const double s = size;
    const Vec centre = {s / 2.0, s / 2.0};
    c.fill(roundedBox(centre, {s / 2.0, s / 2.0}, s * 0.2), hexColour(0x1E3A5A));
    c.fill(roundedBox(centre, {s / 2.0 - 1.0, s / 2.0 - 1.0}, s * 0.2 - 1.0),
           [&](Vec p) { return mixColour(hexColour(0x5A8CC2), hexColour(0x2A5480), p.y / s); });
    const double tapeHalf = s * 0.17;
    c.fill(roundedBox(centre, {s / 2.0 - 1.0, tapeHalf}, 0.0), hexColour(0xF7F3EA));
    c.fill(roundedBox({centre.x, centre.y + tapeHalf}, {s / 2.0 - 1.0, 0.5}, 0.0), hexColour(0x000000, 0.25));

    const double dot = s * 0.1;
    const double gap = s * 0.07;
    const double dash = s * 0.3;
    double x = (s - (3.0 * dot + 3.0 * gap + dash)) / 2.0;
    const Colour ink = hexColour(0x1A1A1A);
    for (int i = 0; i < 3; ++i) {
        c.fill(circle({x + dot / 2.0, centre.y}, dot / 2.0), ink);
        x += dot + gap;
    }
    c.fill(capsule({x + dot / 2.0, centre.y}, {x + dash - dot / 2.0, centre.y}, dot / 2.0), ink);
    return c;
}

// ---- the file list -------------------------------------------------------------

struct ButtonPicture {
    std::string name;
    int width;
    int height;
    double radius;
    GlyphMaker glyph;
};

}  // namespace

bool writePictures(const std::string& folder) {
    bool ok = true;
    auto save = [&](const Canvas& canvas, const std::string& name) {
        if (!canvas.savePng(folder + "/" + name + ".png")) ok = false;
    };

    save(drawBackground(), "background");
    save(drawBoard(), "board");

    std::vector<ButtonPicture> buttons = {
        {"left_cursor", 23, 23, 5.0, shapeGlyph(leftArrow())},
        {"right_cursor", 23, 23, 5.0, shapeGlyph(rightArrow())},
        {"pluse", 23, 23, 5.0, shapeGlyph(plusCross())},
        {"minuse", 23, 23, 5.0, shapeGlyph(minusBar())},
        {"play", 27, 27, 6.0, shapeGlyph(playTriangle())},
        {"replay", 27, 27, 6.0, shapeGlyph(replayArrow())},
        {"pause", 27, 27, 6.0, shapeGlyph(pauseBars())},
        {"stop", 27, 27, 6.0, shapeGlyph(stopSquare())},
        // The labelled buttons' one plain picture: the program draws each label over it.
        {"wide", 55, 27, 6.0, [](int w, int h) { return Mask(w, h); }},
    };

    const char* suffixes[3] = {"", "_light", "_dark"};
    for (const auto& b : buttons) {
        const Mask glyph = b.glyph(b.width, b.height);
        for (int state = 0; state < 3; ++state)
            save(drawButton(b.width, b.height, b.radius, glyph, buttonStyles[state]),
                 b.name + suffixes[state]);
    }

    save(drawIcon(48), "icon");
    save(drawIcon(32), "icon-32");
    save(drawIcon(16), "icon-16");
    return ok;
}

}  // namespace assetgen
