// Voices, their channels and volume groups, without a running mix: gains
// from volume and pan, the clamps, the positional rule and the group tree.
#include "engine/sound/DS8Audio.h"
#include "engine/sound/Sound.h"
#include "engine/sound/dcSoundChannel.h"
#include "engine/sound/dcSoundData.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "os/osSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A device that is never started: voices only need its mixer and listener.
struct SoundVoices : ::testing::Test {
    DS8Audio device{new osManualSoundOutput};

    dcSoundVoice* Make(bool positional)
    {
        dcSoundRequest request;
        request.fileName = dcString::FromChars("Default");
        request.source = new dcSilentSound;
        request.positional = positional;
        return device.CreateVoice(request);
    }
};

TEST_F(SoundVoices, GainsFollowVolumeAndPan)
{
    struct Case {
        float volume;
        float pan;
        int32_t left;
        int32_t right;
        dcMixRoutine routine;
    };
    // Full scale is 65535 and fractions are cut off. Pan weakens only the side it moves away from:
    // pan 0.5 at full volume leaves the right at 65535 and halves the left, 32767.5 becoming
    // 32767. Volume 0.5 with pan -0.5 gives 32767 on the left and 0.5 * 0.5 * 65535 = 16383 on the
    // right.
    const Case cases[] = {
        {1.0f, 0.0f, 65535, 65535, dcMixRoutine::Mono},
        {1.0f, 0.5f, 32767, 65535, dcMixRoutine::Mono},
        {1.0f, -1.0f, 65535, 0, dcMixRoutine::Mono},
        {0.5f, -0.5f, 32767, 16383, dcMixRoutine::Mono},
        {0.0f, 0.0f, -1, -1, dcMixRoutine::AdvanceOnly}, // gains left as they were
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "volume " << c.volume << ", pan " << c.pan);
        dcSoundVoice* voice = Make(false);
        voice->SetPan(c.pan);
        voice->SetVolume(c.volume);
        const dcSoundChannel& ch = voice->Channel();
        // A negative expected gain means there is nothing to compare; volume 0 is judged by its
        // routine, volume and pan alone.
        if (c.left >= 0) {
            EXPECT_EQ(ch.leftGain.load(), c.left);
            EXPECT_EQ(ch.rightGain.load(), c.right);
        }
        EXPECT_EQ(ch.routine.load(), c.routine);
        EXPECT_EQ(ch.gainVolume.load(), c.volume);
        EXPECT_EQ(ch.pan.load(), c.pan);
        // Each case gets a new voice, so gains set by one case cannot satisfy the next.
        device.DestroyVoice(voice);
    }
}

TEST_F(SoundVoices, SettersClampTheirValues)
{
    dcSoundVoice* voice = Make(false);
    voice->SetPitch(20.0f);
    EXPECT_EQ(voice->GetPitch(), 10.0f);
    // Without a position the channel takes the new pitch in the setter itself; a positional voice
    // waits for Update3D.
    EXPECT_EQ(voice->Channel().pitch.load(), 10.0f);
    voice->SetPitch(0.0f);
    EXPECT_EQ(voice->GetPitch(), 0.1f);
    voice->SetPan(-3.0f);
    EXPECT_EQ(voice->Channel().pan.load(), -1.0f);
    // NaN compares false with every number, so a clamp made only of comparisons can let it
    // through; it needs an answer of its own.
    voice->SetPan(NAN);
    EXPECT_EQ(voice->Channel().pan.load(), 0.0f); // not a number: centred
    voice->SetVolume(1.5f);
    EXPECT_EQ(voice->GetVolume(), 1.0f);
    voice->SetVolume(-2.0f);
    EXPECT_EQ(voice->GetVolume(), 0.0f);

    // Range and place need a positional voice; without one they do nothing.
    voice->SetRange(1.0f, 2.0f);
    voice->Set3DPosition({5.0f, 0.0f, 0.0f});
    EXPECT_FALSE(voice->Is3D());
    voice->Enable3D();
    EXPECT_TRUE(voice->Is3D());
    voice->Disable3D();
    EXPECT_FALSE(voice->Is3D());
}

