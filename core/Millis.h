// Times on the kit's millisecond clock, which wraps as a signed 32-bit value:
// add and compare them only through these.
#pragma once

#include <cstdint>

namespace millis {

inline std::int32_t add(std::int32_t t, std::int32_t ms) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + static_cast<std::uint32_t>(ms));
}

// later - earlier, right across a wrap of the clock.
inline std::int32_t between(std::int32_t later, std::int32_t earlier) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier));
}

}  // namespace millis
