// The audio device's decoded sounds by resolved file name, so that voices of
// one sound share its samples. A streamed voice's ring is kept here too, as
// an entry of its own that no decoded sound is ever matched with. Guarded by
// the device lock.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>
#include <vector>

struct dcSoundData;

class dcSoundCache {
public:
    dcSoundCache() = default;
    // Frees every entry.
    ~dcSoundCache();
    dcSoundCache(const dcSoundCache&) = delete;
    dcSoundCache& operator=(const dcSoundCache&) = delete;

    // The decoded (never streamed) entry of exactly this name, or null.
    dcSoundData* FindDecoded(const dcString& fileName) const;
    // Appends an entry; the cache owns the data from here on.
    void Add(const dcString& fileName, dcSoundData* data, bool streamed);
    // Frees the first entry whose data no voice uses; false when none.
    bool FreeFirstUnused();
    void Clear();

    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }

private:
    struct Entry {
        dcString fileName;
        dcSoundData* data;
        bool streamed;
    };
    std::vector<Entry> m_entries;
};
