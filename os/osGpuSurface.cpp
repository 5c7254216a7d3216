/*
 * Converts pictures between memory formats on the CPU, using 32-bit ARGB pixels as the common
 * middle form. osGpuDecodeRect turns a rectangle of a source format into ARGB, osGpuResample
 * changes its size, and osGpuEncodePixels writes it out in an uncompressed format.
 * Block-compressed data can be decoded but not encoded, and depth formats are refused both ways.
 * The size helpers at the top define the unpadded row layout that the encoder also produces.
 * Nothing is kept between calls.
 */
#include "os/osGpuSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Bytes per pixel, or per 4x4 block for the DXT formats. Depth formats fall into the default and
// give 0, which callers treat as unsupported.
int32_t osGpuFormatBytes(osGpuFormat format)
{
    switch (format) {
    case osGpuFormat::A8R8G8B8:
    case osGpuFormat::X8R8G8B8:
    case osGpuFormat::R32F:
        return 4;
    case osGpuFormat::R8G8B8:
        return 3;
    case osGpuFormat::A8:
    case osGpuFormat::L8:
        return 1;
    case osGpuFormat::R16F:
    case osGpuFormat::L16:
    case osGpuFormat::A4R4G4B4:
    case osGpuFormat::R5G6B5:
    case osGpuFormat::X1R5G5B5:
        return 2;
    case osGpuFormat::DXT1:
        return 8;
    case osGpuFormat::DXT3:
    case osGpuFormat::DXT5:
        return 16;
    default:
        return 0;
    }
}

bool osGpuIsCompressed(osGpuFormat format)
{
    return format == osGpuFormat::DXT1 || format == osGpuFormat::DXT3 || format == osGpuFormat::DXT5;
}

bool osGpuIsDepthFormat(osGpuFormat format)
{
    return format == osGpuFormat::D32 || format == osGpuFormat::D24S8 || format == osGpuFormat::D16;
}

// Bytes in one row without padding, where a row of a DXT format is a row of blocks. Partial blocks
// count in full: DXT1 at width 5 needs (5 + 3) / 4 = 2 blocks, or 16 bytes.
int32_t osGpuRowPitch(osGpuFormat format, int32_t width)
{
    if (width <= 0)
        return 0;
    if (osGpuIsCompressed(format))
        return ((width + 3) / 4) * osGpuFormatBytes(format);
    return width * osGpuFormatBytes(format);
}

// Number of rows of the size osGpuRowPitch gives: a DXT level 10 high has 3 block rows, and one 2
// high still has 1.
int32_t osGpuRowCount(osGpuFormat format, int32_t height)
{
    if (height <= 0)
        return 0;
    return osGpuIsCompressed(format) ? (height + 3) / 4 : height;
}

namespace {

// Returns RGB with the alpha byte at 0, so callers add their own alpha.
uint32_t Expand565(uint16_t c)
{
    uint32_t r = (c >> 11) & 31;
    uint32_t g = (c >> 5) & 63;
    uint32_t b = c & 31;
    // Repeating the top bits in the low ones stretches the range fully: 31 becomes 248 | 7 = 255,
    // where a shift alone would stop at 248.
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return (r << 16) | (g << 8) | b;
}

// Blends blue, green and red separately and drops alpha. The weights must add up to div so that
// each result fits its byte: 255 and 0 with weights 2, 1 and div 3 give 170.
uint32_t Mix(uint32_t a, uint32_t b, int32_t wa, int32_t wb, int32_t div)
{
    uint32_t out = 0;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        int32_t ca = (a >> shift) & 255;
        int32_t cb = (b >> shift) & 255;
        out |= static_cast<uint32_t>((ca * wa + cb * wb) / div) << shift;
    }
    return out;
}

