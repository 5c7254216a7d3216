/*
 * Stores one car-camera slot as a 45-byte file and loads it back. Writer and reader share one
 * unpadded layout: a 3-byte mark, an int32, then six fields at fixed places, so a change to the
 * order or size of one must be made in the other.
 */
#include "game/layer/dcCameraSlotFile.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcWriteFile.h"

#include <cstring>
#include <memory>

// Both functions pass the lengths 12 and 16 as plain numbers, so a type that grew would be stored
// only in part.
static_assert(sizeof(dcVector3) == 12 && sizeof(dcQuaternion) == 16, "the file holds plain floats");

bool dcWriteCameraSlot(const dcString& fileName, const dcCameraSlot& slot)
{
    dcWriteFile file(fileName);
    if (!file.IsOpen()) {
        dcLogger::Print(dcGetLogger(), "Cannot write %s", fileName.c_str());
        return false;
    }
    file.Write("DC2", 3);
    file.WriteInt(0);
    file.Write(&slot.offset, 12);
    file.Write(&slot.orientation, 16);
    file.WriteFloat(slot.distance);
    file.WriteFloat(slot.lerp);
    file.WriteChar(slot.viewCar);
    file.WriteChar(slot.attached);
    return file.Close();
}

dcCameraSlotRead dcReadCameraSlot(const dcString& fileName, dcCameraSlot& slot)
{
    std::unique_ptr<dcFile> file(dcOpenFile(fileName));
    char magic[3] = {0, 0, 0};
    if (file->size < 10 || file->Read(magic, 3) != 3 || std::memcmp(magic, "DC2", 3) != 0)
        return dcCameraSlotRead::Missing;
    // The call still matters: it moves the position from byte 4's start at 3 to 7, where the
    // offset begins.
    file->ReadInt(); // written 0, never read
    // Field by field, so a file cut short keeps what it does hold.
    struct Field {
        void* place;
        int32_t size;
    };
    // A file of 37 bytes fills offset (7 to 18) and orientation (19 to 34); distance then finds 2
    // bytes of its 4, so the loop stops at byte 35.
    const Field fields[] = {{&slot.offset, 12}, {&slot.orientation, 16}, {&slot.distance, 4},
                            {&slot.lerp, 4},    {&slot.viewCar, 1},      {&slot.attached, 1}};
    dcCameraSlotRead result = dcCameraSlotRead::Whole;
    for (const Field& f : fields) {
        if (file->Remaining() < f.size) {
            dcLogger::Print(dcGetLogger(), "%s is cut short; the slot keeps its defaults from byte %d",
                            fileName.c_str(), file->Tell());
            result = dcCameraSlotRead::Short;
            break;
        }
        file->Read(f.place, f.size);
    }
    // A byte reads true when it is not zero.
    slot.viewCar = slot.viewCar != 0 ? 1 : 0;
    slot.attached = slot.attached != 0 ? 1 : 0;
    return result;
}
