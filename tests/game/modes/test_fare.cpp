// The fare passenger's money and mood: time limit and fare from the length
// of the ride, the payment from the mood, the mood's target from the cab's
// speed and the time left; and, riding a cab in the demo city, giving up
// when the time or the mood run out, the slow recovery of a passenger whose
// mood has sunk, and a ride of no length that never divides by zero.
#include "tests/game/modes/CabKit.h"

#include <climits>
#include <cmath>

namespace {

TEST(FareTable, TimeLimitAndFareGrowWithTheRide)
{
    const struct {
        float distance;
        float seconds;
        float fare;
    } cases[] = {
        {10000.0f, 100.0f, 200.0f},
        {40000.0f, 282.84f, 672.72f},
        {0.0f, 0.0f, 0.0f},
        {-5.0f, 0.0f, 0.0f}, // never NaN
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(dcVurnPed::TimeLimitFor(c.distance), c.seconds, 0.01f) << c.distance;
        EXPECT_NEAR(dcVurnPed::FareFor(c.distance), c.fare, 0.01f) << c.distance;
    }
}

TEST(FareTable, PaymentFromMood)
{
    const struct {
        float mood;
        float fare;
        bool arrived;
        int32_t paid;
    } cases[] = {
        {0.5f, 200.0f, true, 300}, {0.0f, 200.0f, true, 200},  {1.0f, 200.0f, true, 400},
        {1.0f, 200.0f, false, 0},  {0.5f, 99.9f, true, 149}, // truncated, not rounded
        {1.0f, 3e9f, true, INT32_MAX}, {0.5f, std::nanf(""), true, 0}, // held in range
    };
    for (const auto& c : cases)
        EXPECT_EQ(dcVurnPed::Payment(c.mood, c.fare, c.arrived), c.paid) << c.mood << " " << c.fare;
}

TEST(FareTable, MoodTargetFromSpeedAndTimeLeft)
{
    const struct {
        float kmh;
        float ratio;
        float mood;
        bool fell;
        float target;
        float rate;
    } cases[] = {
        {30.0f, 1.0f, 0.5f, false, 0.0f, 0.05f},
        {155.0f, 1.0f, 0.5f, false, 1.25f, 0.05f},
        {300.0f, 1.0f, 0.5f, false, 1.25f, 0.05f},
        {0.0f, 1.0f, 0.5f, false, 0.0f, 0.05f},
        {130.0f, 0.4f, 0.5f, false, 0.5f, 0.05f},  // half of 1 between 30 % and 50 % left
        {155.0f, 0.29f, 0.5f, false, 0.0f, 0.25f}, // below 30 %: falls fast
        {130.0f, 1.0f, 0.2f, true, 1.0f, 0.01f},   // sunk once: rises five times slower
        {30.0f, 1.0f, 0.2f, true, 0.0f, 0.05f},    // but falls as fast as ever
    };
    for (const auto& c : cases) {
        float target = -1.0f;
        float rate = -1.0f;
        dcVurnPed::MoodTarget(c.kmh, c.ratio, c.mood, c.fell, target, rate);
        EXPECT_NEAR(target, c.target, 1e-5f) << c.kmh << " km/h, ratio " << c.ratio;
        EXPECT_NEAR(rate, c.rate, 1e-6f) << c.kmh << " km/h, ratio " << c.ratio;
    }
    // At 155 km/h the mood rises to 1 and stays clamped there.
    float mood = 0.5f;
    for (int32_t i = 0; i < 100000; ++i)
        mood = dcVurnPed::NextMood(mood, false, 155.0f, 1.0f, 0.1f);
    EXPECT_EQ(mood, 1.0f);
}

class FareRide : public cabtest::CabCity {
protected:
    // A passenger riding a cab standing at the spawn point, with the time
    // limit and mood given.
    dcVurnPed* Rider(float timeLimit, float timeLeft, float mood)
    {
        if (!cab) {
            cab = AddCab({200.0f, 0.0f, 20.0f});
            Step(75);
        }
        dcVurnPed* fare = AddFare();
        fare->AssignFare({200.0f, 0.0f, 80.0f}, dcQuaternionIdentity, dropPoints[0].get(), timeLimit, 200.0f);
        fare->neverGivesUp = 0;
        fare->timeLeft = timeLeft;
        fare->mood = mood;
        dcVurnPed* self = fare;
        cab->HandleMessage(dcMsgVurnPedPickup, &self, 4, 0);
        EXPECT_EQ(cab->GetPassenger(), fare);
        EXPECT_EQ(fare->GetCab(), cab);
        return fare;
    }

