/*
 * Turns a platform font face into a glyph atlas and measures text against the glyph rectangles.
 * Creation rasterises first: the glyphs are laid out in rows, drawn as coverage, turned into white
 * pixels with that coverage as alpha, and blurred; the image is then uploaded as a texture.
 * Measuring reads only the rectangles, so it works without a texture, and a code outside the glyph
 * set keeps a zero rectangle and adds no width.
 */
#include "engine/render/dcFont.h"

#include "engine/core/dcLogger.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "os/osFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

// The ranges leave out codes below 32 and from 127 up, which therefore belong to the "other" set.
bool dcGlyphSetHolds(int32_t mask, uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return (mask & dcGlyphsLower) != 0;
    if (c >= 'A' && c <= 'Z')
        return (mask & dcGlyphsUpper) != 0;
    if (c >= '0' && c <= '9')
        return (mask & dcGlyphsDigits) != 0;
    if ((c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126))
        return (mask & dcGlyphsPunctuation) != 0;
    return (mask & dcGlyphsOther) != 0;
}

namespace {

// The end of a range within the text; a count reaching past the text (even
// past int32) stops at its end.
int32_t RangeEnd(const dcString& text, int32_t first, int32_t count)
{
    return static_cast<int32_t>(std::min<int64_t>(text.Length(), int64_t{first} + count));
}

} // namespace

float dcFont::GetRangeWidth(const dcString& text, int32_t first, int32_t count) const
{
    const char* s = text.c_str();
    const int32_t end = RangeEnd(text, first, count);
    float w = 0.0f;
    // A negative start is clipped, but the end still counts from it: first -2 with count 5
    // measures characters 0 to 2.
    for (int32_t i = std::max(first, 0); i < end; ++i) {
        auto c = static_cast<uint8_t>(s[i]);
        // A caret that ends the range has no partner there and is measured as an ordinary glyph.
        if (c == '^' && i + 1 < end) {
            ++i;
            if (s[i] == '^')
                w += glyphs[c].right - glyphs[c].left;
            continue;
        }
        w += glyphs[c].right - glyphs[c].left;
    }
    return w;
}

float dcFont::GetTextWidth(const dcString& text) const
{
    return GetRangeWidth(text, 0, text.Length());
}

// Walks colour codes the same way as GetRangeWidth; the two must stay in step, or fitted text
// would not match its measured width.
int32_t dcFont::GetFitIndex(const dcString& text, float available, int32_t first, int32_t count) const
{
    const char* s = text.c_str();
    const int32_t end = RangeEnd(text, first, count);
    for (int32_t i = std::max(first, 0); i < end; ++i) {
        auto c = static_cast<uint8_t>(s[i]);
        if (c == '^' && i + 1 < end) {
            ++i;
            if (s[i] != '^')
                continue;
        }
        available -= glyphs[c].right - glyphs[c].left;
        // Using the room up exactly counts as not fitting: with 20 available and glyphs 10 wide,
        // the second one leaves 0 and index 1 is returned. For a caret pair the index is that of
        // the second caret.
        if (available <= 0.0f)
            return i;
    }
    // May lie past the end of the text when count does; only int32 overflow is capped.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{first} + count, INT32_MAX));
}

void dcBlurFontAlpha(dcFontImage& image, float blur)
{
    // Each pass spends up to 1 of the blur: 1.5 gives two passes, of weight 1 and then 0.5. A blur
    // of 0 gives none.
    const int32_t passes = static_cast<int32_t>(blur + 0.99f);
    float remaining = blur;
    const int32_t w = image.width, h = image.height;
    auto alpha = [&](int32_t x, int32_t y) { return static_cast<int32_t>(image.pixels[y * w + x] >> 24); };
    for (int32_t pass = 0; pass < passes; ++pass) {
        const float weight = std::min(remaining, 1.0f);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const int32_t a = alpha(x, y);
                // A neighbour outside the image counts as the pixel itself;
                // neighbours done in this pass count with their new values.
                const int32_t s = (y > 0 ? alpha(x, y - 1) : a) + (y + 1 < h ? alpha(x, y + 1) : a) +
                                  (x + 1 < w ? alpha(x + 1, y) : a) + (x > 0 ? alpha(x - 1, y) : a);
                const auto sum = static_cast<int32_t>(static_cast<float>(a) + weight * static_cast<float>(s));
                // Dividing by the total weight leaves flat areas as they are: at weight 1, alpha
                // 200 among equals gives 1000 / 5 = 200, while a lone 255 among zeros drops to 51.
                auto na = static_cast<int32_t>(static_cast<float>(sum) / (1.0f + 4.0f * weight));
                na = std::clamp(na, 0, 255);
                uint32_t& p = image.pixels[y * w + x];
                p = (p & 0x00FFFFFFu) | (static_cast<uint32_t>(na) << 24);
            }
        }
        remaining -= weight;
    }
}

