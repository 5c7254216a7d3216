// Visibility cell files (.DCV): the input as "Misc\World.DCV", read into a
// grid whose object numbers are looked up in a scene of a few world objects;
// then the camera stands at points in and around the box the file gave, and
// each query may only reach the cells there are.
#include "engine/core/dcCamera.h"
#include "engine/core/dcScene.h"
#include "game/world/dcOcclusionGrid.h"
#include "game/world/dcWorldObject.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

class FuzzScene : public dcScene {
public:
    FuzzScene() { m_nextId = 3; }
    uint32_t NextId() override { return m_nextId++; }
};

// Ids 3 to 10, as the seeds' object numbers name them with id base 3.
struct Objects {
    Objects()
    {
        for (int32_t i = 0; i < 8; ++i) {
            list.push_back(std::make_unique<dcWorldObject>());
            scene.Add(list.back().get());
        }
    }
    FuzzScene scene;
    std::vector<std::unique_ptr<dcWorldObject>> list;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Objects objects;
    const char* name = "Misc\\World.DCV";
    fuzzkit::SetFile(name, data, size);
    dcOcclusionGrid grid;
    objects.scene.AddListener(&grid);
    grid.LoadCells(dcString::FromChars(name), 3, &objects.scene);

    const dcBox box = grid.GetWorldBox();
    const dcVector3& c = box.centre;
    const dcVector3& h = box.halfExtents;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const dcVector3 points[] = {
        {c.x - h.x, 0.0f, c.z - h.z}, c, {c.x + h.x, 0.0f, c.z + h.z}, {c.x + h.x * 0.99f, 0.0f, c.z - h.z * 0.5f},
        {nan, 0.0f, 0.0f},
    };
    dcCamera camera;
    for (const dcVector3& p : points) {
        camera.SetPosition(p);
        grid.VisTest(&camera, 1, 31);
        grid.RenderPass(&camera, 1, 1);
    }
    objects.scene.RemoveListener(&grid);
    return 0;
}
