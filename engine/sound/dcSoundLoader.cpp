/*
 * Pairs the file endings .WAV and .OGG with the classes that read them, through two shared loaders
 * handed to the resource factory.
 */
#include "engine/sound/dcSoundLoader.h"

#include "engine/sound/dcOggSound.h"
#include "engine/sound/dcWavSound.h"

dcWavSoundLoader::dcWavSoundLoader()
{
    AddExtension(".WAV");
}

Sound* dcWavSoundLoader::Create(const dcString& fileName)
{
    return new dcWavSound(fileName);
}

dcOggSoundLoader::dcOggSoundLoader()
{
    AddExtension(".OGG");
}

Sound* dcOggSoundLoader::Create(const dcString& fileName)
{
    return new dcOggSound(fileName);
}

dcSoundLoader& dcWavLoader()
{
    // Created with new and kept by pointer, so no destructor runs at program exit.
    static auto* loader = new dcWavSoundLoader;
    return *loader;
}

dcSoundLoader& dcOggLoader()
{
    static auto* loader = new dcOggSoundLoader;
    return *loader;
}

void dcRegisterSoundLoaders(ResourceFactory& factory)
{
    factory.AddDecoder(&dcWavLoader());
    factory.AddDecoder(&dcOggLoader());
}