bool dcRasteriseFont(dcFont& font, dcFontImage& image, int32_t mask, const dcString& face, int32_t size,
                     bool bold, float blur)
{
    // The atlas width grows with the point size; size 12, for example, gets 512.
    const int32_t W = size > 40 ? 2048 : size > 20 ? 1024 : size > 10 ? 512 : 256;
    const int32_t H0 = W;
    // The em height in pixels: points at the screen's 96 dots per inch, rounded.
    const int32_t pixelHeight = static_cast<int32_t>((static_cast<int64_t>(size) * osScreenDpi + 36) / 72);
    std::unique_ptr<osFontFace> f(osFontFace::Open(face.c_str(), pixelHeight, bold));
    if (!f)
        return false;

    // The layout first, so that only the rows it fills are cleared and drawn.
    float x = 0.0f, y = 0.0f;
    // The counter is wider than a byte because a uint8_t would wrap after 255 and never end the
    // loop.
    for (int32_t c = 32; c <= 255; ++c) {
        const auto code = static_cast<uint8_t>(c);
        if (!dcGlyphSetHolds(mask, code))
            continue;
        int32_t cx = 0, cy = 0;
        f->Measure(code, cx, cy);
        // A glyph that would not fit with 2 pixels to spare starts a new row; the 4 added after
        // each one keep neighbours apart.
        if (x + cx + 2 > W) {
            y = y + cy + 1;
            x = 0.0f;
        }
        font.glyphs[code] = {x, y, x + cx, y + cy};
        x += cx + 4;
    }
    font.size = size;

    const int32_t used = static_cast<int32_t>(y) + pixelHeight;
    // Halves the height while the half still exceeds the used rows: 512 with 100 rows used becomes
    // 128.
    int32_t H = H0;
    while (H / 2 > used)
        H /= 2;

    // Parts of glyphs below the atlas are cut off, as they always were.
    std::vector<uint8_t> coverage(static_cast<size_t>(W) * H, 0);
    for (int32_t c = 32; c <= 255; ++c) {
        const auto code = static_cast<uint8_t>(c);
        if (dcGlyphSetHolds(mask, code))
            f->Draw(code, coverage.data(), W, H, static_cast<int32_t>(font.glyphs[code].left),
                    static_cast<int32_t>(font.glyphs[code].top));
    }

    image.width = W;
    image.height = H;
    image.pixels.resize(static_cast<size_t>(W) * H);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (static_cast<uint32_t>(coverage[i]) << 24) | 0x00FFFFFFu;
    dcBlurFontAlpha(image, blur);
    return true;
}

dcFont::~dcFont()
{
    delete texture;
}

dcFont* dcCreateFontOn(Video* video, int32_t mask, const dcString& face, int32_t size, bool bold, float blur)
{
    // The caller gets a font even on failure, so a missing face shows up only in the log and as
    // zero widths.
    auto* font = new dcFont;
    dcFontImage image;
    if (!dcRasteriseFont(*font, image, mask, face, size, bold, blur)) {
        dcLogger::Error(dcGetLogger(), "dcFont: No face for %s", face.c_str());
        return font; // measures 0 and draws nothing
    }
    if (!video)
        return font;
    TextureDesc desc;
    desc.format = TextureFormat::A8R8G8B8;
    desc.width = desc.thirdSize = image.width;
    desc.height = desc.surfaceHeight = image.height;
    font->texture = video->CreateTexture(desc);
    if (font->texture) {
        const dcIntRect rect{0, 0, image.width, image.height};
        font->texture->Upload(rect, 0, TextureLock{image.pixels.data(), 4 * image.width}, TextureFormat::A8R8G8B8);
    }
    return font;
}

bool dcAddFontResource(const dcString& fileName)
{
    return osAddFontFile(fileName.c_str());
}

bool dcRemoveFontResource(const dcString& fileName)
{
    return osRemoveFontFile(fileName.c_str());
}
