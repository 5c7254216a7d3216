/*
 * Builds the three option pages out of GUI controls that edit the shared configuration. Each maker
 * creates a dcOptionScreen, adds the controls from top to bottom and ends with AddBack, which adds
 * the "<<" button and positions the whole column. The controls get pointers into the object
 * dcGetConfig returns and to the global key bindings, so those must outlive the pages. Captions
 * are mostly engine texts looked up by key, so the engine must be ready before a maker runs.
 */
#include "frontend/dcOptionPages.h"

#include "engine/core/dcStringArray.h"
#include "engine/gui/dcGUIButton.h"
#include "engine/gui/dcGUIKeyBinding.h"
#include "engine/gui/dcGUIList.h"
#include "engine/gui/dcGUISlider.h"
#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcOptionScreen.h"
#include "game/services/dcFrontEndServices.h"
#include "game/services/dcKeyBindings.h"

#include <initializer_list>

namespace {

dcString OptionText(int32_t key)
{
    return *dcGetEngine()->GetText(key);
}

dcStringArray OptionTexts(std::initializer_list<int32_t> keys)
{
    dcStringArray items;
    for (int32_t key : keys)
        items.Add(OptionText(key));
    return items;
}

dcStringArray Words(std::initializer_list<const char*> words)
{
    dcStringArray items;
    for (const char* word : words)
        items.Add(dcString::FromChars(word));
    return items;
}

// Returns the new list so that a caller can adjust it, as the adapter line and gamma do; a null
// value binds it to no option.
dcGUIList* AddList(dcOptionScreen* screen, int32_t caption, dcStringArray items, dcGUIListValue* value)
{
    auto* list = new dcGUIList(OptionText(caption), items, value);
    screen->AddControl(list);
    return list;
}

// Has to come last in a maker, because the layout reaches just the controls added so far. On the
// audio page the button is control 4 and lands at y 162 + 27 * 4 = 270.
void AddBack(dcOptionScreen* screen)
{
    screen->AddControl(new dcGUIButton(dcString::FromChars("<<"), screen->BackCommand()));
    dcLayoutControls(screen);
}

} // namespace

dcOptionScreen* dcMakeVideoOptions(const Video* video)
{
    auto* screen = new dcOptionScreen(dcOptionScreen::VideoPage, "Video", "Video.DCT");
    dcConfig& config = dcGetConfig();
    dcStringArray adapter;
    // Without a video device the line stays, with an empty text, so the rows below it and the
    // default index do not shift.
    adapter.Add(video ? video->description : dcString::MakeEmpty());
    dcGUIList* adapterLine = AddList(screen, 66405, adapter, nullptr);
    screen->AddDisplayOnly(adapterLine);
    dcStringArray resolutions;
    for (const dcString& text : config.resolutionTexts)
        resolutions.Add(text);
    AddList(screen, 66406, resolutions, &config.resolution);
    AddList(screen, 66407, OptionTexts({66400, 66401, 66402}), &config.videoValue1);
    AddList(screen, 66409, OptionTexts({640, 641}), &config.reflectionOption);
    AddList(screen, 66411, OptionTexts({530, 531, 532, 533}), &config.effectsDetail);
    AddList(screen, 66413, OptionTexts({521, 520}), &config.noPedestrians);
    AddList(screen, 66414, OptionTexts({521, 520}), &config.dynamicPropSwitch);
    dcStringArray percents;
    // Makes 101 items, so that an item's position equals its percentage: position 50 reads "50%".
    for (int32_t i = 0; i <= 100; ++i)
        percents.Add(dcFormat("%d%%", i));
    AddList(screen, 66412, percents, &config.gamma)->wraps = false;
    AddBack(screen);
    // The adapter line takes no focus: the page opens on the resolution.
    screen->defaultIndex = 1;
    return screen;
}

dcOptionScreen* dcMakeAudioOptions()
{
    auto* screen = new dcOptionScreen(dcOptionScreen::AudioPage, "Audio", "Audio.DCT");
    dcConfig& config = dcGetConfig();
    AddList(screen, 66500, Words({"11khz", "22khz", "44khz"}), &config.sampleRate);
    AddList(screen, 66501, Words({"4", "8", "16", "32", "64"}), &config.voiceCount);
    screen->AddControl(new dcGUISlider(OptionText(100), &config.effectsVolume));
    screen->AddControl(new dcGUISlider(OptionText(103), &config.musicVolume));
    AddBack(screen);
    return screen;
}

dcOptionScreen* dcMakeControlsOptions()
{
    auto* screen = new dcOptionScreen(dcOptionScreen::ControlsPage, "Controls", "Controls.DCT");
    // The array order is the order on screen, not that of the text keys: 147 stands before 146.
    // The twelve rows take y 162 to 459, which puts "<<" at 486.
    const struct {
        int32_t caption;
        dcGameKeyBinding* binding;
    } rows[] = {
        {140, &KeyThrottle}, {141, &KeySteerLeft}, {142, &KeySteerRight}, {143, &KeyReverse},
        {144, &KeyHandbrake}, {145, &KeyHorn},     {147, &KeyFire},       {146, &KeyBoost},
        {149, &KeyAction},   {150, &KeyCamera},    {151, &KeyToggle},     {152, &KeyEjectPassenger},
    };
    for (const auto& row : rows)
        screen->AddControl(new dcGUIKeyBinding(OptionText(row.caption), row.binding));
    AddBack(screen);
    return screen;
}
