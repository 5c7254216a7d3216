// Skeletons (.DCSK): the input as a skeleton file; a valid walk clip and
// an overlay play on it for a few updates of changing length, and the
// palette is written.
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
    static dcAnimation* walk = new dcAnimation(dcString::FromChars("Walk.DCA"), true);
    static dcAnimation* idle = new dcAnimation(dcString::FromChars("Idle.DCA"), true);
    fuzzkit::SetFile("Fuzz.DCSK", data, size);
    dcSkeleton skeleton(dcString::FromChars("Fuzz.DCSK"), nullptr);
    for (int32_t i = 0; i < skeleton.GetBoneCount(); ++i) {
        skeleton.GetBone(i);
        if (skeleton.GetParent(i) >= i)
            __builtin_trap();
    }
    skeleton.AddAnimation(walk);
    skeleton.AddAnimation(idle);
    skeleton.PlayAnimation(walk, 0.0f, -1, 0.25f, 1.0f);
    skeleton.Update(0.1f);
    skeleton.PlayOverlay(idle, 0.1f, 0.1f, 2.0f);
    for (float dt : {0.05f, 0.5f, 3.0f, 0.0f})
        skeleton.Update(dt);
    skeleton.WritePalette(dcMatrixIdentity);
    return 0;
}
