// Each frame's drawing as a compact list of commands, compared with the previous frame's
// as it arrives: while the two agree, commands wait; a frame identical to the last (and
// drawing on no off-screen surface) is neither rasterised nor presented, so an idle window
// costs almost nothing. The first difference replays what waited and draws on directly.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit.h"

namespace sdlkit {

struct DrawCommand {
    enum class Op : std::uint8_t { image, imageCentred, line, box, text };
    Op op = Op::image;
    bool flag = false;      // image: transparent; box: filled
    bool mirrored = false;  // imageCentred
    Uint8 alpha = 255;      // opacity of shapes and text under the blend mode
    bool blend = false;     // shapes: alpha blending on
    int target = kit::backBuffer;
    int handle = -1;  // image handle; text: font handle, -1 for the default font
    int fontId = 0;   // text: the font's cache id, so a reopened font never compares equal
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int thickness = 0;
    double scale = 1.0, angle = 0.0;
    kit::Colour colour = 0;
    std::uint32_t textOffset = 0, textLength = 0;  // text bytes in the frame's text store

    bool sameAs(const DrawCommand& o) const {
        return op == o.op && flag == o.flag && mirrored == o.mirrored && alpha == o.alpha &&
               blend == o.blend && target == o.target && handle == o.handle && fontId == o.fontId &&
               x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && thickness == o.thickness &&
               scale == o.scale && angle == o.angle && colour == o.colour && textLength == o.textLength;
    }
};

// Carry out one command on the renderer (defined with the drawing and the text).
void executeShapeOrImage(const DrawCommand& command);
void executeText(const DrawCommand& command, std::string_view text);
// Clears the whole window, the bars beside the picture too (defined with the drawing).
void clearWindow();

// Hands a command over: it is drawn now, or held while the frame still matches the last.
void submitDraw(const DrawCommand& command, std::string_view text = {});
// Draws whatever is held, and everything after it directly, for the rest of this frame.
// Called before anything that would change what a held command means (a deleted image or
// font) and before pixels are read back.
void flushDrawing();
// At present time: true when this frame drew exactly what the last one did, so the
// window already shows it. Either way the frame's list becomes the one to compare with.
bool finishFrame();
// The window needs painting whatever the next frame draws (exposed, resized, new renderer).
void invalidateFrame();
// Forgets both lists (kit shut down).
void resetFrames();

}  // namespace sdlkit
