// The shipped values of the configuration, the default high-score table and
// the options' change callbacks.
#include "frontend/dcConfigFile.h"

#include "engine/core/dcLogger.h"
#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcFrontEndServices.h"
#include "game/services/dcKeyBindings.h"

#include <cstdlib>

namespace {

// The callbacks below all end here, even when there is no video or audio device to take the value,
// so a setting still counts as changed without one.
void MarkChanged()
{
    dcGetConfig().configChanged = 1;
}

class dcFlagChanged : public dcOptionChange<int32_t> {
public:
    void OnChange(int32_t) override { MarkChanged(); }
};

class dcGammaChanged : public dcOptionChange<int32_t> {
public:
    // Maps the option's steps to half a unit of gamma: 0 gives 0.0, 40 gives 0.2 and 100, the
    // highest index the config reader accepts, gives 0.5.
    void OnChange(int32_t index) override
    {
        if (Video* video = dcGetEngine()->GetVideo())
            video->SetGamma(static_cast<float>(index) * 0.005f);
        MarkChanged();
    }
};

class dcSampleRateChanged : public dcOptionChange<int32_t> {
public:
    void OnChange(int32_t index) override
    {
        // Indexed by the option's value, so its length has to agree with the bound checked below
        // and with the 3 choices the config reader allows. The default index 2 picks 44.
        static constexpr int32_t kKiloHertz[] = {11, 22, 44};
        dcAudioDevice* audio = dcGetEngine()->GetAudio();
        if (audio && index >= 0 && index < 3)
            audio->SetSampleRate(kKiloHertz[index]);
        MarkChanged();
    }
};

class dcVoiceCountChanged : public dcOptionChange<int32_t> {
public:
    void OnChange(int32_t index) override
    {
        static constexpr int32_t kVoices[] = {4, 8, 16, 32, 64};
        dcAudioDevice* audio = dcGetEngine()->GetAudio();
        // An index outside the table leaves the device as it was, but the change is still marked.
        // The default index 3 asks for 32 voices.
        if (audio && index >= 0 && index < 5)
            audio->SetVoiceCount(kVoices[index]);
        MarkChanged();
    }
};

class dcEffectsVolumeChanged : public dcOptionChange<float> {
public:
    // One slider drives two groups, the menu sounds and the engine's own group, so both have to be
    // set here to stay at the same level.
    void OnChange(float volume) override
    {
        dcGetMenuSoundGroup()->SetVolume(volume);
        dcGetEngine()->GetVolumeGroup().SetVolume(volume);
        MarkChanged();
    }
};

class dcMusicVolumeChanged : public dcOptionChange<float> {
public:
    void OnChange(float volume) override
    {
        dcGetMusicGroup()->SetVolume(volume);
        MarkChanged();
    }
};

const dcString& Text(int32_t key)
{
    return *dcGetEngine()->GetText(key);
}

// The index of the text in the resolution list, 0 when it is not there.
int32_t ResolutionIndex(const char* text)
{
    const std::vector<dcString>& list = dcGetConfig().resolutionTexts;
    for (size_t i = 0; i < list.size(); ++i)
        if (dcString::EqualsChars(list[i], text))
            return static_cast<int32_t>(i);
    // With an empty list 0 is not a valid index either; WriteConfig checks the range and stores an
    // empty text in that case.
    return 0;
}

} // namespace

void dcBindOptionCallbacks()
{
    // The options keep plain pointers to these objects, so they must outlive the call. Being
    // static, they also stay the same objects when the binding is repeated.
    static dcFlagChanged flag;
    static dcGammaChanged gamma;
    static dcSampleRateChanged sampleRate;
    static dcVoiceCountChanged voiceCount;
    static dcEffectsVolumeChanged effectsVolume;
    static dcMusicVolumeChanged musicVolume;
    dcConfig& c = dcGetConfig();
    // These options have no device to inform here; their shared callback only marks the change.
    for (dcOptionValue<int32_t>* option : {&c.resolution, &c.videoValue1, &c.videoValue2, &c.reflectionOption,
                                           &c.videoValue4, &c.effectsDetail, &c.noPedestrians, &c.dynamicPropSwitch})
        option->callback = &flag;
    c.gamma.callback = &gamma;
    c.sampleRate.callback = &sampleRate;
    c.voiceCount.callback = &voiceCount;
    c.effectsVolume.callback = &effectsVolume;
    c.musicVolume.callback = &musicVolume;
}

