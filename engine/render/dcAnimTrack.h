// The clips a skeleton knows (dcSkeletonAnim) and the ones it is playing
// (dcAnimTrack): a track's clock, key, loop count, fades and weight, and its
// sampled pose. Made and blended by dcSkeleton.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/render/dcAnimation.h"

#include <cstdint>

struct dcBone;

// One clip given to a skeleton, with its bones matched by name once.
struct dcSkeletonAnim {
    dcAnimation* animation = nullptr;
    // Per animation bone: the skeleton's bone of the same name, or null.
    dcArray<const dcBone*> boneMap;
    // Per skeleton bone in bone order: the first animation bone mapped to
    // it, or -1 (the bone then keeps the identity pose).
    dcArray<int32_t> source;
};

struct dcAnimTrack {
    int32_t key = 0;
    // Since the track started or last wrapped to its first key.
    float clipTime = 0.0f;
    // Spent in the current key.
    float keyTime = 0.0f;
    // Passes still to play; -1 plays for ever.
    int32_t loops = -1;
    dcSkeletonAnim* entry = nullptr;
    // One per skeleton bone in bone order: the sampled pose.
    dcArray<dcBonePose> poses;
    // Overlays play once and fade out at their end.
    bool oneShot = false;
    // Still playing as the skeleton's update began: only such a track can
    // end in that update.
    bool wasPlaying = false;
    float fadeInRemaining = 0.0f;
    float fadeInTotal = 0.0f;
    float fadeOutRemaining = 0.0f;
    float fadeOutTotal = 0.0f;
    float weight = 0.0f;
    // Factor on the frame time for the clip's progress (not for the fades).
    float speed = 1.0f;

    // Moves the clocks by dt x speed, the fades and the weight by dt, and
    // the key past every key whose duration has run out, wrapping (and
    // counting the loops) at the end of the clip.
    void Advance(float dt);

private:
    void AdvanceKeys();
};
