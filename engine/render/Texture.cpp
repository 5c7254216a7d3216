/*
 * Supplies the base answers for texture operations, which do nothing or report failure until a
 * derived handle overrides them, and the test for whether two handles can stand in for each other
 * when drawing.
 */
#include "engine/render/Texture.h"

bool Texture::DrawAlike(Texture* a, Texture* b)
{
    if (a == b)
        return true;
    // A handle that resolves to another object is not compared further, even if both would lead to
    // one image.
    if (!a || !b || a->Resolve() != a || b->Resolve() != b || a->kind != b->kind)
        return false;
    const D3D9Resource* resource = a->GetResource();
    // Two handles without a resource are not alike, since nothing shows that they share an image.
    if (!resource || resource != b->GetResource())
        return false;
    const TextureSampler sa = TextureSampler::Of(*a);
    const TextureSampler sb = TextureSampler::Of(*b);
    return sa.addressU == sb.addressU && sa.addressV == sb.addressV && sa.addressW == sb.addressW &&
           sa.minFilter == sb.minFilter && sa.magFilter == sb.magFilter && sa.mipFilter == sb.mipFilter &&
           sa.mipLodBias == sb.mipLodBias && sa.maxAnisotropy == sb.maxAnisotropy;
}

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
