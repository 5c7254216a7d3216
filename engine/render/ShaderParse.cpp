/*
 * Turns attribute text into numbers and Direct3D 9 constants, independent of the locale. The
 * keyword parsers share two lookups over small tables: an exact one for compare, stencil, blend
 * and cull names, and a longest-prefix one for texture stages and light types, whose text may go
 * on after the keyword. Null text gives the parser's fallback, 0 or NoKeyword, and no state is
 * kept between calls.
 */
#include "engine/render/ShaderParse.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>

namespace ShaderParse {

namespace {

char Lower(char c)
{
    // Bytes outside A to Z pass unchanged, so non-ASCII characters must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct Keyword {
    const char* name;
    int32_t value;
};

int32_t Lookup(const char* text, const Keyword* table, size_t count)
{
    if (!text)
        return NoKeyword;
    // The whole name has to match, so "SrcAlphaSat" is not taken for "SrcAlpha" although that
    // entry comes earlier.
    for (size_t i = 0; i < count; ++i)
        if (EqualsNoCase(text, table[i].name))
            return table[i].value;
    return NoKeyword;
}

// The longest keyword the value begins with.
const Keyword* LongestPrefix(const char* text, const Keyword* table, size_t count)
{
    const Keyword* best = nullptr;
    size_t bestLength = 0;
    if (!text)
        return nullptr;
    for (size_t i = 0; i < count; ++i) {
        size_t length = std::strlen(table[i].name);
        // A later entry wins only if it is longer, so table order does not matter. "Modulate2x"
        // first matches "Modulate" (8 characters), then "Modulate2x" (10), and gives 5 rather than
        // 4.
        if (length > bestLength && StartsWithNoCase(text, table[i].name)) {
            best = &table[i];
            bestLength = length;
        }
    }
    return best;
}

} // namespace

bool EqualsNoCase(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    while (*a && *b) {
        if (Lower(*a) != Lower(*b))
            return false;
        ++a;
        ++b;
    }
    // The loop ends when either string runs out. They are equal only if both did, so "Add" differs
    // from "AddSmooth".
    return *a == *b;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    if (!text || !prefix)
        return false;
    while (*prefix) {
        if (!*text || Lower(*text) != Lower(*prefix))
            return false;
        ++text;
        ++prefix;
    }
    return true;
}

bool ContainsNoCase(const char* text, const char* needle)
{
    if (!text || !needle)
        return false;
    for (; *text; ++text)
        if (StartsWithNoCase(text, needle))
            return true;
    // An empty needle is found at the first character of non-empty text; this covers it for empty
    // text too.
    return *needle == 0;
}

int32_t ParseInt(const char* text)
{
    if (!text)
        return 0;
    while (IsBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    for (; IsDigit(*text); ++text) {
        value = value * 10 + (*text - '0');
        // Clamping at every step keeps the multiplication within int64 for any number of digits,
        // and 2^32 is still outside int32 with either sign. "-5000000000" becomes -4294967296 here
        // and ends as the int32 minimum.
        if (value > int64_t{1} << 32)
            value = int64_t{1} << 32; // saturates below
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

float ParseFloat(const char* text)
{
    if (!text)
        return 0.0f;
    while (IsBlank(*text))
        ++text;
    bool negative = false;
    // The sign is taken by hand because std::from_chars does not accept a leading '+'.
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Only the decimal form: digits, a fraction, an exponent.
    const char* start = text;
    const char* p = text;
    bool digits = false;
    while (IsDigit(*p)) {
        ++p;
        digits = true;
    }
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            ++p;
            digits = true;
        }
    }
    // At least one digit is needed on either side of the point: "5." and ".5" are numbers, "." and
    // "-" give 0.
    if (!digits)
        return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        // The exponent is taken only when a digit follows it. For "2em" p stays at the 'e' and the
        // result is 2.
        if (IsDigit(*q)) {
            while (IsDigit(*q))
                ++q;
            p = q;
        }
    }
    float value = 0.0f;
    std::from_chars_result r = std::from_chars(start, p, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: huge exponents become infinite,
        // tiny ones zero.
        bool tiny = false;
        // The sign of the exponent tells the two cases apart: "1e-60" gives zero, "1e60" infinity.
        for (const char* q = start; q < p; ++q)
            if ((*q == 'e' || *q == 'E') && q[1] == '-')
                tiny = true;
        value = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    }
    return negative ? -value : value;
}

int32_t ParseCompare(const char* text)
{
    // The values are those of D3DCMPFUNC, so they can go to the device without translation.
    static const Keyword table[] = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                                    {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
    return Lookup(text, table, sizeof(table) / sizeof(table[0]));
}

int32_t ParseStencilOp(const char* text)
{
    // The values are those of D3DSTENCILOP, where "Set" is the replace operation.
    static const Keyword table[] = {{"Keep", 1},    {"Zero", 2},   {"Set", 3},  {"IncrSat", 4},
                                    {"DecrSat", 5}, {"Invert", 6}, {"Incr", 7}, {"Decr", 8}};
    return Lookup(text, table, sizeof(table) / sizeof(table[0]));
}

int32_t ParseBlend(const char* text)
{
    // The values are those of D3DBLEND and must stay in step with it, not with the order of this
    // table.
    static const Keyword table[] = {
        {"Zero", 1},         {"One", 2},           {"SrcColor", 3},     {"InvSrcColor", 4},
        {"SrcAlpha", 5},     {"InvSrcAlpha", 6},   {"DestAlpha", 7},    {"InvDestAlpha", 8},
        {"DestColor", 9},    {"InvDestColor", 10}, {"SrcAlphaSat", 11}, {"BothSrcAlpha", 12},
        {"BothInvSrcAlpha", 13}, {"BlendFactor", 14}, {"InvBlendFactor", 15}};
    return Lookup(text, table, sizeof(table) / sizeof(table[0]));
}

int32_t ParseCulling(const char* text)
{
    static const Keyword table[] = {{"CCW", 3}, {"CW", 2}, {"None", 1}};
    int32_t v = Lookup(text, table, sizeof(table) / sizeof(table[0]));
    // Cull modes start at 1, which leaves 0 free to mean that no mode was recognised.
    return v == NoKeyword ? 0 : v;
}

int32_t ParseTextureOp(const char* text)
{
    static const Keyword table[] = {
        {"Disable", 1},     {"SelectArg1", 2},  {"SelectArg2", 3}, {"Modulate", 4},  {"Modulate2x", 5},
        {"Modulate4x", 6},  {"Add", 7},         {"AddSigned", 8},  {"AddSigned2x", 9}, {"Subtract", 10},
        {"AddSmooth", 11},  {"DotProduct3", 24}, {"Mad", 25},      {"Lerp", 26}};
    const Keyword* k = LongestPrefix(text, table, sizeof(table) / sizeof(table[0]));
    return k ? k->value : NoKeyword;
}

int32_t ParseTextureArg(const char* text)
{
    static const Keyword table[] = {{"Diffuse", 0},  {"Current", 1},  {"Texture", 2},
                                    {"TFactor", 3}, {"Specular", 4}, {"Temp", 5}};
    const Keyword* k = LongestPrefix(text, table, sizeof(table) / sizeof(table[0]));
    if (!k)
        return NoKeyword;
    int32_t value = k->value;
    // The two modifiers are independent and their bits do not overlap the base values 0 to 5.
    // "Texture.Alpha.Complement" gives 2 + 0x20 + 0x10 = 0x32.
    if (ContainsNoCase(text, ".Alpha"))
        value += 0x20;
    if (ContainsNoCase(text, ".Complement"))
        value += 0x10;
    return value;
}

int32_t ParseLightType(const char* text)
{
    static const Keyword table[] = {{"Directiona", 3}, {"Positional", 1}, {"Spot", 2}};
    const Keyword* k = LongestPrefix(text, table, sizeof(table) / sizeof(table[0]));
    return k ? k->value : NoKeyword;
}

int32_t ParseTexCoordSource(const char* text)
{
    // Added as the device word is built: bits, without overflow.
    uint32_t value = static_cast<uint32_t>(ParseInt(text));
    // At most one flag is added, the first that matches in this order. For "1.CamSpacePosition"
    // ParseInt stops at the point with 1, and the sum is 0x20001.
    if (ContainsNoCase(text, ".CamSpaceNormal"))
        value += 0x10000u;
    else if (ContainsNoCase(text, ".CamSpacePosition"))
        value += 0x20000u;
    else if (ContainsNoCase(text, ".CamSpaceReflection"))
        value += 0x30000u;
    else if (ContainsNoCase(text, ".SphereMap"))
        value += 0x40000u;
    return static_cast<int32_t>(value);
}

} // namespace ShaderParse
