// The horn slot of the networked car forms: a police type gets a siren,
// every other type a horn, each with the type's horn sound and bound to the
// car, and released when the car leaves the scene or is deleted built.
#include "engine/physics/dcPhysicsWorld.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarHorn.h"
#include "game/vehicles/dcCarNet.h"
#include "tests/game/vehicles/DemoCarKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
            // The empty operations are safe to call in any order.
            car->horn->OnTrigger(true, true);
            car->horn->Start();
            car->horn->Update(0.02f);
            car->horn->Stop();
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
