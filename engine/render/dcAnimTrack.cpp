#include "engine/render/dcAnimTrack.h"

#include <cmath>

void dcAnimTrack::Advance(float dt)
{
    const float advance = dt * speed;
    clipTime += advance;
    keyTime += advance;

    if (!oneShot || fadeInRemaining > 0.0f) {
        fadeInRemaining = fadeInRemaining - dt > 0.0f ? fadeInRemaining - dt : 0.0f;
        weight = fadeInTotal == 0.0f ? 1.0f : 1.0f - fadeInRemaining / fadeInTotal;
    } else if (entry->animation->GetLength() - clipTime < fadeOutTotal) {
        fadeOutRemaining = fadeOutRemaining - dt > 0.0f ? fadeOutRemaining - dt : 0.0f;
        weight = fadeOutTotal == 0.0f ? 1.0f : fadeOutRemaining / fadeOutTotal;
    } else {
        weight = 1.0f;
    }

    AdvanceKeys();
}

void dcAnimTrack::AdvanceKeys()
{
    const dcAnimation& clip = *entry->animation;
    const int32_t keys = clip.GetKeyCount();
    // A finished track waits to be pruned; its count must not wrap below 0.
    if (keys == 0 || loops == 0)
        return;
    const float length = clip.GetLength();
    // Rounding can leave a sliver for one more pass; anything beyond waits
    // for the next update rather than spinning here.
    const int32_t maxSteps = 2 * keys + 2;
    for (int32_t step = 0; step < maxSteps && keyTime >= clip.GetKeyDuration(key); ++step) {
        keyTime -= clip.GetKeyDuration(key);
        if (++key < keys)
            continue;
        key = 0;
        clipTime = 0.0f;
        if (loops != -1 && --loops == 0)
            return;
        if (!(length > 0.0f))
            return; // keys that last no time: one pass per update, never a hang
        if (keyTime >= length) {
            // Whole passes left in the key time are taken at once, so tiny
            // keys or a long frame cost no more than one pass.
            const float passes = std::floor(keyTime / length);
            if (loops > 0 && passes >= static_cast<float>(loops)) {
                loops = 0;
                return;
            }
            if (loops > 0)
                loops -= static_cast<int32_t>(passes);
            keyTime = std::fmod(keyTime, length);
        }
    }
}
