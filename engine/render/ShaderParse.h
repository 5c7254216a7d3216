// Reading the values that shader files (.DCS) and fixed-function
// descriptions (.DCLS) carry in their attributes: decimal numbers as the
// files write them and the keywords of comparisons, stencil operations,
// blend factors and texture-stage operations and arguments. Used by the
// two XML readers.
#pragma once

#include <cstdint>

namespace ShaderParse {

// What a keyword that matches nothing gives; stored and sent as it is.
constexpr int32_t NoKeyword = 0x7FFFFFFF;

// Letter case ignored (ASCII).
bool EqualsNoCase(const char* a, const char* b);
// Whether `text` begins with `prefix`, letter case ignored.
bool StartsWithNoCase(const char* text, const char* prefix);
// Whether `needle` occurs anywhere in `text`, letter case ignored.
bool ContainsNoCase(const char* text, const char* needle);

// Leading blanks, an optional sign and digits, stopping at the first other
// character; no digits gives 0. Values beyond int32 saturate.
int32_t ParseInt(const char* text);
// Likewise with an optional fraction and exponent.
float ParseFloat(const char* text);

// The whole value is compared (letter case ignored).
int32_t ParseCompare(const char* text);
int32_t ParseStencilOp(const char* text);
int32_t ParseBlend(const char* text);
// "CCW" 3, "CW" 2, "None" 1; 0 for anything else (the field keeps its value).
int32_t ParseCulling(const char* text);

// Fixed-function keywords: the value selects the longest keyword it begins
// with.
int32_t ParseTextureOp(const char* text);
// The base argument plus 0x20 for ".Alpha" and 0x10 for ".Complement"
// found anywhere in the value.
int32_t ParseTextureArg(const char* text);
// "Directiona" 3, "Positional" 1, "Spot" 2 (the value begins with it).
int32_t ParseLightType(const char* text);
// The index plus the generation flag of a ".CamSpace..." or ".SphereMap"
// suffix found anywhere in the value.
int32_t ParseTexCoordSource(const char* text);

} // namespace ShaderParse
