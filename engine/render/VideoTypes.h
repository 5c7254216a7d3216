// Small records the video device's operations take: sizes, ranges, display
// modes and the texture format enumeration. Used by every render class.
#pragma once

#include <cstdint>

struct VideoSize {
    int32_t width;
    int32_t height;
};

// A run of vertices or indices.
struct VideoRange {
    int32_t first;
    int32_t count;
};

struct DisplayMode {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
};

// The engine's texture formats; the values are the ones asset code and the
// texture descriptions use.
enum class TextureFormat : int32_t {
    A8R8G8B8 = 0,
    X8R8G8B8 = 1,
    R8G8B8 = 2,
    A8 = 3,
    DXT1 = 4,
    DXT3 = 5,
    DXT5 = 6,
    R32F = 7,
    D32 = 8,
    D24S8 = 9,
    D16 = 10,
    Other = 11
};

// Primitive types of the draw calls.
namespace PrimitiveType {
constexpr int32_t PointList = 1;
constexpr int32_t LineList = 2;
constexpr int32_t LineStrip = 3;
constexpr int32_t TriangleList = 4;
constexpr int32_t TriangleStrip = 5;
constexpr int32_t TriangleFan = 6;
} // namespace PrimitiveType

// Clear flags.
namespace ClearFlags {
constexpr uint32_t Target = 1;
constexpr uint32_t Depth = 2;
constexpr uint32_t Stencil = 4;
} // namespace ClearFlags

// Buffer lock modes.
namespace LockMode {
constexpr uint32_t Discard = 1;
constexpr uint32_t NoOverwrite = 2;
constexpr uint32_t Read = 4;
} // namespace LockMode
