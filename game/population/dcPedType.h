// A kind of pedestrian: its name (its folder under "Pedestrians"), its body
// and a skeleton instance the kind shares for previews. The pedestrian types
// form one program-wide list. As yet a stand-in: the demo walker is the only
// kind; looks, sounds and behaviour come with the population itself.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcString.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcMesh;
class dcSkeleton;

struct dcPedType {
    dcPedType();
    ~dcPedType();

    // The folder name under "Pedestrians".
    dcString name;
    // "Pedestrians\<name>\Body.DCM" and its skeleton, shared by the previews.
    std::unique_ptr<dcMesh> body;
    std::unique_ptr<dcSkeleton> skeleton;

    // A type of that folder, its body read.
    static std::unique_ptr<dcPedType> Make(const dcString& name);
    // Draws the body at the matrix with the shared skeleton, for one pass.
    void RenderAt(const dcMatrix& world, int32_t pass);
};

// The pedestrian types; never freed while the program runs.
std::vector<std::unique_ptr<dcPedType>>& dcPedTypes();
// Fills the list when it is empty: the walker, when its body is there.
void dcLoadPedTypes();
// The type of the upper-cased name; a name no type has logs "Unable to find
// Ped: %s" and gives the first type. Null (logged) when there are none.
dcPedType* dcFindPedType(const dcString& name);
