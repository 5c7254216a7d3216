/*
 * Reads the shadow file into the program-wide shadow projection and, given a device, into a
 * texture this object owns. The projection only borrows the texture, so the destructor takes it
 * back.
 */
#include "game/world/dcShadowMap.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFile.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "game/world/dcWorldConstants.h"

#include <cstring>

namespace {

const char* const kFileName = "Misc\\Shadow.dcShadow";

} // namespace

dcShadowMap::dcShadowMap() = default;

dcShadowMap::~dcShadowMap()
{
    // Cleared only when it is this object's texture, so a map set by another owner stays in place.
    dcShadowProjection& shadow = dcGetShadowProjection();
    if (shadow.map == m_texture.get())
        shadow.map = nullptr;
}

bool dcShadowMap::Load(Video* video)
{
    const dcString name = dcString::FromChars(kFileName);
    if (!dcFileExists(name))
        return false;
    std::unique_ptr<dcFile> file(dcOpenFile(name));
    const int32_t size = file->Remaining();
    // Checked before anything is written, so a short file leaves the projection untouched. The
    // full size is 132 + 2048 * 2048 * 4 = 16777348 bytes.
    if (size < kFileBytes) {
        dcLogger::Warning(dcGetLogger(), "Shadow map \"%s\" is %d bytes, %d expected; not used", kFileName,
                          size, kFileBytes);
        return false;
    }
    dcShadowProjection& shadow = dcGetShadowProjection();
    // The reads follow the file's order: 64 + 64 + 4 bytes make up the 132 of kHeaderBytes.
    file->Read(shadow.view.m, 64);
    file->Read(shadow.projection.m, 64);
    shadow.range = file->ReadFloat();
    if (!video)
        return true;

    TextureDesc desc;
    desc.format = TextureFormat::R32F;
    desc.width = desc.thirdSize = kEdge;
    desc.height = desc.surfaceHeight = kEdge;
    desc.levels = 1;
    m_texture.reset(video->CreateTexture(desc));
    if (!m_texture)
        return true;
    const TextureLock lock = m_texture->Lock(nullptr, 0);
    if (lock.bits) {
        constexpr int32_t kRow = kEdge * 4;
        auto* bits = static_cast<uint8_t*>(lock.bits);
        // A row holds 8192 bytes. When the device's rows are spaced differently, each is read to
        // its own start, as the file has no padding.
        if (lock.pitch == kRow) {
            file->Read(bits, kTexelBytes);
        } else {
            for (int32_t y = 0; y < kEdge; ++y)
                file->Read(bits + static_cast<size_t>(y) * static_cast<size_t>(lock.pitch), kRow);
        }
        m_texture->Unlock(0);
    }
    shadow.map = m_texture.get();
    return true;
}
