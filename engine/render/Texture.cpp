#include "engine/render/Texture.h"

dcRect Texture::GetRect(const Texture* texture)
{
    if (!texture)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    const dcVector2 size = texture->ImageSize();
    return {0.0f, 0.0f, size.x, size.y};
}

TextureLock Texture::Lock(const dcIntRect*, int32_t)
{
    return {nullptr, 0};
}

void Texture::Unlock(int32_t) {}

bool Texture::Upload(const dcIntRect&, int32_t, const TextureLock&, TextureFormat)
{
    return false;
}

bool Texture::Save(const dcString&)
{
    return false;
}

Texture* Texture::GetFace(int32_t)
{
    return nullptr;
}

Texture* Texture::GetSlice(int32_t)
{
    return nullptr;
}
