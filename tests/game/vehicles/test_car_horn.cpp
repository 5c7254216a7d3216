// The horn slot of the networked car forms: a police type gets a siren,
// every other type a horn, each with the type's horn sound and bound to the
// car, following the horn button's rule (held or toggled, one record per
// change, the siren's fade and halos), and released when the car leaves the
// scene or is deleted built.
#include "engine/physics/dcPhysicsWorld.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarHorn.h"
#include "game/vehicles/dcCarNet.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::S;
using CarHornSlot = gametest::DemoCityTest;

enum class Form { Simulating, Client };

dcCar* MakeCar(Form form, dcCarType* type)
{
    if (form == Form::Simulating)
        return new dcCar_S(type);
    return new dcCar_C(type);
}

// The horn button's rule, through the on and off records the object sends
// itself: a horn sounds while the button is held, one record on the press
// and one on the release; a siren toggles on each press, fades in while on
// and out while off, its halos' phases running at 8 a second.
void ExpectTheButtonsRule(dcCarHorn& horn, bool siren, size_t copLights)
{
    const int32_t records = horn.records;
    EXPECT_FALSE(horn.active);
    horn.OnTrigger(true, true);
    EXPECT_TRUE(horn.active) << "on at the press";
    EXPECT_EQ(horn.records, records + 1);
    horn.OnTrigger(true, false);
    horn.Update(0.02f);
    EXPECT_TRUE(horn.active) << "on while held";
    EXPECT_EQ(horn.records, records + 1) << "one record for the hold";
    auto* wail = dynamic_cast<dcPoliceSiren*>(&horn);
    if (siren) {
        ASSERT_NE(wail, nullptr);
        EXPECT_EQ(wail->halos.size(), copLights);
        EXPECT_FLOAT_EQ(wail->fade, 0.12f);
        const std::vector<dcSirenHalo> before = wail->halos;
        wail->Update(0.05f);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_FLOAT_EQ(wail->halos[i].phase, before[i].phase + 0.4f);
        // Released, it stays on; the next press switches it off.
        horn.OnTrigger(false, false);
        EXPECT_TRUE(horn.active);
        horn.OnTrigger(true, true);
        EXPECT_FALSE(horn.active);
        EXPECT_EQ(horn.records, records + 2);
        horn.Update(0.1f);
        EXPECT_NEAR(wail->fade, 0.42f - 0.4f, 1e-5f);
    } else {
        EXPECT_EQ(wail, nullptr);
        horn.OnTrigger(false, false);
        EXPECT_FALSE(horn.active) << "off at the release";
        EXPECT_EQ(horn.records, records + 2);
        horn.OnTrigger(false, false);
        EXPECT_EQ(horn.records, records + 2) << "one record for the silence";
    }
    // Start and Stop as the records run them.
    horn.Start();
    EXPECT_TRUE(horn.active);
    horn.Stop();
    EXPECT_FALSE(horn.active);
}

TEST_F(CarHornSlot, PoliceTypesGetASirenOthersAHornReleasedWhenTheCarLeaves)
{
    struct Case {
        const char* fileName;
        bool siren;
    };
    // Upper-cased before the test; only the start counts.
    const Case cases[] = {{"DEMO", false},   {"Police", true}, {"police2", true}, {"POLICECAR", true},
                          {"Polic", false},  {"CopPolice", false}};
    const dcString kept = demo->fileName;
    for (Form form : {Form::Simulating, Form::Client}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fileName) + (form == Form::Simulating ? " simulating" : " client"));
            demo->fileName = S(c.fileName);
            std::unique_ptr<dcCar> car(MakeCar(form, demo));
            EXPECT_EQ(car->horn, nullptr);
            car->AddToScene(&World().GetPhysicsWorld());
            ASSERT_NE(car->horn, nullptr);
            EXPECT_EQ(dynamic_cast<dcPoliceSiren*>(car->horn) != nullptr, c.siren);
            EXPECT_EQ(car->horn->GetCar(), car.get());
            EXPECT_EQ(std::string(car->horn->GetSoundName().c_str()),
                      std::string("Vehicles\\") + c.fileName + "\\Horn.wav");
            ExpectTheButtonsRule(*car->horn, c.siren, car->GetCarType()->copLights.size());
            car->RemoveFromScene(&World().GetPhysicsWorld());
            EXPECT_EQ(car->horn, nullptr);
            // Back in the scene: a fresh one.
            car->AddToScene(&World().GetPhysicsWorld());
            EXPECT_NE(car->horn, nullptr);
            // Deleted while built: the destructor's teardown releases it
            // (the leak check of the sanitizer build shows a miss).
        }
    }
    demo->fileName = kept;
}

TEST(CarHornObjects, WithoutACarEveryOperationIsSafe)
{
    dcCarType type;
    type.fileName = S("Police");
    for (dcCarHorn* horn : {dcMakeCarHorn(type), static_cast<dcCarHorn*>(new dcCarHorn(S("x")))}) {
        EXPECT_EQ(horn->GetCar(), nullptr);
        horn->OnTrigger(false, false);
        horn->Update(0.0f);
        horn->Start();
        horn->Stop();
        horn->Attach(nullptr);
        EXPECT_EQ(horn->GetCar(), nullptr);
        delete horn;
    }
    // The type's name is read, not changed, by the upper-casing.
    EXPECT_STREQ(type.fileName.c_str(), "Police");
}

} // namespace