// The colour half of a block: four RGB values (the fourth may be
// transparent black in the three-colour mode of DXT1) and 2-bit indices.
void DecodeColorBlock(const uint8_t* block, bool allowThreeColor, uint32_t out[16])
{
    uint16_t c0 = static_cast<uint16_t>(block[0] | (block[1] << 8));
    uint16_t c1 = static_cast<uint16_t>(block[2] | (block[3] << 8));
    uint32_t palette[4];
    palette[0] = Expand565(c0) | 0xFF000000u;
    palette[1] = Expand565(c1) | 0xFF000000u;
    // The order of the two raw 16-bit colours is itself the mode switch, so it has to be tested
    // before expansion. DXT3 and DXT5 pass false and get four opaque colours in either order.
    if (c0 > c1 || !allowThreeColor) {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3) | 0xFF000000u;
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3) | 0xFF000000u;
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2) | 0xFF000000u;
        palette[3] = 0;
    }
    uint32_t bits = block[4] | (block[5] << 8) | (block[6] << 16) | (static_cast<uint32_t>(block[7]) << 24);
    // The first pixel sits in the lowest two bits, and the pixels run row by row from there.
    for (int32_t i = 0; i < 16; ++i)
        out[i] = palette[(bits >> (2 * i)) & 3];
}

