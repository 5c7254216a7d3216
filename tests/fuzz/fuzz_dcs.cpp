// Shader files (.DCS): the input as a shader file next to two valid
// fixed-function descriptions it may name, loaded as a shader handle on the
// headless device; every style is selected at several detail levels and its
// passes prepared (which validates the techniques by applying their
// fragments), then the handle is dropped with its effect and programs.
#include "engine/render/D3D9Shader.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/ShaderEffect.h"
#include "tests/fuzz/FuzzKit.h"
#include "tests/fuzz/FuzzVideo.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    D3D9Video* video = fuzzkit::Video();
    if (!video)
        return 0;
    fuzzkit::SetFile("Shaders\\Fuzz.DCS", data, size);
    std::unique_ptr<Shader> shader(video->LoadShader(dcString::FromChars("Fuzz.DCS")));
    auto* handle = static_cast<D3D9Shader*>(shader.get());
    ShaderEffect* effect = handle ? handle->GetEffect() : nullptr;
    if (!effect)
        return 0;
    // Bounded: the work per style is what matters, not their number.
    const size_t styles = effect->styles.size() < 8 ? effect->styles.size() : 8;
    for (size_t s = 0; s < styles; ++s) {
        handle->SelectStyle(effect->styles[s].name);
        for (int32_t level : {-1, 0, 2}) {
            handle->SelectTechnique(level);
            handle->Validate();
            const int32_t mask = handle->GetPassMask();
            for (int32_t pass = 0; pass < 4; ++pass) {
                if (!(mask & (1 << pass)))
                    continue;
                handle->PreparePass(pass);
                const int32_t fragments = handle->GetFragmentCount(pass);
                for (int32_t f = 0; f < fragments && f < 4; ++f)
                    handle->ApplyFragment(pass, f);
            }
        }
    }
    fuzzkit::TrimFixedFunction(video, 256);
    return 0;
}
