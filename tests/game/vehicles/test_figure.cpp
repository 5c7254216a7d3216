// The on-foot figure's voice on a listening device: heard when it is placed
// aloud and when it gestures, not when placed silently; it goes back to the
// device with the figure.
#include "engine/core/dcScene.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/vehicles/dcCharacter.h"
#include "game/services/dcFrontEndServices.h"
#include "tests/game/AudioKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using gametest::S;

class FigureVoice : public gametest::AudioGameTest {};

TEST_F(FigureVoice, HeardWhenPlacedAloudAndWhenGesturing)
{
    auto* figure = new dcCharacter;
    ASSERT_TRUE(Scene()->Add(figure));
    dcSoundVoice* voice = audio->PlaySound("Hey", true, false);
    ASSERT_TRUE(voice);
    figure->SetVoice(audio, voice);
    figure->startSounds = {S("Start1.wav"), S("Start2.wav")};

    fixtures::LogCapture log;
    figure->PlaceAt({0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, true);
    EXPECT_FALSE(voice->IsPlaying());
    figure->PlaceAt({0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, false);
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_FALSE(log.Contains("No startsounds"));

    voice->StopAndRewind();
    figure->SetSteer(0, 0, false, true);
    EXPECT_TRUE(voice->IsPlaying());
    // A dead figure neither steers nor speaks.
    voice->StopAndRewind();
    figure->gestureTimer = 0.0f;
    figure->health = 0.0f;
    figure->SetSteer(1, 0, false, true);
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_EQ(figure->WantedAnim(), 0);

    Scene()->Remove(figure);
    delete figure;
    EXPECT_FALSE(dcSoundEffectAlive(audio, voice));
}

} // namespace
