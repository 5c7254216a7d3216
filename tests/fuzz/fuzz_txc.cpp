// Car definitions (.TXC): the input as one player type's file and then as a
// traffic type's, each loaded into a type whose fields are then touched.
#include "game/vehicles/dcCarType.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>

namespace {

float Touch(const dcCarType& type)
{
    float sum = type.driveSpeed + type.drivePower + type.mass + type.spare4 + type.collisionBox.centre.y +
                static_cast<float>(type.gearCount) + static_cast<float>(type.name.Length());
    for (const dcVector3& w : type.wheelPos)
        sum += w.x + w.y + w.z;
    for (const auto* list : {&type.headLights, &type.tailLights, &type.reverseLights})
        for (const dcCarLightPoint& l : *list)
            sum += l.position.y + l.colour[0] + l.colour[1] + l.colour[2];
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::SetFile("Vehicles\\Fuzz.TXC", data, size);
    fuzzkit::SetFile("Vehicles\\Traffic\\Fuzz.TXC", data, size);
    float sum = 0.0f;
    for (bool traffic : {false, true}) {
        dcCarType type;
        type.Load(dcString::FromChars("Fuzz.TXC"), traffic);
        sum += Touch(type);
    }
    volatile float keep = sum;
    (void)keep;
    return 0;
}
