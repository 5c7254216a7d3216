/*
 * Paints a picture from a colour function, then lays each line of text over it and returns the
 * result as the bytes of a DCT file. For each line, LetteredPicture opens a face, Coverage turns
 * the text into one byte per pixel, and Mix uses those bytes twice, for the shadow and then the
 * letters.
 */
#include "tools/dcmkdata/DemoLettering.h"

#include "os/osFont.h"
#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/DctWriter.h"

#include <cstdio>
#include <memory>

namespace demokit {

namespace {

// Each colour channel of `over` laid on `under` by coverage 0..255.
uint32_t Mix(uint32_t under, uint32_t over, uint32_t coverage)
{
    // The alpha of `under` is kept, so lettering on a transparent pixel stays transparent.
    uint32_t out = under & 0xFF000000u;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        const uint32_t u = (under >> shift) & 255u;
        const uint32_t o = (over >> shift) & 255u;
        // Adding 127 rounds to nearest: 0 under 255 at coverage 128 gives 128.
        out |= ((u * (255u - coverage) + o * coverage + 127u) / 255u) << shift;
    }
    return out;
}

// The line's coverage, drawn character by character from its left edge.
std::vector<uint8_t> Coverage(osFontFace& face, const Lettering& line, int32_t width, int32_t height)
{
    int32_t lineWidth = 0;
    // The whole width is needed before the first character can be placed.
    for (char c : line.text) {
        int32_t cx = 0, cy = 0;
        face.Measure(static_cast<uint8_t>(c), cx, cy);
        lineWidth += cx;
    }
    int32_t x = line.centred ? (width - lineWidth) / 2 : line.x;
    std::vector<uint8_t> image(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (char c : line.text) {
        int32_t cx = 0, cy = 0;
        face.Measure(static_cast<uint8_t>(c), cx, cy);
        face.Draw(static_cast<uint8_t>(c), image.data(), width, height, x, line.y);
        x += cx;
    }
    return image;
}

} // namespace

std::string LetteredPicture(int32_t width, int32_t height, const std::function<uint32_t(int32_t x, int32_t y)>& paint,
                            const std::vector<Lettering>& lines)
{
    fixtures::DctImage image = PaintedImage(width, height, paint);
    for (const Lettering& line : lines) {
        std::unique_ptr<osFontFace> face(osFontFace::Open("Arial", line.height, line.bold));
        if (!face) {
            std::fprintf(stderr, "dcmkdata: no font face for the lettering \"%s\"\n", line.text.c_str());
            continue;
        }
        const std::vector<uint8_t> cover = Coverage(*face, line, width, height);
        // The shadow two pixels down and right, then the letters.
        constexpr int32_t kShadow = 2;
        // Starting at kShadow keeps the shifted index inside `cover`. Full coverage darkens by 191
        // of 255, so the backdrop still shows through.
        for (int32_t y = height - 1; y >= kShadow; --y)
            for (int32_t x = width - 1; x >= kShadow; --x) {
                const uint8_t c = cover[static_cast<size_t>((y - kShadow) * width + (x - kShadow))];
                uint32_t& px = image.pixels[static_cast<size_t>(y * width + x)];
                px = Mix(px, 0u, c * 3u / 4u);
            }
        // The letters go on after the whole shadow, which would otherwise darken them.
        for (size_t i = 0; i < cover.size(); ++i)
            image.pixels[i] = Mix(image.pixels[i], line.rgb, cover[i]);
    }
    return fixtures::MakeDctFile(0, {image}).Bytes();
}

} // namespace demokit
