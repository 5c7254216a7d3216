// The GL entry points for the os/osGpu* sources only: core 4.5 prototypes
// (resolved through libGL's dispatch, which serves EGL and SDL contexts
// alike) and the S3TC format names that the core header lacks.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif

#include "os/osGpuTypes.h"

// How a format is stored in GL: internal format, the external format and
// type its memory layout uploads with, and the swizzle that makes GL answer
// as the original hardware did (A8 reads as alpha, luminance as grey, ...).
struct osGpuGlFormat {
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    int32_t swizzle[4];
};

// Null for formats GL cannot hold as a texture.
const osGpuGlFormat* osGpuGlFormatOf(osGpuFormat format);
