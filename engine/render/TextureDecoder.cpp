#include "engine/render/TextureDecoder.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/Texture.h"
#include "os/osGpuTypes.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The largest first level a texture file may give.
constexpr int32_t kMaxTextureEdge = 8192;

bool FormatOfCode(int32_t code, TextureFormat& format)
{
    switch (code) {
    case 0: format = TextureFormat::A8R8G8B8; return true;
    case 5: format = TextureFormat::R8G8B8; return true;
    case 8: format = TextureFormat::DXT1; return true;
    case 9: format = TextureFormat::DXT3; return true;
    case 10: format = TextureFormat::DXT5; return true;
    default: return false;
    }
}

bool IsPowerOfTwo(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

} // namespace

Texture* DCTDecoder::Decode(const dcString& fileName, Video* video)
{
    std::unique_ptr<dcFile> file(dcOpenFile(fileName));
    char magic[3] = {};
    if (file->size < 10 || file->Read(magic, 3) != 3 || std::memcmp(magic, "DC2", 3) != 0) {
        dcLogger::Print(dcGetLogger(), "%s is not a valid texture", fileName.c_str());
        return nullptr;
    }
    if (file->ReadInt() != 2) {
        dcLogger::Print(dcGetLogger(), "%s is not a valid texture", fileName.c_str());
        return nullptr;
    }
    if (file->ReadInt() != 1) {
        dcLogger::Error(dcGetLogger(), "Multiframe texture %s is not supported", fileName.c_str());
        return nullptr;
    }
    float bias = file->ReadFloat();
    file->Seek(4);
    int32_t imageWidth = file->ReadInt();
    int32_t imageHeight = file->ReadInt();
    file->Seek(4);
    int32_t code = static_cast<int8_t>(file->ReadChar());
    TextureFormat format;
    if (!FormatOfCode(code, format))
        return nullptr;
    osGpuFormat gpuFormat = D3D9Video::ToGpuFormat(format);

    // The header is checked before anything is made: the level count must
    // fit the first level's size, which must be sane, and the file must hold
    // the rest of the header.
    int32_t levels = file->ReadInt();
    int32_t width = file->ReadInt();
    int32_t height = file->ReadInt();
    int32_t fullChain = 1;
    for (int32_t s = width > height ? width : height; s > 1; s >>= 1)
        ++fullChain;
    if (file->Remaining() < 0 || file->Tell() != 44 || imageWidth < 0 || imageHeight < 0 || width <= 0 ||
        height <= 0 || width > kMaxTextureEdge || height > kMaxTextureEdge || levels <= 0 || levels > fullChain) {
        dcLogger::Print(dcGetLogger(), "%s is not a valid texture", fileName.c_str());
        return nullptr;
    }

    TextureDesc desc;
    desc.format = format;
    desc.kind = 0;
    desc.width = imageWidth;
    desc.height = imageHeight;
    desc.thirdSize = width;
    desc.surfaceHeight = height;
    desc.levels = levels;
    Texture* texture = video->CreateTexture(desc);
    if (!texture)
        return nullptr;
    texture->SetMipLodBias(bias);
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
        texture->SetAddressU(3);
        texture->SetAddressV(3);
        texture->SetMipFilter(false);
    }

    // One buffer for every level, sized by the first (the largest) and
    // left uninitialised: each level's bytes are read over it and go to
    // the texture in one upload, without a staging copy in between.
    std::unique_ptr<uint8_t[]> bytes;
    int32_t w = width;
    int32_t h = height;
    for (int32_t level = 0; level < levels; ++level) {
        // Each level must hold exactly the bytes its size needs, and the
        // file must hold them.
        int32_t pitch = osGpuRowPitch(gpuFormat, w);
        int32_t rows = osGpuRowCount(gpuFormat, h);
        int32_t expected = pitch * rows;
        int32_t n = file->Remaining() >= 4 ? file->ReadInt() : -1;
        if (n != expected || n > file->Remaining()) {
            dcLogger::Print(dcGetLogger(), "%s is not a valid texture", fileName.c_str());
            delete texture;
            return nullptr;
        }
        if (!bytes)
            bytes.reset(new uint8_t[n]);
        // A stream that fails inside the level (a damaged package member)
        // gives zeros for what it did not deliver, never stale bytes.
        int32_t got = file->Read(bytes.get(), n);
        if (got < n)
            std::memset(bytes.get() + (got > 0 ? got : 0), 0, n - (got > 0 ? got : 0));
        // A texture whose platform texture could not be made keeps no
        // image; its handle stays usable. The platform converts when the
        // device chose another format (DXT5 data into a DXT3 texture, say).
        dcIntRect rect = {0, 0, w, h};
        texture->Upload(rect, level, {bytes.get(), pitch}, format);
        if (level + 1 < levels) {
            int32_t nextWidth = file->Remaining() >= 8 ? file->ReadInt() : -1;
            int32_t nextHeight = file->Remaining() >= 4 ? file->ReadInt() : -1;
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            if (nextWidth != w || nextHeight != h) {
                dcLogger::Print(dcGetLogger(), "%s is not a valid texture", fileName.c_str());
                delete texture;
                return nullptr;
            }
        }
    }
    return texture;
}

Texture* CheckerDecoder::Decode(const dcString&, Video* video)
{
    TextureDesc desc;
    desc.format = TextureFormat::R8G8B8;
    desc.kind = 0;
    desc.width = desc.height = 64;
    desc.thirdSize = desc.surfaceHeight = 64;
    desc.levels = 1;
    Texture* texture = video->CreateTexture(desc);
    if (!texture)
        return nullptr;
    std::vector<uint8_t> pixels(64 * 64 * 3);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            std::memset(pixels.data() + (y * 64 + x) * 3, ((x + y) & 1) ? 255 : 0, 3);
    dcIntRect rect = {0, 0, 64, 64};
    texture->Upload(rect, 0, {pixels.data(), 64 * 3}, TextureFormat::R8G8B8);
    return texture;
}
