// The frame lists behind skipping unchanged frames: this frame's commands and text bytes,
// the last frame's, and whether this frame still matches the last one so far.
#include "platform/sdl/FrameRecord.h"

#include <utility>

#include "platform/sdl/SdlKitInternal.h"

namespace sdlkit {

namespace {

struct FrameList {
    std::vector<DrawCommand> commands;
    std::string text;

    void clear() {
        commands.clear();
        text.clear();
    }
    std::string_view textOf(const DrawCommand& c) const {
        return std::string_view(text).substr(c.textOffset, c.textLength);
    }
};

struct FrameState {
    FrameList current;
    FrameList previous;
    bool matching = true;   // every command so far equals the last frame's, and waits
    bool mustPaint = true;  // the window needs this frame whatever it draws
};

FrameState& fs() {
    static FrameState& state = *new FrameState;  // never destroyed: nothing of the kit may run at exit
    return state;
}

void execute(const FrameList& list, const DrawCommand& c) {
    if (c.op == DrawCommand::Op::text)
        executeText(c, list.textOf(c));
    else
        executeShapeOrImage(c);
}

// Leaves the matching state: what waited is drawn, in order.
void goLive() {
    FrameState& s = fs();
    if (!s.matching) return;
    s.matching = false;
    // Painted afresh (new size, exposed): the bars beside the picture are painted too.
    if (s.mustPaint) clearWindow();
    for (const DrawCommand& c : s.current.commands) execute(s.current, c);
}

}  // namespace

void submitDraw(const DrawCommand& command, std::string_view text) {
    FrameState& s = fs();
    DrawCommand c = command;
    c.textOffset = static_cast<std::uint32_t>(s.current.text.size());
    c.textLength = static_cast<std::uint32_t>(text.size());
    s.current.text.append(text);
    const std::size_t index = s.current.commands.size();
    s.current.commands.push_back(c);
    if (s.matching) {
        // Drawing on a surface changes pictures the window may show: never skipped.
        const bool same = c.target == kit::backBuffer && index < s.previous.commands.size() &&
                          c.sameAs(s.previous.commands[index]) &&
                          s.current.textOf(c) == s.previous.textOf(s.previous.commands[index]);
        if (same) return;
        s.current.commands.pop_back();
        goLive();
        s.current.commands.push_back(c);
    }
    execute(s.current, c);
}

void flushDrawing() {
    // Nothing held, nothing to draw: the frame may still turn out the same as the last.
    if (!fs().current.commands.empty()) goLive();
}

bool finishFrame() {
    FrameState& s = fs();
    const bool unchanged =
        s.matching && !s.mustPaint && s.current.commands.size() == s.previous.commands.size();
    if (!unchanged) goLive();
    std::swap(s.current, s.previous);
    s.current.clear();
    s.matching = true;
    s.mustPaint = false;
    return unchanged;
}

void invalidateFrame() { fs().mustPaint = true; }

void resetFrames() {
    FrameState& s = fs();
    s.current.clear();
    s.previous.clear();
    s.matching = true;
    s.mustPaint = true;
}

}  // namespace sdlkit
