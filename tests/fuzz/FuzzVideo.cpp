/*
 * Creates the shared video device on the first call and later discards its generated
 * fixed-function state when that grows too large.
 */
#include "tests/fuzz/FuzzVideo.h"

#include "engine/files/ResourceFactory.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/FixedFunctionState.h"
#include "engine/render/dcMeshData.h"
#include "tests/fuzz/FuzzKit.h"
#include "tests/fuzz/FuzzSupportFiles.h"

#include <cstdio>

namespace fuzzkit {

D3D9Video* Video()
{
    static D3D9Video* video = [] {
        ServeSupportFiles();
        dcShaderFactory().AddFolder(kShaderFolder);
        dcTextureFactory().AddFolder(kTextureFolder);
        auto* v = static_cast<D3D9Video*>(dcCreateVideo());
        v->Init(nullptr, {16, 16});
        // The null result is kept in the static too, so a failed creation is not tried again.
        if (!v->Gpu()) {
            std::fprintf(stderr, "fuzz: no headless video device\n");
            delete v;
            return static_cast<D3D9Video*>(nullptr);
        }
        dcMeshData::SetVideo(v);
        return v;
    }();
    return video;
}

void TrimFixedFunction(D3D9Video* video, int32_t keep)
{
    auto* state = static_cast<FixedFunctionDevice*>(video ? video->shaderState : nullptr);
    // Exactly keep programs are still allowed: with keep 64, 65 triggers the drop.
    if (!state || state->counts.programs <= keep)
        return;
    video->SetVertexProgram(nullptr);
    video->SetPixelProgram(nullptr);
    delete state;
    // With the pointer cleared, another call returns early instead of reading the deleted state.
    video->shaderState = nullptr;
}

} // namespace fuzzkit
