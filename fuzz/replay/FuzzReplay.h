#pragma once
// The fuzz targets compiled into the replay program, by name.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

struct TFuzzTarget {
    const char* Name;
    int (*Run)(const std::uint8_t* data, std::size_t size);
};

const std::vector<TFuzzTarget>& FuzzTargets();

// The target's name in test output.
inline void PrintTo(const TFuzzTarget& target, std::ostream* os) {
    *os << target.Name;
}
