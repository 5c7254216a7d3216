// What the benchmarks on the demo road stand on: the demo data written and
// mounted, a game layer without a device, the city "Maps\Test.DCW" loaded
// through all its load steps, and the car types.
#pragma once

#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldFile.h"
#include "tools/dcmkdata/DemoData.h"
#include "tools/fixtures/WorkDir.h"

#include <memory>

namespace bench {

struct DemoCity {
    // The demo car type, null when the city did not load.
    dcCarType* Load()
    {
        if (!dcWriteDemoData(dir.Path()))
            return nullptr;
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(dcString::FromChars("Data.DCP")));
        dcResourceFactory().AddFolder("Models");
        layer = std::make_unique<dcGameLayer>(nullptr);
        dcWorld& world = layer->GetWorld();
        world.SetFileName(dcString::FromChars("Maps\\Test.DCW"));
        for (int32_t step = 0; step < dcWorldLoadStepCount; ++step) {
            int32_t sub = 0;
            for (int32_t calls = 0; calls < 100000; ++calls)
                if (dcWorldLoadSteps()[static_cast<size_t>(step)](world, sub) == 1.0f)
                    break;
        }
        dcLoadCarTypes();
        return dcFindCarType(dcString::FromChars("demo"));
    }

    fixtures::WorkDir dir;
    std::unique_ptr<dcGameLayer> layer;
};

} // namespace bench
