// Surface loading with format conversion, the part of the graphics helpers
// that the device's texture uploads need: every format decodes to 32-bit
// ARGB pixels (DXT blocks included), and a picture can be resized with a
// triangle filter. Used by osGpuTexture and the engine's texture code.
#pragma once

#include "os/osGpuTypes.h"

#include <cstdint>
#include <vector>

// Decodes one 4x4 block of a DXT format into 16 ARGB pixels, row by row.
void osGpuDecodeDxtBlock(osGpuFormat format, const uint8_t* block, uint32_t out[16]);

// Decodes the rectangle `rect` of a picture in `format` whose first row
// starts at `bits` (rows `pitch` bytes apart; block rows for DXT) into
// width x height ARGB pixels, top row first. False for formats it cannot
// read or an empty rectangle.
bool osGpuDecodeRect(const void* bits, int32_t pitch, osGpuFormat format, const osGpuRect& rect,
                     std::vector<uint32_t>& out);

// Resizes an ARGB picture with a triangle (tent) filter; equal sizes copy.
void osGpuResample(const std::vector<uint32_t>& src, int32_t srcWidth, int32_t srcHeight, std::vector<uint32_t>& dst,
                   int32_t dstWidth, int32_t dstHeight);

// Encodes ARGB pixels into `format`'s memory layout (uncompressed formats
// only); false for the others.
bool osGpuEncodePixels(const std::vector<uint32_t>& argb, int32_t width, int32_t height, osGpuFormat format,
                       std::vector<uint8_t>& out, int32_t& pitch);
