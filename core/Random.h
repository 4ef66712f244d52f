// Random choices the same on every machine: std::mt19937's numbers are fixed by the C++
// standard, but the standard's distributions differ between libraries, so numbers are
// mapped to choices here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

// A number in 0..count-1 (count > 0), every one equally likely: 32-bit draws above the
// largest multiple of count are drawn again, so the remainder is unbiased.
inline std::size_t pickIndex(std::mt19937& random, std::size_t count) {
    const std::uint64_t range = std::uint64_t{1} << 32;
    const std::uint64_t n = count;
    const std::uint64_t limit = range - range % n;
    for (;;) {
        const std::uint64_t x = random();
        if (x < limit) return static_cast<std::size_t>(x % n);
    }
}
