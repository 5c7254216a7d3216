// A model of car as the game knows it before a car of it exists. As yet the
// type carries its identity (id, folder name) and its ten camera slots,
// read from "Vehicles\<fileName>\<k>.CAM"; the handling, meshes and mount
// points come with the cars themselves. The player car types form one
// program-wide list, filled before a level runs.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcString.h"
#include "game/world/dcCameraSlot.h"

#include <cstdint>
#include <memory>
#include <vector>

struct dcCarType {
    // The hash of the upper-cased file name: network records and the car
    // choice name a type by it.
    int32_t id = 0;
    // The listed file name without ".TXC"; also the type's folder under
    // "Vehicles".
    dcString fileName;
    // Indexed by camera mode 0..9.
    dcCameraSlot cameras[kCarCameraSlots];

    // A type of that file name, its slots read from its folder.
    static std::unique_ptr<dcCarType> Make(const dcString& fileName);
    // Reads the ten slots; a missing file gives the slot distance 100,
    // lerp 1, the car in view and not attached, and logs "%s is missing!".
    void LoadCameras();
    // Draws the type as a car of it would stand at the matrix, for one pass.
    void DrawPreviewPass(const dcMatrix& world, int32_t pass);
};

// The player car types, in name order once loaded; never freed while the
// program runs.
std::vector<std::unique_ptr<dcCarType>>& dcPlayerCarTypes();

// Fills the player list from "Vehicles\*.TXC" when it is empty; a second
// call changes nothing.
void dcLoadCarTypes();

// The index in the player list of the type whose id is the hash of the
// upper-cased name; a name no type has gives a random index when asked for
// one (rand() modulo the count), else -1. An empty list gives -1.
int32_t dcCarTypeIndexByName(const dcString& name, bool randomIfMissing);
