#include "tools/dcmkdata/DemoLevels.h"

#include "tools/dcmkdata/DemoCar.h"
#include "tools/dcmkdata/DemoKit.h"
#include "tools/fixtures/LevelTexts.h"

#include <algorithm>

namespace {

using Texts = std::vector<std::pair<int32_t, std::string>>;

// A later part of the demo may settle a text another part gave first.
void Put(Texts& texts, int32_t key, const std::string& text)
{
    auto at = std::find_if(texts.begin(), texts.end(), [key](const auto& e) { return e.first == key; });
    if (at != texts.end())
        at->second = text;
    else
        texts.emplace_back(key, text);
}

void PutLevel(Texts& texts, int32_t level, const Texts& entries)
{
    for (const auto& [n, text] : entries)
        Put(texts, fixtures::LevelKey(level, n), text);
}

} // namespace

void dcAppendDemoLevelTexts(Texts& texts)
{
    // Level 0 won unlocks the DEMO car, then level 1; level 1 won ends the game.
    PutLevel(texts, 0,
             {{1, "VURN"},
              {3, kDemoCabLevelSky},
              {4, "0.5"},
              {5, "0.5"},
              {6, std::to_string(kDemoCabLevelSeconds)},
              {7, std::to_string(kDemoCabLevelTarget)},
              {9, dcDemoCabChoice()},
              {30, "1"},
              {31, "Earn " + std::to_string(kDemoCabLevelTarget) +
                       " before the clock runs out: pick up the fares and drive them where they ask."},
              {40, "UNLOCK DEMO"}});
    PutLevel(texts, 1,
             {{1, "SPECIALPED"},
              {3, kDemoAnnaLevelSky},
              {4, "0.5"},
              {5, "0.5"},
              {6, "150"},
              {7, "400"},
              {9, dcDemoCabChoice()},
              {12, "ANNA"},
              {30, "1"},
              {31, "Anna must reach Central Station before her train leaves."},
              {40, "END"}});
    // Free cruising (game type 21) reads only its sky and densities.
    PutLevel(texts, 21, {{3, kDemoCruisingSky}, {4, "0.5"}, {5, "0.6"}});
    Put(texts, fixtures::LevelCountKey, "2");
    Put(texts, 16384, "LEVEL COMPLETE");
    Put(texts, 16385, "LEVEL FAILED");
    Put(texts, 66000, "Press Enter to take the cab");
    Put(texts, 66001, "Choose your cab");
    Put(texts, 66002, "Left and Right look at the cabs, Enter takes one");
    // The high-score table's headers, unless the front end gave them.
    const char* headers[] = {"#", "NAME", "CAR", "LEVEL", "CASH", "CASH/SEC"};
    for (int32_t c = 0; c < 6; ++c)
        if (std::none_of(texts.begin(), texts.end(), [c](const auto& e) { return e.first == 1000 + c; }))
            texts.emplace_back(1000 + c, headers[c]);
}

void dcAppendDemoLevels(std::vector<fixtures::ZipMember>& members)
{
    // Anna walks as the walker does.
    const std::string walker = "Pedestrians/Walker/";
    std::vector<fixtures::ZipMember> anna;
    for (const fixtures::ZipMember& m : members)
        if (m.name.rfind(walker, 0) == 0)
            anna.push_back({"Pedestrians/SP_ANNA/" + m.name.substr(walker.size()), m.bytes, m.deflate});
    members.insert(members.end(), anna.begin(), anna.end());
    // A short square beep.
    members.push_back({"Audio/10Seconds.wav", demokit::ToneWav(1000.0f, 1000.0f, 0.6f, 0.0f, 0.5f, true), true});
}
