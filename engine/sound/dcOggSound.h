// An Ogg Vorbis file opened straight from disk and decoded with vorbisfile;
// music is streamed from one. A stream thread reads it while the main thread
// may seek or ask its position, so every operation holds its own lock.
#pragma once

#include "engine/core/dcCriticalSection.h"
#include "engine/sound/Sound.h"

#include <memory>

struct OggVorbis_File;

class dcOggSound : public Sound {
public:
    // Logs "OGGLOADER: %s is not a valid OGG file" when the file cannot be
    // opened or decoded; such a source reads as empty.
    explicit dcOggSound(const dcString& name);
    ~dcOggSound() override;

    // One decoder call of up to `bytes` bytes; at the end of the stream it
    // starts over while the loop count allows. Damaged data reads as nothing.
    int32_t Read(void* buffer, int32_t bytes) override;
    void SetLoopCount(int32_t count) override;
    void Seek(float seconds) override;
    float Tell() override;
    float Length() override;

private:
    // One decoder call; a hole in the data is skipped, other errors give 0.
    int32_t Decode(char* out, int32_t bytes);

    dcCriticalSection m_lock;
    std::unique_ptr<OggVorbis_File> m_vorbis;
    bool m_open = false;
};
