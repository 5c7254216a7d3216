// Bitmap fonts: one texture with a white image of every glyph (coverage in
// alpha) and 256 glyph rectangles indexed by character code. The sprite and
// text batcher draws with them; layout measures with them.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>
#include <vector>

class Texture;

struct dcGlyphRect {
    float left, top, right, bottom;
};

class dcFont {
public:
    dcFont() = default;
    virtual ~dcFont();
    dcFont(const dcFont&) = delete;
    dcFont& operator=(const dcFont&) = delete;

    // Pixel width of the whole text; a caret and the character after it are
    // a colour code and measure nothing, except that two carets measure one.
    float GetTextWidth(const dcString& text) const;
    float GetRangeWidth(const dcString& text, int32_t first, int32_t count) const;
    // Index of the character after whose width nothing of `available` is
    // left, or first + count when the range fits.
    int32_t GetFitIndex(const dcString& text, float available, int32_t first, int32_t count) const;

    const dcGlyphRect& Glyph(uint8_t code) const { return glyphs[code]; }
    Texture* GetTexture() const { return texture; }
    int32_t GetSize() const { return size; }

    dcGlyphRect glyphs[256] = {};
    Texture* texture = nullptr; // owned
    int32_t size = 0;
};

// The glyph-set bits of dcCreateFont's mask.
enum dcGlyphSet : int32_t {
    dcGlyphsLower = 1,
    dcGlyphsUpper = 2,
    dcGlyphsDigits = 4,
    dcGlyphsPunctuation = 8,
    dcGlyphsOther = 16,
    dcGlyphsAll = 31,
};

// True when the glyph set of `mask` holds the code.
bool dcGlyphSetHolds(int32_t mask, uint8_t code);

// A font's rasterised glyph image before it becomes a texture: 32-bit
// pixels, A8R8G8B8 as the device takes them, rows top-down.
struct dcFontImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Rasterises the glyph set of a face into `image` and the font's rectangles.
// False when no face could be had.
bool dcRasteriseFont(dcFont& font, dcFontImage& image, int32_t mask, const dcString& face, int32_t size,
                     bool bold, float blur);

// Blurs the alpha channel in place: passes of a four-neighbour average.
void dcBlurFontAlpha(dcFontImage& image, float blur);

class Video;

// Makes a font from any face the platform knows (owned by the caller); the
// font's texture is made on the engine's video device.
dcFont* dcCreateFont(int32_t mask, const dcString& face, int32_t size, bool bold, float blur);
// The same on a given device (no texture without one).
dcFont* dcCreateFontOn(Video* video, int32_t mask, const dcString& face, int32_t size, bool bold, float blur);

// Makes the faces of a font file available to dcCreateFont, or withdraws them.
bool dcAddFontResource(const dcString& fileName);
bool dcRemoveFontResource(const dcString& fileName);
