// The window's placement as the kit tells it, and as [window] of preferences.ini keeps it.
#pragma once

#include "core/Preferences.h"
#include "platform/kit.h"

inline kit::WindowPlacement placementOf(const WindowPreferences& kept) {
    kit::WindowPlacement placement;
    if (kept.width > 0 && kept.height > 0) {
        placement.width = kept.width;
        placement.height = kept.height;
    }
    placement.placed = kept.x.has_value() && kept.y.has_value();
    placement.x = kept.x.value_or(0);
    placement.y = kept.y.value_or(0);
    placement.maximized = kept.maximized;
    placement.fullscreen = kept.fullscreen;
    return placement;
}

// What is kept of a placement: a size or place out of the file's bounds keeps what was kept.
inline WindowPreferences keptOf(const kit::WindowPlacement& placement, WindowPreferences kept) {
    const bool sizeFits = placement.width >= minWindowSide && placement.width <= maxWindowSide &&
                          placement.height >= minWindowSide && placement.height <= maxWindowSide;
    if (sizeFits) {
        kept.width = placement.width;
        kept.height = placement.height;
    }
    const auto onDesktop = [](int v) { return v >= -maxWindowPosition - 1 && v <= maxWindowPosition; };
    if (placement.placed && onDesktop(placement.x) && onDesktop(placement.y)) {
        kept.x = placement.x;
        kept.y = placement.y;
    }
    kept.maximized = placement.maximized;
    kept.fullscreen = placement.fullscreen;
    return kept;
}
