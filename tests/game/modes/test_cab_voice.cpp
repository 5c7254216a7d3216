// The fare's voice read back as mixed samples: a ride line, then the cab
// driver's answer when it has finished; no line while the cab is a wreck;
// no answer at all when there are no driver files; and none after the
// passenger is gone, though its line was still playing.
#include "engine/core/dcEngineMessages.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurnPed.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedType.h"
#include "game/vehicles/dcCarType.h"
#include "game/services/dcFrontEndServices.h"
#include "tests/game/AudioKit.h"
#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/WavWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using gametest::S;

constexpr int32_t kChunk = 441; // frames of one 10 ms mix
constexpr int16_t kRide = 4000;
constexpr int16_t kDriver = 9000;

std::string Level(int32_t frames, int16_t level)
{
    return fixtures::MakeWav16(std::vector<int16_t>(static_cast<size_t>(frames), level), 1, 44100);
}

class CabVoices : public gametest::AudioGameTest {
protected:
    void SetUp() override
    {
        AudioGameTest::SetUp();
        // Queued sounds need the device's loaders, which Init starts.
        ASSERT_TRUE(audio->Init(nullptr));
        gametest::AddFolderOnce(dcSoundFactory(), "Pedestrians");
        dcGetPedestrianSoundGroup()->SetVolume(1.0f);
        const std::string walk = fixtures::WriteDca(fixtures::MakeWalkClip());
        for (const char* clip : {"Walk", "Run", "Jump"})
            ASSERT_TRUE(dir.Write(std::string("Pedestrians\\RIDER\\") + clip + ".DCA", walk));
        ASSERT_TRUE(dir.Write("Pedestrians\\RIDER\\ride_normal1.WAV", Level(4410, kRide)));
        dcFreePedTypes();
        dcLoadPedTypes();
        rider = dcFindPedType(S("RIDER"));
        ASSERT_NE(rider, nullptr);
        type = dcCarType::Make(S("TAXI"));
        cab = std::make_unique<dcVurn_S>(type.get());
    }
    void TearDown() override
    {
        fare.reset();
        cab.reset();
        dcFreePedTypes();
        AudioGameTest::TearDown();
    }

    // A passenger riding the cab, about to speak.
    void Ride()
    {
        fare = std::make_unique<dcVurnPed>(rider);
        fare->AssignFare({0.0f, 0.0f, 0.0f}, dcQuaternionIdentity, &drop, 100.0f, 200.0f);
        fare->GetIn(cab.get());
        fare->voiceTimer = 0.001f;
        float dt = 1.0f / 75.0f;
        fare->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
    // The loudest sample of each 10 ms chunk, mixed while the loaders and
    // the device's reaping run, for at most the seconds of real time given.
    std::vector<int16_t> Listen(float seconds, int16_t stopAt = 0)
    {
        std::vector<int16_t> peaks;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        std::vector<int16_t> out(kChunk * 2);
        while (std::chrono::steady_clock::now() < end) {
            audio->Mixer().Mix(kChunk * 4);
            audio->Mixer().WriteClipped(out.data());
            int16_t peak = 0;
            for (int16_t s : out)
                peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
            peaks.push_back(peak);
            if (stopAt != 0 && peak == stopAt)
                break;
            audio->Update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return peaks;
    }
    static int32_t First(const std::vector<int16_t>& peaks, int16_t level)
    {
        for (size_t i = 0; i < peaks.size(); ++i)
            if (peaks[i] == level)
                return static_cast<int32_t>(i);
        return -1;
    }

    dcPedType* rider = nullptr;
    std::unique_ptr<dcCarType> type;
    std::unique_ptr<dcVurn_S> cab;
    dcVurnDropPoint drop;
    std::unique_ptr<dcVurnPed> fare;
};

TEST_F(CabVoices, ARideLineThenTheDriversAnswer)
{
    ASSERT_TRUE(dir.Write("Audio\\Driver1.WAV", Level(4410, kDriver)));
    Ride();
    const std::vector<int16_t> peaks = Listen(60.0f, kDriver);
    const int32_t line = First(peaks, kRide);
    const int32_t answer = First(peaks, kDriver);
    ASSERT_GE(line, 0) << "the ride line plays";
    ASSERT_GE(answer, 0) << "the driver answers";
    EXPECT_GE(answer, line + 9) << "after the 0.1 s line";
}

TEST_F(CabVoices, NoLineWhileTheCabIsAWreck)
{
    ASSERT_TRUE(dir.Write("Audio\\Driver1.WAV", Level(4410, kDriver)));
    cab->health = 0.0f;
    Ride();
    for (int16_t peak : Listen(0.5f))
        ASSERT_EQ(peak, 0);
}

TEST_F(CabVoices, WithoutDriverFilesTheLineGoesUnanswered)
{
    Ride();
    std::vector<int16_t> peaks = Listen(60.0f, kRide);
    const int32_t line = First(peaks, kRide);
    ASSERT_GE(line, 0);
    // A second of real time for an answer to come, and at least 0.4 s of
    // sound mixed past the line however slowly the chunks are mixed.
    do {
        const std::vector<int16_t> after = Listen(1.0f);
        peaks.insert(peaks.end(), after.begin(), after.end());
    } while (peaks.size() < static_cast<size_t>(line) + 40);
    for (size_t i = static_cast<size_t>(line) + 20; i < peaks.size(); ++i)
        ASSERT_EQ(peaks[i], 0) << i;
}

TEST_F(CabVoices, APassengerGoneWhileItsLineStillPlaysGetsNoCall)
{
    ASSERT_TRUE(dir.Write("Audio\\Driver1.WAV", Level(44100, kDriver)));
    Ride();
    ASSERT_GE(First(Listen(60.0f, kRide), kRide), 0);
    fare.reset();
    for (int16_t peak : Listen(1.0f))
        ASSERT_NE(peak, kDriver) << "the device called back into the passenger that went";
}

} // namespace
