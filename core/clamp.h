#pragma once
#include <cstdint>

// A number held to the range of a 16-bit or a 32-bit field: the nearest end when it lies outside.
inline int16_t Clamp16(int64_t v)
{
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

inline int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}
