// The note page: the keyed signal written line by line onto a page kept in an
// off-screen surface. The pen moves while the user keys and wraps at the margin;
// a full page or Space starts a fresh sheet.
#pragma once

#include <cstdint>

#include "core/Assets.h"
#include "modes/ModeFrame.h"

class NoteMode {
public:
    NoteMode(ImageId background, std::int32_t nowMs);
    ~NoteMode();
    NoteMode(const NoteMode&) = delete;
    NoteMode& operator=(const NoteMode&) = delete;

    void update(const ModeFrame& frame);
    // Inks this frame's stroke onto the page while `inking`, then shows the page and the pen.
    void draw(bool inking);

    ImageId page() const { return page_; }
    double penX() const { return penX_; }
    double previousX() const { return previousX_; }
    double lineY() const { return lineY_; }

private:
    void wipe();

    ImageId background_;
    ImageId page_;
    double previousX_ = 0.0;
    double penX_ = 0.0;
    double lineY_ = 0.0;
    std::int32_t lastKeyingMs_ = 0;
    bool pageNeedsWipe_ = false;
};
