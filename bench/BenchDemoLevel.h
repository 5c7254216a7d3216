// Level 0 of the demo data played as the program plays it, for the
// benchmarks of the game's step and of its drawn frame: the engine on the
// demo's language with the keys bound as shipped and the game's hooks, the
// level started as the mission menu starts it, the cab taken by Return,
// seven more cars of the demo type on Main Street, the traffic fleet at
// density 1 and all 64 pedestrians out. One engine frame is one fixed step.
#pragma once

#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/input/dcInputCode.h"
#include "engine/render/D3D9Video.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcDisplayModes.h"
#include "game/modes/dcGameFactory.h"
#include "game/modes/dcVurnGame.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedestrians.h"
#include "game/population/dcTraffic.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcFixedStep.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/services/dcKeyBindings.h"
#include "os/osClock.h"
#include "os/osGpuDevice.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/KeyDevice.h"
#include "tools/fixtures/WorkDir.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// A frame clock that moves exactly one fixed step per frame: its counter
// counts steps, its milliseconds follow.
class StepClock : public osClock {
public:
    static constexpr float kStepsPerSecond = 75.0f;

    uint32_t Milliseconds() const override
    {
        return 1000u + static_cast<uint32_t>(static_cast<double>(steps) * 1000.0 / kStepsPerSecond);
    }
    bool QueryFrequency(int64_t& frequency) const override
    {
        frequency = static_cast<int64_t>(kStepsPerSecond);
        return true;
    }
    bool QueryCounter(int64_t& count) const override
    {
        count = steps;
        return true;
    }
    int64_t steps = 0;
};

struct DemoLevel {
    static constexpr int32_t kOtherCars = 7;

    // The engine started (on the headless device at width x height, or
    // without a device when width is 0) and level 0 loaded with the cab
    // taken; false, with `why`, when it could not be.
    bool TakeCab(int32_t width = 0, int32_t height = 0)
    {
        if (!dcWriteDemoData(dir.Path()))
            return Fail("the demo data could not be written");
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(dcString::FromChars("Data.DCP")));
        dcEngine* engine = dcGetEngine();
        engine->Init(1);
        if (width > 0) {
            video = static_cast<D3D9Video*>(dcCreateVideo());
            video->Init(nullptr, {width, height});
            if (!video->Gpu())
                return Fail("no headless GL device");
        }
        dcSetInputDevice(&keys);
        engine->Start(video, nullptr, &keys, dcString::FromChars("English"));
        dcSetDefaultKeyBindings();
        dcInstallGameHooks();
        layer = std::make_unique<dcGameLayer>(video);
        engine->SetClock(&clock);
        engine->Begin();

        dcGetConfig().currentLevel = 0;
        screen = std::make_unique<dcVurnLoadScreen>(0);
        screen->deleteOnPop = false;
        engine->SwitchMLP(screen.get(), true);
        for (int32_t i = 0; i < 5000 && engine->GetActiveMLP() != layer.get(); ++i)
            Frame();
        mode = dynamic_cast<dcVurnGame*>(layer->GetGame());
        if (!mode || mode->Choice().Count() < 1)
            return Fail("level 0 did not load into the cab game");
        keys.Press(dcKeyReturn);
        for (int32_t i = 0; i < 20 && mode->state != dcVurnGame::kPlaying; ++i)
            Frame();
        keys.Release(dcKeyReturn);
        keys.EndStep();
        if (mode->state != dcVurnGame::kPlaying || !mode->GetCab())
            return Fail("Return did not take the cab");
        return true;
    }

    // Seven more cars of the demo type on Main Street, each in its lane
    // (eastward south of the middle, westward north of it) with the
    // throttle held, as drivers would hold it; then the traffic at density
    // 1 and every pedestrian out.
    bool FillTheStreet()
    {
        dcCarType* demo = dcFindCarType(dcString::FromChars("demo"));
        if (!demo)
            return Fail("no demo car type");
        for (int32_t i = 0; i < kOtherCars; ++i) {
            const bool east = i % 2 == 0;
            Start start;
            start.at = {-900.0f + 300.0f * static_cast<float>(i), 5.0f, east ? -20.0f : 20.0f};
            dcMatrix look = dcMatrixIdentity;
            dcMatrixLookDirection(look, {east ? 1.0f : -1.0f, 0.0f, 0.0f});
            start.rotation = dcQuatFromMatrix(look);
            auto* car = new dcCar_S(demo);
            if (!car->SpawnAt(0, start.at, start.rotation, dcVector3Zero))
                return Fail("a car could not be spawned");
            car->SetThrottle(0.7f);
            cars.push_back(car);
            starts.push_back(start);
        }
        auto* traffic = dynamic_cast<dcTraffic_S*>(layer->traffic);
        auto* peds = dynamic_cast<dcPedestrians*>(layer->pedestrians);
        if (!traffic || !peds)
            return Fail("the level made no traffic or pedestrian manager");
        dcGetPopulationMakers().setDensity(traffic, 1.0f);
        peds->density = 1.0f;
        return true;
    }

    // One engine frame of one fixed step, finished by the GPU when there is one.
    void Frame()
    {
        keys.asked.clear();
        dcFixedStep::Accumulator() = -1e-5f;
        ++clock.steps;
        dcGetEngine()->Tick();
        if (video && video->Gpu())
            video->Gpu()->Finish();
    }

    // The level's clock kept from running out and the cab kept whole.
    void KeepPlaying()
    {
        mode->timeLeft = 170.0f;
        if (dcVurn_S* cab = mode->GetCab())
            cab->health = std::max(cab->health, 500.0f);
    }

    int32_t TrafficOut() const
    {
        auto* traffic = dynamic_cast<dcTraffic*>(layer->traffic);
        return traffic ? static_cast<int32_t>(traffic->Active().size()) : 0;
    }
    int32_t TrafficFleet() const
    {
        auto* traffic = dynamic_cast<dcTraffic*>(layer->traffic);
        return traffic ? static_cast<int32_t>(traffic->Active().size() + traffic->Parked().size()) : 0;
    }
    int32_t PedestriansOut() const
    {
        auto* peds = dynamic_cast<dcPedestrians*>(layer->pedestrians);
        return peds ? static_cast<int32_t>(peds->Active().size()) : 0;
    }

    struct Start {
        dcVector3 at;
        dcQuaternion rotation;
    };

    fixtures::WorkDir dir;
    fixtures::KeyDevice keys;
    StepClock clock;
    D3D9Video* video = nullptr;
    std::unique_ptr<dcGameLayer> layer;
    std::unique_ptr<dcVurnLoadScreen> screen;
    dcVurnGame* mode = nullptr;
    std::vector<dcCar_S*> cars;
    std::vector<Start> starts;
    std::string why;

private:
    bool Fail(const char* reason)
    {
        why = reason;
        return false;
    }
};

} // namespace bench
