// Animations (.DCA): the input as a clip file; every pose is read, then the
// clip plays on the walker's skeleton (looping, and as a fading overlay) for
// updates of changing length, and the palette is written.
#include "engine/core/dcMatrix.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcSkeleton.h"
#include "tests/fuzz/FuzzKit.h"
#include "tests/fuzz/FuzzSupportFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::ServeSupportFiles();
    fuzzkit::SetFile("Fuzz.DCA", data, size);
    dcAnimation clip(dcString::FromChars("Fuzz.DCA"), true);
    float sum = clip.GetLength();
    for (int32_t b = 0; b < clip.GetBoneCount(); ++b) {
        clip.FindBone(clip.GetBoneName(b));
        for (int32_t k = 0; k < clip.GetKeyCount(); ++k)
            sum += clip.GetPose(b, k).position.x + clip.GetKeyDuration(k);
    }
    clip.GetPose(-1, 0);
    clip.GetPose(0, clip.GetKeyCount());

    dcSkeleton skeleton(dcString::FromChars("Walker.DCSK"), nullptr);
    skeleton.AddAnimation(&clip);
    skeleton.PlayAnimation(&clip, 0.0f, 3, 0.2f, 1.5f);
    skeleton.Update(0.1f);
    skeleton.PlayOverlay(&clip, 0.1f, 0.3f, -1.0f);
    for (float dt : {0.01f, 0.7f, 100.0f, 0.0f, 1e-7f})
        skeleton.Update(dt);
    skeleton.WritePalette(dcMatrixIdentity);
    return sum == 12345.0f ? 1 : 0;
}