void dcApplyConfigDefaults(bool withHighScores)
{
    // Bound before the first Apply below, so that the defaults reach the devices through the
    // callbacks too.
    dcBindOptionCallbacks();
    dcConfig& c = dcGetConfig();
    c.lobbyGameType = 0;
    c.lobbyMinutes = 5;
    c.lobbyPercentSetting = 4;
    c.lobbyPedestrians = 4;
    c.lobbySky = 2;
    c.lobbyCar = 0;
    // The option holds an index, not the text, so the resolution list has to be filled before this
    // runs; otherwise the lookup falls back to 0.
    c.resolution.Apply(ResolutionIndex("800*600@32"));
    c.videoValue1.Apply(2);
    c.videoValue2.Apply(1);
    c.reflectionOption.Apply(0);
    c.videoValue4.Apply(50);
    c.effectsDetail.Apply(3);
    c.noPedestrians.Apply(0);
    c.dynamicPropSwitch.Apply(0);
    c.gamma.Apply(0);
    c.sampleRate.Apply(2);
    c.voiceCount.Apply(3);
    c.effectsVolume.Apply(1.0f);
    c.musicVolume.Apply(0.5f);
    for (std::vector<dcConfigRecord>& list : c.recordLists) {
        // Replaces whatever the list held, leaving exactly one record.
        list.assign(1, dcConfigRecord{});
        list[0].name = dcString::FromChars("Orvel");
    }
    dcSetDefaultKeyBindings();
    c.testIndex = 0;
    c.testTable[0] = 0;
    c.testTable[1] = 0;
    for (std::vector<dcConfigFlagEntry>& block : c.flagBlocks) {
        // Earlier flags are dropped with the old entries, so after a reset only the first flag of
        // the first entry is set in each block.
        block.assign(static_cast<size_t>(dcConfigFlagEntries), dcConfigFlagEntry{0, 0, 0});
        block[0][0] = 1;
    }
    c.flagByte = 0;
    c.currentLevel = 0;
    c.highestLevel = 0;
    c.playerName = Text(908076);
    c.secondName = Text(3004);
    // When false, the table is left as it stands, not emptied. dcLoadConfig relies on the file, or
    // on a later call, to fill it.
    if (withHighScores)
        dcMakeDefaultHighScores();
}

void dcSetConfigDefaults()
{
    // Has to come before the save, which writes out whatever the configuration holds at that
    // moment.
    dcApplyConfigDefaults(true);
    dcSaveConfig();
}

void dcMakeDefaultHighScores()
{
    // Must run before the player car list is used, since the rows below take their car names from
    // it.
    dcLoadCarTypes();
    const std::vector<std::unique_ptr<dcCarType>>& cars = dcPlayerCarTypes();
    // The number of names is itself a text; the names follow under the next keys. With 10 names,
    // the draw below picks from 5550001 to 5550010.
    const int32_t names = Text(5550000).ToInt();
    const int32_t timeLimit = Text(9990006).ToInt();
    if (names <= 0)
        dcLogger::Print(dcGetLogger(), "No default high-score names (key 5550000): the names stay empty");
    if (cars.empty())
        dcLogger::Print(dcGetLogger(), "No player car types: the default high scores name no car");
    if (timeLimit <= 0)
        dcLogger::Print(dcGetLogger(), "Level 0 has no time limit (key 9990006): the default ratios are 0");

    std::vector<dcHighScoreEntry>& table = dcGetConfig().highScores;
    table.assign(static_cast<size_t>(dcHighScoreLimit), dcHighScoreEntry{});
    for (int32_t i = 0; i < dcHighScoreLimit; ++i) {
        dcHighScoreEntry& e = table[static_cast<size_t>(i)];
        e.playerName = names > 0 ? Text(5550001 + std::rand() % names) : dcString::MakeEmpty();
        // Names and cars are drawn independently for each row, so either may repeat. The
        // empty-list check also keeps the remainder from dividing by zero.
        e.carName = cars.empty() ? dcString::MakeEmpty()
                                 : cars[static_cast<size_t>(std::rand() % static_cast<int32_t>(cars.size()))]->name;
        e.level = 1;
        // Falls by 25 a row, so the table is built in descending order. The ratio below divides
        // integers before the cast: with a time limit of 90, cash 600 gives 6, not 6.67.
        e.cash = 600 - 25 * i;
        // Whole units per second, as the shipped table has them.
        e.ratio = timeLimit > 0 ? static_cast<float>(e.cash / timeLimit) : 0.0f;
    }
}

void dcMakeDefaultHighScoresIfEmpty()
{
    // A filled table is kept, so a reread whose score section is cut off doesn't replace existing
    // results with new random ones.
    if (dcGetConfig().highScores.empty())
        dcMakeDefaultHighScores();
}
