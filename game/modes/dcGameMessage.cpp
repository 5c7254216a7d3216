/*
 * Brings one language text to the player by its key: it is logged, handed to the message ticker
 * under the tag if there is a ticker, and spoken from the voice file of the same number, so key
 * 120 plays Audio\120.WAV.
 */
#include "engine/core/dcLogger.h"
#include "engine/files/dcFileSystem.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcMessageTicker.h"
#include "game/services/dcFrontEndServices.h"

void dcGame::ShowMessage(int32_t tag, int32_t key)
{
    dcEngine* engine = dcGetEngine();
    const dcString* text = engine->GetText(key);
    dcLogger::Print(dcGetLogger(), "%s", text->c_str());
    if (dcMessageTicker* ticker = dcMessageTicker::Get())
        ticker->AddText(tag, *text);
    // A missing voice file is skipped without a word.
    const dcString voice = dcFormat("Audio\\%d.WAV", key);
    if (dcAudioDevice* audio = engine->GetAudio(); audio && dcFileExists(voice))
        audio->PlaySoundAsync(voice, dcGetConfig().effectsVolume, nullptr);
}
