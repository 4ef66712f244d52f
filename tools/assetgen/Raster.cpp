// Distance-function shapes, coverage masks and the premultiplied canvas of the
// asset generator; PNG output goes through SDL_image.
#include "tools/assetgen/Raster.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {

namespace {

double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
Vec minus(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
double length(Vec a) { return std::sqrt(dot(a, a)); }

// A pixel is covered by the part of it that lies inside: a half-plane
// approximation that is exact enough for edges wider than a pixel.
double coverageAt(const Sdf& shape, int x, int y) {
    // Coverage is sampled at the pixel centre: a distance of -0.5 gives full coverage, 0 gives
    // half, and +0.5 or more gives none.
    const double d = shape({x + 0.5, y + 0.5});
    return std::clamp(0.5 - d, 0.0, 1.0);
}

// Clamps before scaling, then rounds to nearest: 0.5 becomes 127.5, which rounds to 128.
std::uint8_t toByte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

// Each byte of the 0xRRGGBB value becomes a 0..1 channel; alpha is passed through as given.
Colour hexColour(std::uint32_t rgb, double alpha) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

Colour mixColour(const Colour& from, const Colour& to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

// The box is shrunk by `radius` and the distance to it is taken, then `radius` is subtracted
// again, which rounds the corners. For example, with centre (11.5, 11.5), half size (11.5, 11.5),
// radius 5 and p = (11.5, 0.5): qx = -6.5 and qy = 4.5, so outside = 4.5, and the result is 4.5 +
// 0 - 5 = -0.5 (inside).
Sdf roundedBox(Vec centre, Vec halfSize, double radius) {
    return [=](Vec p) {
        const double qx = std::abs(p.x - centre.x) - halfSize.x + radius;
        const double qy = std::abs(p.y - centre.y) - halfSize.y + radius;
        const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    };
}

Sdf circle(Vec centre, double radius) {
    return [=](Vec p) { return length(minus(p, centre)) - radius; };
}

Sdf capsule(Vec from, Vec to, double radius) {
    return [=](Vec p) {
        const Vec pa = minus(p, from);
        const Vec ba = minus(to, from);
        // t clamps the projection onto the segment, so points beyond either end measure to that
        // end and give the round caps.
        const double t = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
        return length({pa.x - ba.x * t, pa.y - ba.y * t}) - radius;
    };
}

Sdf polygon(std::vector<Vec> points, double rounding) {
    return [points = std::move(points), rounding](Vec p) {
        const std::size_t n = points.size();
        // Squared distances are compared throughout and only the smallest is square-rooted, at the
        // end. The polygon needs at least one point.
        double best = dot(minus(p, points[0]), minus(p, points[0]));
        double sign = 1.0;
        for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
            const Vec e = minus(points[j], points[i]);
            const Vec w = minus(p, points[i]);
            const double t = std::clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
            const Vec b = {w.x - e.x * t, w.y - e.y * t};
            best = std::min(best, dot(b, b));
            // Crossing count along +x decides inside or outside.
            const bool c1 = p.y >= points[i].y;
            const bool c2 = p.y < points[j].y;
            // c3 tells which side of the edge p lies on. Together with the two y tests, the sign
            // flips once per edge crossed by a ray towards +x, so vertex order does not matter.
            const bool c3 = e.x * w.y > e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
        }
        // Subtracting `rounding` grows the shape outward by that much, so sharp corners come out
        // round.
        return sign * std::sqrt(best) - rounding;
    };
}

Sdf arc(Vec centre, double radius, double width, double from, double to) {
    constexpr double turn = 2.0 * std::numbers::pi;
    // The double fmod maps any difference into [0, 2π). For example, from -50° to 215° gives a
    // span of 265°.
    const double span = std::fmod(std::fmod(to - from, turn) + turn, turn);
    const Vec start = {centre.x + radius * std::cos(from), centre.y + radius * std::sin(from)};
    const Vec end = {centre.x + radius * std::cos(to), centre.y + radius * std::sin(to)};
    return [=](Vec p) {
        const Vec d = minus(p, centre);
        // A point's angle is measured from `from` in the same way. Inside the span, the distance
        // is to the ring. Outside it, the distance is to the nearer end point, which gives the
        // round ends.
        const double angle = std::fmod(std::fmod(std::atan2(d.y, d.x) - from, turn) + turn, turn);
        if (angle <= span) return std::abs(length(d) - radius) - width / 2.0;
        return std::min(length(minus(p, start)), length(minus(p, end))) - width / 2.0;
    };
}

Sdf unite(Sdf a, Sdf b) {
    // The union of two distance fields is their minimum.
    return [a = std::move(a), b = std::move(b)](Vec p) { return std::min(a(p), b(p)); };
}

Mask::Mask(int width, int height)
    : w(width), h(height), cover(static_cast<std::size_t>(width * height), 0.0) {}

double Mask::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0.0;
    return cover[static_cast<std::size_t>(y * w + x)];
}

// Coverage is combined by maximum, so shapes added one after another unite rather than add up.
void Mask::add(const Sdf& shape) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) addAt(x, y, coverageAt(shape, x, y));
}

void Mask::addAt(int x, int y, double value) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    double& c = cover[static_cast<std::size_t>(y * w + x)];
    c = std::max(c, std::clamp(value, 0.0, 1.0));
}

Canvas::Canvas(int width, int height)
    : w(width), h(height), pixels(static_cast<std::size_t>(width * height * 4), 0.0) {}

void Canvas::blend(int x, int y, const Colour& colour, double coverage) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const double a = colour.a * coverage;
    if (a <= 0.0) return;
    double* px = &pixels[static_cast<std::size_t>((y * w + x) * 4)];
    const double keep = 1.0 - a;
    px[0] = colour.r * a + px[0] * keep;
    px[1] = colour.g * a + px[1] * keep;
    px[2] = colour.b * a + px[2] * keep;
    px[3] = a + px[3] * keep;
}

void Canvas::fill(const Sdf& shape, const Paint& paint) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double c = coverageAt(shape, x, y);
            if (c > 0.0) blend(x, y, paint({x + 0.5, y + 0.5}), c);
        }
}

void Canvas::fill(const Sdf& shape, const Colour& colour) {
    fill(shape, [&](Vec) { return colour; });
}

// Mask::at returns 0 outside the mask, so shifted pixels that fall off it paint nothing.
void Canvas::paint(const Mask& mask, const Colour& colour, int dx, int dy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) blend(x, y, colour, mask.at(x - dx, y - dy));
}

void Canvas::fillAll(const Paint& paint) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) blend(x, y, paint({x + 0.5, y + 0.5}), 1.0);
}

std::vector<std::uint8_t> Canvas::rgba() const {
    std::vector<std::uint8_t> out(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const double a = pixels[i + 3];
        // Premultiplied values are divided back by alpha; fully transparent pixels become black.
        for (std::size_t c = 0; c < 3; ++c) out[i + c] = toByte(a > 0.0 ? pixels[i + c] / a : 0.0);
        out[i + 3] = toByte(a);
    }
    return out;
}

bool Canvas::savePng(const std::string& path) const {
    std::vector<std::uint8_t> bytes = rgba();
    // SDL wraps `bytes` without copying it, so the vector must outlive the surface, which is freed
    // before returning.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    // IMG_SavePNG returns 0 on success.
    const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return saved;
}

}  // namespace assetgen
