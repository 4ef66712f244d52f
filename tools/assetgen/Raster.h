// A tiny anti-aliased software rasteriser for the generated pictures: shapes are
// signed distance functions, coverage comes from the distance at each pixel centre,
// and a canvas composites them (premultiplied) and writes the result as a PNG.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct Vec {
    double x;
    double y;
};

// Straight (non-premultiplied) colour, every channel 0..1.
struct Colour {
    double r;
    double g;
    double b;
    double a = 1.0;
};

Colour hexColour(std::uint32_t rgb, double alpha = 1.0);
Colour mixColour(const Colour& from, const Colour& to, double t);

// Signed distance to a shape's edge in pixels: negative inside.
using Sdf = std::function<double(Vec)>;

Sdf roundedBox(Vec centre, Vec halfSize, double radius);
Sdf circle(Vec centre, double radius);
Sdf capsule(Vec from, Vec to, double radius);
// Convex or concave polygon, grown by `rounding` so its corners come out round.
Sdf polygon(std::vector<Vec> points, double rounding = 0.0);
// Part of a ring of the given stroke width from angle `from` to `to` (radians,
// increasing clockwise on screen), with round ends.
Sdf arc(Vec centre, double radius, double width, double from, double to);
Sdf unite(Sdf a, Sdf b);

// Greyscale coverage, 0..1 per pixel: glyphs are built here before they are painted.
class Mask {
public:
    Mask(int width, int height);
    int width() const { return w; }
    int height() const { return h; }
    double at(int x, int y) const;
    void add(const Sdf& shape);
    // Union of one pixel's coverage with `value`.
    void addAt(int x, int y, double value);

private:
    int w;
    int h;
    std::vector<double> cover;
};

using Paint = std::function<Colour(Vec)>;

class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return w; }
    int height() const { return h; }
    void fill(const Sdf& shape, const Paint& paint);
    void fill(const Sdf& shape, const Colour& colour);
    // The mask in one colour, moved by (dx, dy).
    void paint(const Mask& mask, const Colour& colour, int dx = 0, int dy = 0);
    // Draws over every pixel regardless of shape.
    void fillAll(const Paint& paint);
    // Straight RGBA bytes, row by row.
    std::vector<std::uint8_t> rgba() const;
    bool savePng(const std::string& path) const;

private:
    void blend(int x, int y, const Colour& colour, double coverage);
    int w;
    int h;
    std::vector<double> pixels;  // premultiplied r, g, b, a
};

}  // namespace assetgen
