// Rasterising font faces for the engine's bitmap fonts: FreeType with
// fontconfig in place of the platform's font system. Faces come from files
// registered here first, then from the fonts installed on the machine
// ("Arial" resolves to a metric-compatible face). Characters are code page
// 1252 bytes.
#pragma once

#include <cstdint>
#include <string>

// Makes the faces of a font file available by their family name.
bool osAddFontFile(const std::string& path);
bool osRemoveFontFile(const std::string& path);

// The Unicode code point of a code page 1252 byte (0 where the code page
// has no character).
uint32_t osCp1252ToUnicode(uint8_t code);

// Pixels per logical inch of the screen the game assumes.
constexpr int32_t osScreenDpi = 96;

class osFontFace {
public:
    // The face closest to the family name, with an em height of
    // `pixelHeight` pixels; null only when no face at all can be had.
    static osFontFace* Open(const std::string& family, int32_t pixelHeight, bool bold);
    ~osFontFace();
    osFontFace(const osFontFace&) = delete;
    osFontFace& operator=(const osFontFace&) = delete;

    // Extent of one character: its hinted advance, and the cell height
    // (ascent plus descent) shared by every character of the face.
    void Measure(uint8_t code, int32_t& cx, int32_t& cy);
    // Draws the character's coverage (0-255) into an 8-bit image, its cell's
    // top-left corner at (x, y), keeping the larger value where glyphs
    // overlap; pixels outside the image are skipped.
    void Draw(uint8_t code, uint8_t* image, int32_t width, int32_t height, int32_t x, int32_t y);

    int32_t CellHeight() const { return m_ascent + m_descent; }
    const std::string& FilePath() const { return m_path; }

private:
    osFontFace() = default;

    void* m_face = nullptr;
    std::string m_path;
    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    bool m_fakeBold = false;
};
