// The .CAM file of one car-camera slot ("Vehicles\<type>\<n>.CAM", 45 bytes):
// "DC2", an int32 0, offset, orientation, distance, lerp, view car and
// attached. SAVECARCAM writes it; the car types read it back.
#pragma once

#include "engine/core/dcString.h"
#include "game/layer/dcCameraSlot.h"

#include <cstdint>

// Bytes of a whole .CAM file.
constexpr int32_t kCameraSlotFileSize = 45;

// Writes the slot straight to disk, replacing any earlier file; false (with
// a log line) when the file cannot be created.
bool dcWriteCameraSlot(const dcString& fileName, const dcCameraSlot& slot);

// The answer of a read: Missing for a file that is absent, shorter than 10
// bytes or not opening with "DC2" (the slot is untouched); Short for one cut
// before its end (the fields read are set, the rest keep what the slot held,
// and a line is logged); Whole otherwise.
enum class dcCameraSlotRead { Missing, Short, Whole };
dcCameraSlotRead dcReadCameraSlot(const dcString& fileName, dcCameraSlot& slot);