// Rebases the exponent from 127 to 15 and cuts the mantissa to 10 bits without rounding: 1.0 gives
// 0x3C00. Magnitudes below 2^-14 become signed zero, and those too large for a half become
// infinity, as does NaN.
uint16_t FloatToHalf(float f)
{
    uint32_t x;
    std::memcpy(&x, &f, 4);
    uint32_t sign = (x >> 16) & 0x8000;
    int32_t exponent = static_cast<int32_t>((x >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = x & 0x7FFFFF;
    if (exponent <= 0)
        return static_cast<uint16_t>(sign);
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00);
    return static_cast<uint16_t>(sign | (exponent << 10) | (mantissa >> 13));
}

// The reverse of FloatToHalf: subnormal halves read as signed zero, while infinity and NaN keep
// their kind.
float HalfToFloat(uint16_t h)
{
    uint32_t sign = (h & 0x8000u) << 16;
    uint32_t exponent = (h >> 10) & 31;
    uint32_t mantissa = h & 0x3FF;
    uint32_t x;
    if (exponent == 0)
        x = sign;
    else if (exponent == 31)
        x = sign | 0x7F800000u | (mantissa << 13);
    else
        x = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    float f;
    std::memcpy(&f, &x, 4);
    return f;
}

uint8_t ToByte(float v)
{
    // Written as a negated test so that NaN also ends up as 0.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Reads one pixel of an uncompressed format as 0xAARRGGBB, with the low byte first in memory.
// Formats without alpha come out opaque, and formats not handled here give 0.
uint32_t ReadPixel(const uint8_t* p, osGpuFormat format)
{
    switch (format) {
    case osGpuFormat::A8R8G8B8:
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    case osGpuFormat::X8R8G8B8:
        return p[0] | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
    case osGpuFormat::R8G8B8:
        return p[0] | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
    case osGpuFormat::A8:
        return static_cast<uint32_t>(p[0]) << 24;
    case osGpuFormat::L8:
        return 0xFF000000u | (p[0] << 16) | (p[0] << 8) | p[0];
    case osGpuFormat::L16: {
        // Keeps just the high byte of the 16-bit luminance, which is the second byte in memory.
        uint32_t l = p[1];
        return 0xFF000000u | (l << 16) | (l << 8) | l;
    }
    case osGpuFormat::A4R4G4B4: {
        uint32_t v = p[0] | (p[1] << 8);
        uint32_t a = (v >> 12) & 15, r = (v >> 8) & 15, g = (v >> 4) & 15, b = v & 15;
        // Multiplying by 17 repeats the nibble, so 15 becomes 255 and 8 becomes 136.
        return ((a * 17) << 24) | ((r * 17) << 16) | ((g * 17) << 8) | (b * 17);
    }
    case osGpuFormat::R5G6B5:
        return Expand565(static_cast<uint16_t>(p[0] | (p[1] << 8))) | 0xFF000000u;
    case osGpuFormat::X1R5G5B5: {
        uint32_t v = p[0] | (p[1] << 8);
        uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 3) | (g >> 2);
        b = (b << 3) | (b >> 2);
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    case osGpuFormat::R32F: {
        float f;
        std::memcpy(&f, p, 4);
        // The float value lands in red, clamped to 0..1, and green and blue stay 0.
        return 0xFF000000u | (static_cast<uint32_t>(ToByte(f)) << 16);
    }
    case osGpuFormat::R16F: {
        float f = HalfToFloat(static_cast<uint16_t>(p[0] | (p[1] << 8)));
        return 0xFF000000u | (static_cast<uint32_t>(ToByte(f)) << 16);
    }
    default:
        return 0;
    }
}

} // namespace

// Decodes one block into 16 pixels, row by row. Any format other than DXT1 and DXT3 is handled as
// DXT5, so the caller must pass only block formats.
void osGpuDecodeDxtBlock(osGpuFormat format, const uint8_t* block, uint32_t out[16])
{
    if (format == osGpuFormat::DXT1) {
        DecodeColorBlock(block, true, out);
        return;
    }
    // The last 8 bytes hold the colours and the first 8 the alpha, which then replaces the opaque
    // alpha set by DecodeColorBlock.
    DecodeColorBlock(block + 8, false, out);
    if (format == osGpuFormat::DXT3) {
        for (int32_t i = 0; i < 16; ++i) {
            // Two pixels share a byte, the left one in the low nibble.
            uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 15;
            out[i] = (out[i] & 0x00FFFFFFu) | ((a * 17) << 24);
        }
        return;
    }
    // DXT5: two reference alphas and 3-bit indices.
    uint32_t a0 = block[0];
    uint32_t a1 = block[1];
    uint32_t alphas[8];
    alphas[0] = a0;
    alphas[1] = a1;
    // As with the colours, the order of the two values picks the mode. With a0 = 255 and a1 = 0
    // there are six steps between them, the first being (6 * 255 + 0) / 7 = 218. Otherwise there
    // are four steps, and the last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // Sixteen 3-bit indices take 48 bits, too many for a 32-bit word.
    uint64_t bits = 0;
    for (int32_t i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int32_t i = 0; i < 16; ++i) {
        uint32_t a = alphas[(bits >> (3 * i)) & 7];
        out[i] = (out[i] & 0x00FFFFFFu) | (a << 24);
    }
}

// Decodes rect into a tightly packed array. The source size is unknown here, so the caller must
// keep the right and bottom edges inside it. For block formats pitch is the distance between block
// rows.
bool osGpuDecodeRect(const void* bits, int32_t pitch, osGpuFormat format, const osGpuRect& rect,
                     std::vector<uint32_t>& out)
{
    int32_t width = rect.right - rect.left;
    int32_t height = rect.bottom - rect.top;
    if (!bits || width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0)
        return false;
    const auto* base = static_cast<const uint8_t*>(bits);
    out.assign(static_cast<size_t>(width) * height, 0);
    if (osGpuIsCompressed(format)) {
        int32_t blockBytes = osGpuFormatBytes(format);
        uint32_t decoded[16];
        // Remembers the last decoded block so that neighbouring pixels in a row share it. Starting
        // at -1 forces a decode for the first pixel.
        int32_t lastBlock = -1;
        int32_t lastRow = -1;
        for (int32_t y = 0; y < height; ++y) {
            int32_t sy = rect.top + y;
            for (int32_t x = 0; x < width; ++x) {
                int32_t sx = rect.left + x;
                if (sx / 4 != lastBlock || sy / 4 != lastRow) {
                    lastBlock = sx / 4;
                    lastRow = sy / 4;
                    osGpuDecodeDxtBlock(format, base + static_cast<size_t>(lastRow) * pitch + lastBlock * blockBytes,
                                        decoded);
                }
                // The position inside the block comes from the source coordinates, so a rectangle
                // may start in the middle of a block: with left = 2, the first two pixels use
                // columns 2 and 3 of block 0.
                out[static_cast<size_t>(y) * width + x] = decoded[(sy & 3) * 4 + (sx & 3)];
            }
        }
        return true;
    }
    int32_t bytes = osGpuFormatBytes(format);
    if (bytes == 0 || osGpuIsDepthFormat(format))
        return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = base + static_cast<size_t>(rect.top + y) * pitch;
        for (int32_t x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] = ReadPixel(row + static_cast<size_t>(rect.left + x) * bytes, format);
    }
    return true;
}