TEST_F(SoundVoices, PositionalVoiceFadesBetweenNearAndFar)
{
    struct Case {
        const char* what;
        float nearDistance;
        float farDistance;
        dcVector3 position;
        float gain;
        float pan;
    };
    // Between near and far the gain is (far - distance) / (far - near): at 300 of 100 to 500 that
    // is 200 / 400 = 0.5, at 200 it is 300 / 400 = 0.75. The rows with near = far would divide by
    // zero there, so distance up to and including near counts as full volume. At the listener the
    // direction has no length, and pan must come out as 0. Beyond far, pan is expected to be 0
    // even for a source off to the right.
    const Case cases[] = {
        {"inside near", 100.0f, 500.0f, {0.0f, 0.0f, 50.0f}, 1.0f, 0.0f},
        {"half way", 100.0f, 500.0f, {0.0f, 0.0f, 300.0f}, 0.5f, 0.0f},
        {"right, half way", 100.0f, 500.0f, {300.0f, 0.0f, 0.0f}, 0.5f, 1.0f},
        {"left, a quarter in", 100.0f, 500.0f, {-200.0f, 0.0f, 0.0f}, 0.75f, -1.0f},
        {"beyond far", 100.0f, 500.0f, {600.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
        {"at the listener", 100.0f, 500.0f, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f},
        {"near = far, inside", 200.0f, 200.0f, {0.0f, 0.0f, 100.0f}, 1.0f, 0.0f},
        {"near = far, on the edge", 200.0f, 200.0f, {0.0f, 200.0f, 0.0f}, 1.0f, 0.0f},
        {"near = far, outside", 200.0f, 200.0f, {0.0f, 0.0f, 300.0f}, 0.0f, 0.0f},
        {"empty range at the listener", 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dcSoundVoice* voice = Make(true);
        voice->SetRange(c.nearDistance, c.farDistance);
        voice->Set3DPosition(c.position);
        // The device is not running, so the test makes the update itself; the channel is read only
        // after it.
        voice->Update3D(device.Listener());
        const float gain = voice->Channel().gainVolume.load();
        const float pan = voice->Channel().pan.load();
        // A NaN would fail the comparisons below as well; these checks name the cause, a division
        // by zero in the fade or the direction.
        EXPECT_FALSE(std::isnan(gain));
        EXPECT_FALSE(std::isnan(pan));
        EXPECT_FLOAT_EQ(gain, c.gain);
        EXPECT_FLOAT_EQ(pan, c.pan);
        device.DestroyVoice(voice);
    }

    // The effective volume scales the fade; pitch follows at the update.
    dcSoundVoice* voice = Make(true);
    voice->SetRange(100.0f, 500.0f);
    voice->Set3DPosition({0.0f, 0.0f, 300.0f});
    voice->SetVolume(0.5f);
    voice->SetPitch(2.0f);
    EXPECT_EQ(voice->Channel().pitch.load(), 1.0f);
    voice->Update3D(device.Listener());
    // Half way through the range gives 0.5, times the voice's own volume 0.5 makes 0.25.
    EXPECT_FLOAT_EQ(voice->Channel().gainVolume.load(), 0.25f);
    EXPECT_EQ(voice->Channel().pitch.load(), 2.0f);
    // A positional voice takes no pan from its owner.
    voice->SetPan(-1.0f);
    EXPECT_EQ(voice->Channel().pan.load(), 0.0f);
}

TEST_F(SoundVoices, VolumeGroupsMultiplyDownTheTree)
{
    dcSoundVoice* voice = Make(false);
    dcVolumeGroup group;
    voice->SetVolume(0.8f);
    group.AddMember(voice);
    group.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(voice->GetEffectiveVolume(), 0.4f);
    // The expected gain repeats the float multiplication and the cut to an integer, so the exact
    // comparison holds: 0.4 of 65535 is 26214.
    EXPECT_EQ(voice->Channel().leftGain.load(), static_cast<int32_t>(0.4f * 65535.0f));
    group.RemoveMember(voice);
    EXPECT_FLOAT_EQ(voice->GetEffectiveVolume(), 0.8f);
    EXPECT_EQ(voice->GetGroup(), nullptr);

    // Groups in groups; a change high up reaches the voice at once.
    dcVolumeGroup parent;
    // The parent is declared after the group and so is destroyed first, while the group is still
    // its member; its destructor has to let go of a living group.
    parent.AddMember(&group);
    group.AddMember(voice);
    parent.SetVolume(0.5f);
    // Voice, group and parent multiply: 0.8 * 0.5 * 0.5 = 0.2. With the parent at 2.0 the same
    // product is 0.8 again.
    EXPECT_FLOAT_EQ(voice->GetEffectiveVolume(), 0.2f);
    parent.SetVolume(2.0f); // stored unclamped
    EXPECT_FLOAT_EQ(parent.GetVolume(), 2.0f);
    EXPECT_FLOAT_EQ(voice->GetEffectiveVolume(), 0.8f);
    EXPECT_EQ(voice->Channel().leftGain.load(), static_cast<int32_t>(0.8f * 65535.0f));
    // Above full volume the gain stays at full scale (the integer mix would overflow).
    group.SetVolume(1.0f);
    voice->SetVolume(1.0f);
    EXPECT_FLOAT_EQ(voice->GetEffectiveVolume(), 2.0f);
    EXPECT_EQ(voice->Channel().leftGain.load(), 65535);
    // A group cannot be put inside itself.
    group.AddMember(&parent);
    EXPECT_EQ(parent.GetGroup(), nullptr);

    // A member that goes away leaves its group; a group that goes away
    // lets go of its members.
    device.DestroyVoice(voice);
    // The voice was the only member; the refused parent was not counted either.
    EXPECT_EQ(group.MemberCount(), 0);
    auto child = std::make_unique<dcVolumeGroup>();
    {
        // The inner scope ends the group before its member, which would otherwise keep a pointer
        // to a destroyed group.
        dcVolumeGroup shortLived;
        shortLived.AddMember(child.get());
    }
    EXPECT_EQ(child->GetGroup(), nullptr);
}

TEST_F(SoundVoices, CloneSharesTheDataButNothingElse)
{
    dcSoundVoice* voice = Make(true);
    // Volume, pitch and priority all differ from a new voice's values, so anything copied into the
    // clone would show below.
    voice->SetVolume(0.3f);
    voice->SetPitch(3.0f);
    voice->SetPriority(5.0f);
    // The caller owns the clone and must delete it; the device does not count it among its voices.
    std::unique_ptr<dcSoundVoice> clone(voice->Clone());
    EXPECT_EQ(clone->Data(), voice->Data());
    // The shared data counts its users: two with the clone, one again after the clone is deleted.
    EXPECT_EQ(voice->Data()->useCount.load(), 2);
    EXPECT_TRUE(clone->Is3D());
    EXPECT_EQ(clone->GetVolume(), 1.0f);
    EXPECT_EQ(clone->GetPitch(), 1.0f);
    EXPECT_EQ(clone->Channel().priority.load(), 0.0f);
    EXPECT_EQ(device.VoiceCount(), 1);
    clone.reset();
    EXPECT_EQ(voice->Data()->useCount.load(), 1);
}

TEST(SoundChannel, EmptyDataEndsAtOnceWhateverTheRoutine)
{
    dcSoundData empty;
    empty.sampleRate = 44100;
    empty.is16Bit = 1;
    dcSoundChannel channel;
    channel.data.store(&empty);
    // Even a loop count of -1 must not keep a sound without frames going; Mix and Advance return
    // true to report the end.
    channel.loopCount = -1;
    channel.SetGains(1.0f, 0.0f);
    std::vector<dcStereoSum> sums(882, dcStereoSum{0, 0});
    EXPECT_TRUE(channel.Mix(sums.data(), 882, 1.0f));
    EXPECT_TRUE(channel.Advance(882, 1.0f));
    // Another pitch changes the rate at which the data is read, so the empty data is tried on that
    // path too.
    channel.pitch.store(2.0f);
    EXPECT_TRUE(channel.Mix(sums.data(), 882, 1.0f));
}

TEST(SoundChannel, AdvanceOnlyKeepsTheSameTimeAsMixing)
{
    dcSoundData data;
    data.sampleRate = 22050;
    data.is16Bit = 1;
    // The 2000 elements make 1000 frames, two to a frame. Their content is zero because only the
    // timing is compared.
    data.samples.assign(2000, 0);
    data.frameCount = 1000;
    dcSoundChannel heard;
    dcSoundChannel silent;
    // Both channels share the data, loop count and pitch, so the gains are the only difference
    // between them.
    for (dcSoundChannel* c : {&heard, &silent}) {
        c->data.store(&data);
        c->loopCount = 3;
        c->pitch.store(1.7f);
    }
    heard.SetGains(1.0f, 0.0f);
    // Volume 0 selects the routine that moves the position without mixing.
    silent.SetGains(0.0f, 0.0f);
    std::vector<dcStereoSum> sums(882, dcStereoSum{0, 0});
    bool heardEnded = false;
    bool silentEnded = false;
    for (int i = 0; i < 8; ++i) {
        heardEnded = heard.Mix(sums.data(), 882, 1.0f);
        silentEnded = silent.Mix(sums.data(), 882, 1.0f);
        // Once one channel has ended and the other has not, later rounds tell nothing, so the test
        // stops here.
        ASSERT_EQ(heardEnded, silentEnded) << i;
        if (heardEnded) {
            break;
        }
        // The resampler may restart a pass a few frames early; the pass
        // count and the place within the pass agree.
        EXPECT_EQ(heard.loopCount, silent.loopCount) << i;
        EXPECT_NEAR(heard.position.load(), silent.position.load(), 2) << i;
    }
    // Guards against eight rounds that agree but never reach the end of the last pass.
    EXPECT_TRUE(heardEnded);
}

} // namespace
