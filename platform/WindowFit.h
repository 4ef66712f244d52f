// Where the window opens and how big: plain arithmetic on the screens' usable areas, apart
// from SDL so that it can be tested.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace windowfit {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Without a size of the user's, the window opens at the largest quarter step of its logical
// size, 1 at least, that keeps it within 3/5 of the usable area both ways: 800 x 600 stays
// so on a 1920 x 1080 screen and doubles on 3840 x 2160.
inline double openingScale(int logicalW, int logicalH, int usableW, int usableH) {
    if (logicalW <= 0 || logicalH <= 0 || usableW <= 0 || usableH <= 0) return 1.0;
    constexpr double share = 0.6;
    const double room = std::min(usableW * share / logicalW, usableH * share / logicalH);
    return std::max(1.0, std::floor(room * 4.0) / 4.0);
}

// A size the user left, shrunk (its shape kept) to fit the usable area should the screen
// have become smaller since; never below minW x minH.
inline Rect fitSize(int w, int h, int usableW, int usableH, int minW, int minH) {
    if (usableW > 0 && usableH > 0 && (w > usableW || h > usableH)) {
        const double shrink = std::min(static_cast<double>(usableW) / w, static_cast<double>(usableH) / h);
        w = static_cast<int>(w * shrink);
        h = static_cast<int>(h * shrink);
    }
    return {0, 0, std::max(w, minW), std::max(h, minH)};
}

// The screen (its index) on which a window at this place can be taken hold of: its top edge
// (where the title bar is) lies within it for a stretch of at least `grip` pixels. -1 for a
// place on no screen: one unplugged since, or far outside.
inline int screenOf(const Rect& window, const std::vector<Rect>& screens, int grip = 64) {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect& s = screens[i];
        const int left = std::max(window.x, s.x);
        const int right = std::min(window.x + window.w, s.x + s.w);
        if (window.y >= s.y && window.y < s.y + s.h && right - left >= std::min(grip, window.w))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace windowfit