namespace {

// Weights of the source pixels that make one destination pixel along one
// axis: a tent as wide as the scale factor (at least one pixel).
struct Tap {
    int32_t first;
    std::vector<float> weights;
};

// Builds the source range and weights for each destination pixel. Shrinking widens the tent to
// cover all source pixels, while enlarging keeps a radius of 1, which is linear interpolation.
// Both sizes must be positive, which osGpuResample checks first.
std::vector<Tap> MakeTaps(int32_t srcSize, int32_t dstSize)
{
    std::vector<Tap> taps(dstSize);
    float scale = static_cast<float>(srcSize) / dstSize;
    float radius = std::max(1.0f, scale);
    for (int32_t d = 0; d < dstSize; ++d) {
        // Maps pixel centres rather than edges. From 4 to 2 pixels, the first centre is 0.5 * 2 -
        // 0.5 = 0.5, and with radius 2 source pixels 0, 1 and 2 weigh 0.75, 0.75 and 0.25.
        float centre = (d + 0.5f) * scale - 0.5f;
        // The + 1 here and the - 1 below leave out pixels exactly at the radius, whose weight
        // would be 0.
        int32_t lo = std::max(0, static_cast<int32_t>(std::floor(centre - radius)) + 1);
        int32_t hi = std::min(srcSize - 1, static_cast<int32_t>(std::ceil(centre + radius)) - 1);
        // If rounding leaves no pixel in range, the nearest one is used so that the weights are
        // never empty.
        if (hi < lo)
            lo = hi = std::clamp(static_cast<int32_t>(std::lround(centre)), 0, srcSize - 1);
        Tap& t = taps[d];
        t.first = lo;
        float sum = 0.0f;
        for (int32_t s = lo; s <= hi; ++s) {
            float w = std::max(0.0f, 1.0f - std::fabs(s - centre) / radius);
            t.weights.push_back(w);
            sum += w;
        }
        // Avoids dividing by zero below by giving the first pixel the full weight.
        if (sum <= 0.0f) {
            t.weights.assign(t.weights.size(), 0.0f);
            t.weights[0] = 1.0f;
            sum = 1.0f;
        }
        // Scaling the sum to 1 keeps brightness even and makes up for the part of the tent cut off
        // at the borders, which would otherwise darken.
        for (float& w : t.weights)
            w /= sum;
    }
    return taps;
}

} // namespace

// Resizes in two passes, one per axis. src must hold srcWidth * srcHeight pixels and must not be
// the same vector as dst, which is cleared before src is read.
void osGpuResample(const std::vector<uint32_t>& src, int32_t srcWidth, int32_t srcHeight, std::vector<uint32_t>& dst,
                   int32_t dstWidth, int32_t dstHeight)
{
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        dst = src;
        return;
    }
    dst.assign(static_cast<size_t>(std::max(0, dstWidth)) * std::max(0, dstHeight), 0);
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    std::vector<Tap> xs = MakeTaps(srcWidth, dstWidth);
    std::vector<Tap> ys = MakeTaps(srcHeight, dstHeight);
    // Horizontal pass into floats, then vertical.
    std::vector<float> mid(static_cast<size_t>(dstWidth) * srcHeight * 4);
    // Holds dstWidth by srcHeight pixels of four floats, blue first. Staying in floats means that
    // rounding happens just once, at the end of the vertical pass.
    for (int32_t y = 0; y < srcHeight; ++y) {
        for (int32_t x = 0; x < dstWidth; ++x) {
            float acc[4] = {};
            const Tap& t = xs[x];
            for (size_t k = 0; k < t.weights.size(); ++k) {
                uint32_t p = src[static_cast<size_t>(y) * srcWidth + t.first + k];
                for (int32_t c = 0; c < 4; ++c)
                    acc[c] += t.weights[k] * ((p >> (8 * c)) & 255);
            }
            for (int32_t c = 0; c < 4; ++c)
                mid[(static_cast<size_t>(y) * dstWidth + x) * 4 + c] = acc[c];
        }
    }
    for (int32_t y = 0; y < dstHeight; ++y) {
        const Tap& t = ys[y];
        for (int32_t x = 0; x < dstWidth; ++x) {
            float acc[4] = {};
            for (size_t k = 0; k < t.weights.size(); ++k)
                for (int32_t c = 0; c < 4; ++c)
                    acc[c] += t.weights[k] * mid[((t.first + k) * dstWidth + x) * 4 + c];
            uint32_t p = 0;
            // Adding 0.5 rounds to nearest, and the clamp keeps a slightly inexact sum from
            // spilling into the next channel.
            for (int32_t c = 0; c < 4; ++c)
                p |= static_cast<uint32_t>(std::clamp(static_cast<int32_t>(acc[c] + 0.5f), 0, 255)) << (8 * c);
            dst[static_cast<size_t>(y) * dstWidth + x] = p;
        }
    }
}

