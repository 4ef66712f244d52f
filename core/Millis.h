// Times on the kit's millisecond clock, which wraps as a signed 32-bit value:
// add and compare them only through these.
#pragma once

#include <cmath>
#include <cstdint>

namespace millis {

inline std::int32_t add(std::int32_t t, std::int32_t ms) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + static_cast<std::uint32_t>(ms));
}

// later - earlier, right across a wrap of the clock.
inline std::int32_t between(std::int32_t later, std::int32_t earlier) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier));
}

// The same for times held as doubles (a span's start, a clock counted on past the wrap):
// the difference taken round the 2^32 ms circle, within half of it either way.
inline double offset(double later, double earlier) { return std::remainder(later - earlier, 4294967296.0); }

}  // namespace millis
