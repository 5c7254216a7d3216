// Makes the Sound source for a resolved file name, one loader per file
// ending, registered as decoders on the sound resource factory.
#pragma once

#include "engine/core/dcString.h"
#include "engine/files/ResourceFactory.h"

class Sound;

class dcSoundLoader : public ResourceDecoder {
public:
    ~dcSoundLoader() override = default;
    // A new source owned by the caller; never null (a bad file gives an
    // empty source that logged why).
    virtual Sound* Create(const dcString& fileName) = 0;
};

// ".WAV" -> dcWavSound.
class dcWavSoundLoader : public dcSoundLoader {
public:
    dcWavSoundLoader();
    Sound* Create(const dcString& fileName) override;
};

// ".OGG" -> dcOggSound.
class dcOggSoundLoader : public dcSoundLoader {
public:
    dcOggSoundLoader();
    Sound* Create(const dcString& fileName) override;
};

// The program's two loaders, made on first use and never freed.
dcSoundLoader& dcWavLoader();
dcSoundLoader& dcOggLoader();

// Registers ".WAV" then ".OGG" on the factory; engine start-up does this
// once on the sound factory. (A second registration only adds decoders that
// are never reached: the first that fits wins.)
void dcRegisterSoundLoaders(ResourceFactory& factory);