// Leaves out and pitch untouched when the format or size is refused or argb holds too few pixels.
// Otherwise rows are packed without padding, matching osGpuRowPitch.
bool osGpuEncodePixels(const std::vector<uint32_t>& argb, int32_t width, int32_t height, osGpuFormat format,
                       std::vector<uint8_t>& out, int32_t& pitch)
{
    int32_t bytes = osGpuFormatBytes(format);
    if (osGpuIsCompressed(format) || osGpuIsDepthFormat(format) || bytes == 0 || width <= 0 || height <= 0 ||
        argb.size() < static_cast<size_t>(width) * height)
        return false;
    pitch = width * bytes;
    out.assign(static_cast<size_t>(pitch) * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t p = argb[static_cast<size_t>(y) * width + x];
            uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            uint8_t* o = out.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes;
            switch (format) {
            case osGpuFormat::A8R8G8B8:
            case osGpuFormat::X8R8G8B8: {
                uint32_t v = format == osGpuFormat::X8R8G8B8 ? (p | 0xFF000000u) : p;
                std::memcpy(o, &v, 4);
                break;
            }
            case osGpuFormat::R8G8B8:
                o[0] = static_cast<uint8_t>(b);
                o[1] = static_cast<uint8_t>(g);
                o[2] = static_cast<uint8_t>(r);
                break;
            case osGpuFormat::A8:
                o[0] = static_cast<uint8_t>(a);
                break;
            case osGpuFormat::L8:
                // The weights add up to 256, so white stays at 255 after the shift, and pure red
                // gives 255 * 54 >> 8 = 53.
                o[0] = static_cast<uint8_t>((r * 54 + g * 183 + b * 19) >> 8);
                break;
            case osGpuFormat::L16: {
                uint32_t l = (r * 54 + g * 183 + b * 19) >> 8;
                // Multiplying by 257 puts the same value in both bytes, so 255 becomes 65535 and
                // ReadPixel gets the 8-bit value back from the high byte.
                uint16_t v = static_cast<uint16_t>(l * 257);
                std::memcpy(o, &v, 2);
                break;
            }
            case osGpuFormat::A4R4G4B4: {
                // The low four bits of each channel are dropped, not rounded: 0x8F is stored as 8
                // and reads back as 136.
                uint16_t v = static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
                std::memcpy(o, &v, 2);
                break;
            }
            case osGpuFormat::R5G6B5: {
                uint16_t v = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                std::memcpy(o, &v, 2);
                break;
            }
            case osGpuFormat::X1R5G5B5: {
                // The unused top bit is set because GL stores this format with a one-bit alpha,
                // which is then opaque.
                uint16_t v = static_cast<uint16_t>(0x8000u | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                std::memcpy(o, &v, 2);
                break;
            }
            case osGpuFormat::R32F: {
                // Only red is kept, scaled to 0..1, which is the value ReadPixel turns back into
                // the same byte.
                float f = r / 255.0f;
                std::memcpy(o, &f, 4);
                break;
            }
            case osGpuFormat::R16F: {
                uint16_t v = FloatToHalf(r / 255.0f);
                std::memcpy(o, &v, 2);
                break;
            }
            default:
                return false;
            }
        }
    }
    return true;
}
