// Decides each frame which entities are drawn. World objects are reached
// through a grid of cells over the world's ground: the file "Misc\World.DCV"
// lists, per cell, the objects that can be seen from it, and only those of
// the camera's cell are tested. Every other drawable entity is asked each
// frame whether it is in view, and the grid delivers "dcRender" for each
// pass to the ones in view and to those drawn without a test. Held by the
// world, attached to the game scene as a listener.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/core/dcCamera.h"
#include "engine/core/dcSceneListener.h"
#include "engine/core/dcString.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class Video;
class dcEntity;
class dcFile;
class dcScene;

struct dcVisCell {
    dcBox box;
    // Not owned: the world objects visible from the cell.
    dcArray<dcEntity*> objects;
};

// Columns along X and rows along Z of a grid whose shorter side has
// cellsOnShortSide cells; both 0 when the box has no extent along X or Z or
// the grid would be absurdly large.
struct dcGridSize {
    int32_t columns;
    int32_t rows;
};

class dcOcclusionGrid : public dcSceneListener {
public:
    static constexpr int32_t kDefaultCellsOnShortSide = 70;
    // Sane limits on what a file or a world box asks for.
    static constexpr int32_t kMaxCellsOnShortSide = 4096;
    static constexpr int64_t kMaxCells = 1 << 22;

    dcOcclusionGrid();
    ~dcOcclusionGrid() override = default;

    // World objects (they handle "dcOcclusionData") are reached through the
    // cells; other entities that handle "dcVisTest" are asked every frame;
    // those that handle only "dcRender" are drawn every frame. An entity
    // that leaves the scene leaves every list, the cells' included.
    void OnAdd(dcEntity* entity) override;
    void OnRemove(dcEntity* entity) override;
    void OnDestroy(dcEntity* entity) override;
    // Forgets the scene's entities before the scene replays them.
    void Clear() override;

    // Reads the cell file; objects are looked up in the game scene (or the
    // given one) by instance id = object number + idBase - 32, and only
    // world objects are taken. False when the file is missing or not a cell
    // file (the cells stay as they were).
    bool LoadCells(const dcString& fileName, int32_t idBase);
    bool LoadCells(const dcString& fileName, int32_t idBase, dcScene* scene);
    // The same from a stream already open (read from its start).
    bool LoadCells(dcFile& file, int32_t idBase, dcScene* scene);
    // The default grid over the box, with empty cells (no cell file).
    void BuildCells(const dcBox& worldBox);
    // Asked every frame besides the cells' objects (no cell file).
    void AddTested(dcEntity* entity);
    // The cells and the tested list go with the world objects they name.
    void ClearObjects();

    // The visibility query: the camera cell's objects queue their geometry;
    // the entities in view are kept for RenderPass.
    void VisTest(dcCamera* camera, int32_t firstPass, int32_t passCount);
    // "dcRender" for each pass of the range to the entities in view, then
    // to those drawn without a test.
    void RenderPass(dcCamera* camera, int32_t firstPass, int32_t passCount);
    // Debug: the cells in view as box edges, red when empty, else white.
    void DrawCells(dcCamera* camera);

    static dcGridSize GridSize(const dcBox& box, int32_t cellsOnShortSide);
    // The index of the cell under a point, -1 outside the grid or beyond the
    // cells there are.
    int32_t CellIndexAt(const dcVector3& point) const;

    void SetWorldBox(const dcBox& box) { m_worldBox = box; }
    const dcBox& GetWorldBox() const { return m_worldBox; }
    int32_t GetCellsOnShortSide() const { return m_cellsOnShortSide; }
    void SetVideo(Video* video) { m_video = video; }

    const std::vector<dcVisCell>& Cells() const { return m_cells; }
    const dcArray<dcEntity*>& Tested() const { return m_tested; }
    const dcArray<dcEntity*>& VisTestEntities() const { return m_visTest; }
    const dcArray<dcEntity*>& RenderOnlyEntities() const { return m_renderOnly; }
    const dcArray<dcEntity*>& Visible() const { return m_visible; }

private:
    // Removes every occurrence, keeping the order; a walk over the list in
    // progress stays on the entity that followed the removed one.
    void Drop(dcArray<dcEntity*>& list, dcEntity* entity);
    // Takes the entity out of every cell and the tested list.
    void DropObject(dcEntity* entity);
    // The members are those of the tested list alone (the cells are new).
    void ResetMembers();
    // Sends the message to each entity of the list while tolerating removals
    // made by the receivers.
    template <typename Visit>
    void Walk(dcArray<dcEntity*>& list, Visit visit);

    std::vector<dcVisCell> m_cells;
    dcArray<dcEntity*> m_tested;
    // Every entity some cell or the tested list names, so that one leaving
    // the scene is looked for only when it is there.
    std::unordered_set<const dcEntity*> m_members;
    dcArray<dcEntity*> m_visTest;
    dcArray<dcEntity*> m_renderOnly;
    dcArray<dcEntity*> m_visible;
    dcBox m_worldBox = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    int32_t m_cellsOnShortSide = kDefaultCellsOnShortSide;
    Video* m_video = nullptr;
    // The list being walked and the position in it.
    dcArray<dcEntity*>* m_walking = nullptr;
    int32_t m_walkIndex = 0;
};
