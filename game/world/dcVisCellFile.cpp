// The reader of the visibility cell file "Misc\World.DCV".
#include "game/world/dcOcclusionGrid.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcEntity.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFile.h"
#include "engine/files/dcFileSystem.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcWorldHost.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A cell's box and its object count: the least a cell takes.
constexpr int32_t kCellBytes = 28;
// The most object numbers whose lookups a load keeps.
constexpr int64_t kMaxNamedTable = 1 << 20;

int32_t ReadInt(dcFile* file)
{
    int32_t v = 0;
    dcStreamReadDword(file, &v);
    return v;
}

float ReadFloat(dcFile* file)
{
    float v = 0.0f;
    dcStreamReadDword(file, &v);
    return v;
}

dcBox ReadBox(dcFile* file)
{
    dcBox box;
    box.centre.x = ReadFloat(file);
    box.centre.y = ReadFloat(file);
    box.centre.z = ReadFloat(file);
    box.halfExtents.x = ReadFloat(file);
    box.halfExtents.y = ReadFloat(file);
    box.halfExtents.z = ReadFloat(file);
    return box;
}

} // namespace

bool dcOcclusionGrid::LoadCells(const dcString& fileName, int32_t idBase)
{
    dcWorldHost* game = dcGetWorldHost();
    return LoadCells(fileName, idBase, game ? game->GetScene() : nullptr);
}

bool dcOcclusionGrid::LoadCells(const dcString& fileName, int32_t idBase, dcScene* scene)
{
    // Read whole at once: a cell file is many four-byte reads, each a call
    // into the package's inflater otherwise.
    std::unique_ptr<dcFile> file;
    {
        const std::unique_ptr<dcFile> opened(dcOpenFile(fileName));
        if (!opened)
            return false;
        file = std::make_unique<dcMemoryFile>(*opened);
    }
    return LoadCells(*file, idBase, scene);
}

bool dcOcclusionGrid::LoadCells(dcFile& stream, int32_t idBase, dcScene* scene)
{
    dcFile* const file = &stream;
    const char* name = stream.name.c_str();
    char magic[3] = {0, 0, 0};
    if (file->size >= 10)
        file->Read(magic, 3);
    if (file->size < 10 || std::memcmp(magic, "DC2", 3) != 0) {
        dcLogger::Error(dcGetLogger(), "%s is not a visibility cell file", name);
        return false;
    }
    const int32_t version = ReadInt(file);
    if (version != 1) {
        dcLogger::Error(dcGetLogger(), "%s is obsolete", name);
    } else {
        const int32_t cellsOnShortSide = ReadInt(file);
        if (cellsOnShortSide > 0 && cellsOnShortSide <= kMaxCellsOnShortSide)
            m_cellsOnShortSide = cellsOnShortSide;
        else
            dcLogger::Error(dcGetLogger(), "%s: %d cells on the short side refused, %d kept", name, cellsOnShortSide,
                            m_cellsOnShortSide);
        m_worldBox = ReadBox(file);
    }

    const int32_t count = ReadInt(file);
    m_cells.clear();
    ResetMembers();
    if (count < 0) {
        dcLogger::Error(dcGetLogger(), "%s: a cell count of %d; no cells read", name, count);
        return true;
    }
    // Never more room than the bytes left can fill.
    m_cells.reserve(static_cast<size_t>(std::min(count, file->Remaining() / kCellBytes)));
    // Numbers that name an entity of another kind: a file written for other
    // ids, or a world whose load made other entities between its objects.
    int32_t notWorldObjects = 0;
    int32_t firstNotWorldObject = 0;
    // An object is listed by hundreds of cells: each number is looked up in
    // the scene once. The table covers the numbers the scene's ids so far
    // can give; any other is looked up each time.
    enum : uint8_t { kUnknown, kWorldObject, kOther };
    struct Named {
        dcEntity* entity = nullptr;
        uint8_t kind = kUnknown;
    };
    const int64_t tableSize =
        scene ? std::clamp<int64_t>(int64_t{scene->GetNextId()} - idBase + 33, 0, kMaxNamedTable) : 0;
    std::vector<Named> named(static_cast<size_t>(tableSize));
    std::vector<int32_t> numbers;
    for (int32_t c = 0; c < count; ++c) {
        if (file->Remaining() < kCellBytes) {
            // Cut short: the cells that are there keep their place.
            dcLogger::Error(dcGetLogger(), "%s: %d cells do not fit in the file; the %d there are read", name, count,
                            c);
            break;
        }
        const dcBox box = ReadBox(file);
        const int32_t objects = ReadInt(file);
        if (objects < 0 || objects > file->Remaining() / 4) {
            // Nothing after a damaged count can be found again: the cells
            // read before it stay.
            dcLogger::Error(dcGetLogger(), "%s: cell %d lists %d objects, more than the file holds; reading stops",
                            name, c, objects);
            break;
        }
        // Made in place, its list sized once and filled through a pointer: a
        // copy of each cell and its list's growth by doubling cost more than
        // the cells' reading.
        dcVisCell& cell = m_cells.emplace_back();
        cell.box = box;
        numbers.resize(static_cast<size_t>(objects));
        if (objects > 0 && file->Read(numbers.data(), objects * 4) != objects * 4)
            numbers.clear();
        cell.objects.Resize(static_cast<int32_t>(numbers.size()));
        dcEntity** kept = cell.objects.Data();
        for (const int32_t number : numbers) {
            const bool tabled = number >= 0 && number < tableSize;
            Named looked;
            if (tabled) {
                looked = named[static_cast<size_t>(number)];
                // Half a million numbers, most of them a world object met
                // before: one test each.
                if (looked.kind == kWorldObject) {
                    *kept++ = looked.entity;
                    continue;
                }
            }
            if (looked.kind == kUnknown) {
                const int64_t id = int64_t{number} + idBase - 32;
                if (scene && id > 0 && id <= INT32_MAX)
                    looked.entity = scene->Find(static_cast<int32_t>(id));
                // Only world objects live as long as the cells: anything
                // else (the game mode, a manager) may be deleted by a reset.
                looked.kind =
                    looked.entity && looked.entity->HandlesMessage(dcMsgOcclusionData) ? kWorldObject : kOther;
                if (looked.kind == kWorldObject)
                    m_members.insert(looked.entity);
                if (tabled)
                    named[static_cast<size_t>(number)] = looked;
            }
            if (looked.kind == kWorldObject) {
                *kept++ = looked.entity;
            } else if (looked.entity && notWorldObjects++ == 0) {
                firstNotWorldObject = number;
            }
        }
        cell.objects.Resize(static_cast<int32_t>(kept - cell.objects.Data()));
    }
    if (notWorldObjects > 0)
        dcLogger::Warning(dcGetLogger(),
                          "%s: %d object numbers name no world object (the first %d); they are skipped", name,
                          notWorldObjects, firstNotWorldObject);
    return true;
}
