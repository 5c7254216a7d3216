// Car-camera slot files (.CAM): the input as one slot file, read into a
// slot that holds the missing-file values, whose fields are then touched.
#include "game/layer/dcCameraSlotFile.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* name = "Vehicles\\Fuzz\\0.CAM";
    fuzzkit::SetFile(name, data, size);
    dcCameraSlot slot;
    slot.distance = 100.0f;
    slot.lerp = 1.0f;
    slot.viewCar = 1;
    const dcCameraSlotRead read = dcReadCameraSlot(dcString::FromChars(name), slot);
    volatile float keep = slot.offset.x + slot.offset.y + slot.offset.z + slot.orientation.x + slot.orientation.y +
                          slot.orientation.z + slot.orientation.w + slot.distance + slot.lerp + slot.viewCar +
                          slot.attached + static_cast<float>(read);
    (void)keep;
    return 0;
}
