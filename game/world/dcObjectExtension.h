// An add-on chained on a dynamic prop: its hit sound, the lamp of a traffic
// light, the halo and light pool of a street lamp. The prop tells each one
// when it is struck; the owners of the add-ons make them draw once a frame.
#pragma once

#include "engine/core/dcVector.h"

#include <cstdint>

class dcObjectExtension {
public:
    // An open extension lets others follow it; a closed one (a hit-sound set)
    // must stay last in its chain.
    explicit dcObjectExtension(bool open) : open(open ? 1 : 0) {}
    virtual ~dcObjectExtension() = default;
    dcObjectExtension(const dcObjectExtension&) = delete;
    dcObjectExtension& operator=(const dcObjectExtension&) = delete;

    // This frame's sprites and decals.
    virtual void Draw() {}
    // The prop was struck; position is where it stood.
    virtual void Hit(const dcVector3& /*position*/) {}
    virtual void Disable() {}
    virtual void Enable() {}
    // The chain lets go of it (its prop is going, or it could not be
    // chained): an extension of one prop goes with it; a shared one (a
    // hit-sound set, which the world keeps) stays.
    virtual void ReleaseFromChain() { delete this; }

    // Bumped whenever a chain gains a link or a prop goes, so that a list of
    // the extensions that draw, taken from the chains, knows to be taken
    // anew.
    static uint64_t& ChainEpoch()
    {
        static uint64_t epoch = 0;
        return epoch;
    }

    dcObjectExtension* next = nullptr;
    uint8_t open;
    // Cleared by an extension whose Draw does nothing (a hit-sound set), so
    // that the frame's walk need not visit it or its prop.
    uint8_t draws = 1;
};
