#include "os/osFont.h"

#include "os/osFiles.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace {

struct RegisteredFace {
    std::string path;    // resolved path on disk
    std::string family;  // upper-cased family name
    bool bold;
};

std::mutex g_mutex;
std::vector<RegisteredFace> g_registered;

FT_Library Library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            l = nullptr;
        return l;
    }();
    return lib;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The installed font file fontconfig picks for a family and weight.
std::string MatchInstalled(const std::string& family, bool bold)
{
    static std::once_flag once;
    std::call_once(once, [] { FcInit(); });
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Faces the game names that no free face matches the metrics of get the
    // closest look among the fonts we install, ahead of fontconfig's own
    // default; the named face still wins where it is installed.
    static const struct {
        const char* family;
        const char* lookAlike;
    } kLookAlikes[] = {{"IMPACT", "Liberation Sans Narrow"}};
    for (const auto& l : kLookAlikes)
        if (Upper(family) == l.family)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(l.lookAlike));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

// Code page 1252's characters at 0x80-0x9F; the rest of the upper half is Latin-1.
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

uint32_t osCp1252ToUnicode(uint8_t code)
{
    if (code >= 0x80 && code < 0xA0)
        return kCp1252High[code - 0x80];
    return code;
}

bool osAddFontFile(const std::string& path)
{
    FT_Library lib = Library();
    if (!lib)
        return false;
    std::string resolved = osResolvePath(path);
    if (!osFileExists(path))
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, resolved.c_str(), 0, &face) != 0)
        return false;
    int32_t count = static_cast<int32_t>(face->num_faces);
    FT_Done_Face(face);
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int32_t i = 0; i < count; ++i) {
        if (FT_New_Face(lib, resolved.c_str(), i, &face) != 0)
            continue;
        if (face->family_name)
            g_registered.push_back({resolved, Upper(face->family_name), (face->style_flags & FT_STYLE_FLAG_BOLD) != 0});
        FT_Done_Face(face);
    }
    return true;
}

bool osRemoveFontFile(const std::string& path)
{
    std::string resolved = osResolvePath(path);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto end = std::remove_if(g_registered.begin(), g_registered.end(),
                              [&](const RegisteredFace& f) { return f.path == resolved; });
    bool removed = end != g_registered.end();
    g_registered.erase(end, g_registered.end());
    return removed;
}

osFontFace* osFontFace::Open(const std::string& family, int32_t pixelHeight, bool bold)
{
    FT_Library lib = Library();
    if (!lib || pixelHeight <= 0)
        return nullptr;

    std::string path;
    bool pathIsBold = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const std::string key = Upper(family);
        for (const RegisteredFace& f : g_registered) {
            if (f.family != key)
                continue;
            // Prefer the face of the asked weight; any face of the family will do.
            if (path.empty() || f.bold == bold) {
                path = f.path;
                pathIsBold = f.bold;
            }
        }
    }
    if (path.empty())
        path = MatchInstalled(family, bold);
    if (path.empty())
        return nullptr;

    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0)
        return nullptr;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    auto* f = new osFontFace;
    f->m_face = face;
    f->m_path = path;
    if (!pathIsBold)
        pathIsBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    f->m_fakeBold = bold && !pathIsBold;
    // The cell: the face's hinted ascent and descent in whole pixels.
    f->m_ascent = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
    f->m_descent = static_cast<int32_t>((-face->size->metrics.descender + 63) >> 6);
    return f;
}

osFontFace::~osFontFace()
{
    if (m_face)
        FT_Done_Face(static_cast<FT_Face>(m_face));
}

void osFontFace::Measure(uint8_t code, int32_t& cx, int32_t& cy)
{
    cy = CellHeight();
    cx = 0;
    FT_Face face = static_cast<FT_Face>(m_face);
    uint32_t cp = osCp1252ToUnicode(code);
    if (!cp || FT_Load_Char(face, cp, FT_LOAD_DEFAULT) != 0)
        return;
    if (m_fakeBold)
        FT_GlyphSlot_Embolden(face->glyph);
    cx = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
}

void osFontFace::Draw(uint8_t code, uint8_t* image, int32_t width, int32_t height, int32_t x, int32_t y)
{
    FT_Face face = static_cast<FT_Face>(m_face);
    uint32_t cp = osCp1252ToUnicode(code);
    if (!cp || FT_Load_Char(face, cp, FT_LOAD_DEFAULT) != 0)
        return;
    FT_GlyphSlot slot = face->glyph;
    if (m_fakeBold)
        FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return;
    const FT_Bitmap& bm = slot->bitmap;
    const int32_t left = x + slot->bitmap_left;
    const int32_t top = y + m_ascent - slot->bitmap_top;
    for (int32_t row = 0; row < static_cast<int32_t>(bm.rows); ++row) {
        const int32_t py = top + row;
        if (py < 0 || py >= height)
            continue;
        const uint8_t* src = bm.buffer + row * bm.pitch;
        for (int32_t col = 0; col < static_cast<int32_t>(bm.width); ++col) {
            const int32_t px = left + col;
            if (px < 0 || px >= width)
                continue;
            uint8_t& dst = image[py * width + px];
            dst = std::max(dst, src[col]);
        }
    }
}
