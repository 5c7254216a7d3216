// Textures (.DCT): the input as a texture file, decoded onto the headless
// device; the texture made is dropped again.
#include "engine/render/D3D9Video.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureDecoder.h"
#include "tests/fuzz/FuzzKit.h"
#include "tests/fuzz/FuzzVideo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    D3D9Video* video = fuzzkit::Video();
    if (!video)
        return 0;
    const char* name = "Textures\\Fuzz.DCT";
    fuzzkit::SetFile(name, data, size);
    DCTDecoder decoder;
    Texture* texture = decoder.Decode(dcString::FromChars(name), video);
    if (texture) {
        texture->ImageSize();
        texture->SurfaceSize();
        delete texture;
    }
    return 0;
}