    dcVurn_S* cab = nullptr;
};

TEST_F(FareRide, GivesUpUnpaidWhenTimeOrMoodRunOut)
{
    const struct {
        const char* what;
        float timeLeft;
        float mood;
        bool neverGivesUp;
        bool leaves;
    } cases[] = {
        {"time left", 50.0f, 0.5f, false, false},
        {"no time left", 0.001f, 0.5f, false, true},
        {"mood sunk", 50.0f, 0.049f, false, true},
        {"the special passenger never gives up", 0.001f, 0.01f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dcVurnPed* fare = Rider(100.0f, c.timeLeft, c.mood);
        fare->neverGivesUp = c.neverGivesUp ? 1 : 0;
        const int32_t cash = cab->cash;
        Step(3);
        EXPECT_EQ(fare->IsRiding(), !c.leaves);
        EXPECT_EQ(cab->GetPassenger() != nullptr, !c.leaves);
        EXPECT_EQ(cab->cash, cash) << "nobody pays on the way";
        if (c.leaves) {
            EXPECT_EQ(fare->GetDestination(), nullptr);
            EXPECT_FALSE(dropPoints[0]->GetScene()) << "the drop point leaves the scene with it";
        }
        fares.clear();
        EXPECT_EQ(cab->passenger, nullptr) << "a passenger going away leaves the cab";
    }
}

TEST_F(FareRide, MoodFallsFastWithLittleTimeLeftAndRecoversSlowlyOnceSunk)
{
    // Below 30 % of the time left, in a standing cab: toward 0 at 0.25.
    dcVurnPed* fare = Rider(100.0f, 20.0f, 0.5f);
    Step(75);
    EXPECT_NEAR(fare->mood, 0.5f * std::pow(1.0f - 0.25f * cabtest::kDt, 75.0f), 0.002f);
    EXPECT_EQ(fare->moodFell, 0);
    Step(75 * 3);
    EXPECT_LT(fare->mood, 0.3f);
    EXPECT_EQ(fare->moodFell, 1);

    // With time again and a fast cab, it rises at a fifth of the rate.
    fare->timeLeft = 100.0f;
    const float before = fare->mood;
    cab->SetVelocity({-130.0f * cabtest::kKmh, 0.0f, 0.0f});
    float dt = cabtest::kDt;
    fare->HandleMessage(dcMsgUpdate, &dt, 4, 0);
    const float target = 1.0f;
    const float kmh = cab->GetLinearVelocity().Length() * 0.36f;
    ASSERT_NEAR(kmh, 130.0f, 1.0f);
    EXPECT_NEAR(fare->mood, before + (target * (kmh - 30.0f) / 100.0f - before) * 0.01f * dt, 1e-4f);
}

TEST_F(FareRide, ARideWithoutTimeAllowedNeverTurnsTheMoodIntoNaN)
{
    dcVurnPed* fare = Rider(0.0f, 0.0f, 0.5f);
    fare->neverGivesUp = 1;
    Step(10);
    EXPECT_TRUE(std::isfinite(fare->mood));
    EXPECT_LT(fare->mood, 0.5f) << "no time left: the mood falls";
}

} // namespace
