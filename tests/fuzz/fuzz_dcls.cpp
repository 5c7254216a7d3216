// Fixed-function descriptions (.DCLS): the input as a description loaded
// both as the vertex and as the pixel program of a fragment, then applied
// with the shader variables a material gives (transforms, material colours,
// a light and a texture), which sets the device's fixed-function state and
// binds the programs generated for it.
#include "engine/core/dcMatrix.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/ShaderVarRegistry.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureDecoder.h"
#include "tests/fuzz/FuzzKit.h"
#include "tests/fuzz/FuzzVideo.h"

#include <cstddef>
#include <cstdint>

namespace {

// The variables a lit, textured material offers, made once.
ShaderVarBlock* Material(D3D9Video* video)
{
    static ShaderVarBlock* block = [video] {
        auto* b = new ShaderVarBlock;
        static dcMatrix identity = dcMatrixIdentity;
        static float colour[4] = {0.5f, 0.25f, 1.0f, 1.0f};
        static float direction[4] = {0.0f, -1.0f, 0.0f, 0.0f};
        for (const char* name : {"World", "View", "Proj"}) {
            const dcString n = dcString::FromChars(name);
            b->AddVar(n, 3, 0);
            b->SetMatrix(ShaderVarRegistry::GetId(n), &identity);
        }
        for (const char* name : {"MatEmissive", "MatAmbient", "MatDiffuse", "MatSpecular", "MatShininess",
                                 "LightAmbient", "LightDiffuse", "LightSpecular"}) {
            const dcString n = dcString::FromChars(name);
            b->AddVar(n, 5, 0);
            b->SetVar(ShaderVarRegistry::GetId(n), colour, sizeof(colour));
        }
        const dcString d = dcString::FromChars("LightDirection");
        b->AddVar(d, 5, 0);
        b->SetVar(ShaderVarRegistry::GetId(d), direction, sizeof(direction));
        const dcString t = dcString::FromChars("Tex0");
        b->AddVar(t, 4, 0);
        DCTDecoder decoder;
        b->SetTexture(ShaderVarRegistry::GetId(t), decoder.Decode(dcString::FromChars("Textures\\Box.DCT"), video));
        return b;
    }();
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    D3D9Video* video = fuzzkit::Video();
    if (!video)
        return 0;
    ShaderVarBlock* material = Material(video);
    fuzzkit::SetFile("Shaders\\Fuzz.DCLS", data, size);
    const dcString name = dcString::FromChars("SHADERS\\FUZZ.DCLS");
    VertexProgram* vertex = LoadVertexProgram(video, name);
    PixelProgram* pixel = LoadPixelProgram(video, name);
    ShaderVarCache vertexCache;
    ShaderVarCache pixelCache;
    if (vertex)
        vertex->Apply(material, vertexCache);
    if (pixel) {
        pixel->PreLoad(material, pixelCache);
        pixel->Apply(material, pixelCache);
    }
    ReleaseVertexProgram(vertex);
    ReleasePixelProgram(pixel);
    fuzzkit::TrimFixedFunction(video, 256);
    return 0;
}
