#include "engine/render/dcFont.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

dcString S(const std::string& s) { return dcString::FromBytes(s.data(), static_cast<int32_t>(s.size())); }

// A font with made-up glyph widths, for measuring without rasterising.
struct MeasureFont : dcFont {
    MeasureFont()
    {
        for (int c = 32; c < 256; ++c)
            glyphs[c] = {0.0f, 0.0f, static_cast<float>(c % 7 + 3), 10.0f};
    }
    float W(char c) const { return glyphs[static_cast<uint8_t>(c)].right; }
};

TEST(Font, MeasuringSkipsColourCodes)
{
    MeasureFont f;
    EXPECT_FLOAT_EQ(f.GetTextWidth(S("^1Hello^7")), f.GetTextWidth(S("Hello")));
    EXPECT_FLOAT_EQ(f.GetTextWidth(S("a^^b")), f.W('a') + f.W('^') + f.W('b'));
    EXPECT_FLOAT_EQ(f.GetTextWidth(S("ab^")), f.W('a') + f.W('b') + f.W('^'));
    EXPECT_FLOAT_EQ(f.GetTextWidth(S("^xy")), f.W('y')); // any caret pair is a code
    // A range ending at a caret measures that caret.
    EXPECT_FLOAT_EQ(f.GetRangeWidth(S("ab^1c"), 1, 2), f.W('b') + f.W('^'));
    EXPECT_FLOAT_EQ(f.GetRangeWidth(S("abc"), 1, 100), f.W('b') + f.W('c'));
    // "The rest of the text" as the largest count stops at the text's end.
    EXPECT_FLOAT_EQ(f.GetRangeWidth(S("abc"), 1, INT32_MAX), f.W('b') + f.W('c'));
    EXPECT_EQ(f.GetFitIndex(S("abc"), 0.5f, 2, INT32_MAX), 2);
    EXPECT_EQ(f.GetFitIndex(S("abc"), 1000.0f, 2, INT32_MAX), INT32_MAX);
}

TEST(Font, FitIndex)
{
    MeasureFont f;
    const dcString t = S("abcdef");
    EXPECT_EQ(f.GetFitIndex(t, 1.0f, 0, 6), 0);
    EXPECT_EQ(f.GetFitIndex(t, f.W('a') + 0.5f, 0, 6), 1);
    EXPECT_EQ(f.GetFitIndex(t, f.W('a') + f.W('b'), 0, 6), 1); // nothing left after b
    EXPECT_EQ(f.GetFitIndex(t, 1000.0f, 2, 3), 5);
    const dcString codes = S("^1a^^b");
    EXPECT_EQ(f.GetFitIndex(codes, f.W('a') + 0.5f, 0, 6), 4); // the second caret
}

TEST(Font, GlyphSets)
{
    int counts[5] = {};
    for (int c = 0; c < 256; ++c) {
        int holders = 0;
        for (int bit = 0; bit < 5; ++bit) {
            if (dcGlyphSetHolds(1 << bit, static_cast<uint8_t>(c))) {
                ++counts[bit];
                ++holders;
            }
        }
        EXPECT_EQ(holders, 1) << c;
    }
    EXPECT_EQ(counts[0], 26);
    EXPECT_EQ(counts[1], 26);
    EXPECT_EQ(counts[2], 10);
    EXPECT_EQ(counts[3], 33);
    EXPECT_EQ(counts[4], 161);
}

TEST(Font, RasterisesArialAtFourteen)
{
    dcFont font;
    dcFontImage image;
    ASSERT_TRUE(dcRasteriseFont(font, image, dcGlyphsAll, S("Arial"), 14, true, 0.0f));
    // Size 14 at 96 dpi is a 19-pixel em; the cell is the face's ascent plus
    // descent, each rounded up to whole pixels: 18 + 5 for the Arial-metric face.
    const dcGlyphRect& a = font.Glyph('A');
    EXPECT_EQ(a.bottom - a.top, 23.0f);
    EXPECT_EQ(image.width, 512);
    EXPECT_LT(image.height, 512); // the unused rows are cut away
    EXPECT_EQ(image.height % 2, 0);
    EXPECT_GT(a.right - a.left, 8.0f);
    EXPECT_EQ(font.Glyph(10).right, 0.0f); // codes below 32 never get a glyph
    EXPECT_GT(font.Glyph(0xE9).right - font.Glyph(0xE9).left, 0.0f);

    // The glyph's box holds coverage, white with alpha.
    int covered = 0;
    for (int y = static_cast<int>(a.top); y < static_cast<int>(a.bottom); ++y) {
        for (int x = static_cast<int>(a.left); x < static_cast<int>(a.right); ++x) {
            uint32_t p = image.pixels[y * image.width + x];
            EXPECT_EQ(p & 0x00FFFFFFu, 0x00FFFFFFu);
            covered += (p >> 24) > 128;
        }
    }
    EXPECT_GT(covered, 20);
}

TEST(Font, TextureWidthBySizeAndNoBlankWithoutPunctuation)
{
    struct Case {
        int32_t size;
        int32_t width;
    };
    for (const Case& c : {Case{10, 256}, Case{14, 512}, Case{21, 1024}, Case{41, 2048}}) {
        SCOPED_TRACE(c.size);
        dcFont font;
        dcFontImage image;
        ASSERT_TRUE(dcRasteriseFont(font, image, dcGlyphsDigits, S("Arial"), c.size, false, 0.0f));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(font.GetTextWidth(S(" ")), 0.0f);
        EXPECT_GT(font.GetTextWidth(S("0")), 0.0f);
    }
}

TEST(Font, BlurPasses)
{
    // One opaque pixel in a 3x3 image; one pass at weight 1 averages it with
    // its four neighbours, in place, row by row.
    dcFontImage image;
    image.width = image.height = 3;
    image.pixels.assign(9, 0x00FFFFFFu);
    image.pixels[4] = 0xFFFFFFFFu;
    dcBlurFontAlpha(image, 1.0f);
    auto a = [&](int i) { return static_cast<int>(image.pixels[i] >> 24); };
    EXPECT_EQ(a(0), 0);
    EXPECT_EQ(a(1), 51);  // (0 + 255) / 5
    EXPECT_EQ(a(3), 51);  // (0 + 255) / 5
    EXPECT_EQ(a(4), (255 + 51 + 51) / 5); // up and left already blurred

    dcFontImage none = image;
    dcBlurFontAlpha(none, 0.005f); // below 0.01: no pass
    EXPECT_EQ(none.pixels, image.pixels);
}

} // namespace
