/*
 * Sorts the scene's entities into lists by the messages they handle, asks them each frame whether
 * they are in view, and sends the render messages. VisTest fills m_visible and RenderPass draws
 * from it, so the query must run before the passes, and one query can serve several pass ranges.
 * Message handlers may remove entities in the middle of a walk; Walk and Drop share the walk
 * position so that none is skipped. The cells, the tested list and m_members change together, so
 * that a leaving entity can be found in them.
 */
#include "game/world/dcOcclusionGrid.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcEntity.h"
#include "engine/core/dcLogger.h"
#include "engine/render/Video.h"
#include "game/world/dcWorldMessages.h"

#include <cmath>

dcOcclusionGrid::dcOcclusionGrid() = default;

void dcOcclusionGrid::OnAdd(dcEntity* entity)
{
    if (!entity || entity->HandlesMessage(dcMsgOcclusionData))
        return;
    // An entity that handles both messages goes into the tested list alone; in both lists it would
    // be drawn twice while in view, and drawn even when out of view.
    if (entity->HandlesMessage(dcMsgVisTest))
        m_visTest.Add(entity);
    else if (entity->HandlesMessage(dcMsgRender))
        m_renderOnly.Add(entity);
}

void dcOcclusionGrid::OnRemove(dcEntity* entity)
{
    // Whatever it handles, it must not be drawn from this frame's query, nor
    // be asked again from a cell once it may be deleted.
    Drop(m_visible, entity);
    DropObject(entity);
    if (!entity || entity->HandlesMessage(dcMsgOcclusionData))
        return;
    // The same order of questions as in OnAdd, so the entity is looked for in the list it was put
    // into.
    if (entity->HandlesMessage(dcMsgVisTest))
        Drop(m_visTest, entity);
    else if (entity->HandlesMessage(dcMsgRender))
        Drop(m_renderOnly, entity);
}

void dcOcclusionGrid::OnDestroy(dcEntity* entity)
{
    // Half deleted: it cannot be asked what it handles.
    Drop(m_visible, entity);
    DropObject(entity);
    // Both lists are searched because the right one is unknown; only the pointer is compared.
    Drop(m_visTest, entity);
    Drop(m_renderOnly, entity);
}

// The cells, the tested list and m_members stay; ClearObjects empties those.
void dcOcclusionGrid::Clear()
{
    m_visTest.Clear();
    m_renderOnly.Clear();
    m_visible.Clear();
}

void dcOcclusionGrid::Drop(dcArray<dcEntity*>& list, dcEntity* entity)
{
    // Runs backwards so that a removal does not shift entries still to be compared. If the walk
    // stands at index 2 of A B C D and C goes, the index drops to 1, the loop raises it to 2, and
    // D is next.
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
        if (list[i] != entity)
            continue;
        list.RemoveAt(i);
        // The walk goes on with the entity that moved into the freed place.
        if (&list == m_walking && i <= m_walkIndex)
            --m_walkIndex;
    }
}

void dcOcclusionGrid::DropObject(dcEntity* entity)
{
    // Spares most departures a search through thousands of cells. It relies on each entity named
    // by a cell or the tested list being in m_members; one left out would stay behind as a
    // dangling pointer.
    if (m_members.erase(entity) == 0)
        return;
    for (dcVisCell& cell : m_cells)
        Drop(cell.objects, entity);
    Drop(m_tested, entity);
}

void dcOcclusionGrid::ResetMembers()
{
    m_members.clear();
    for (dcEntity* entity : m_tested)
        m_members.insert(entity);
}

// The position is a member so that Drop can correct it, and the count is read anew each round
// because the list may shrink. The outer values are put back at the end, so a handler may start a
// walk of its own.
template <typename Visit>
void dcOcclusionGrid::Walk(dcArray<dcEntity*>& list, Visit visit)
{
    dcArray<dcEntity*>* outerList = m_walking;
    const int32_t outerIndex = m_walkIndex;
    m_walking = &list;
    for (m_walkIndex = 0; m_walkIndex < list.Count(); ++m_walkIndex) {
        visit(list[m_walkIndex]);
    }
    m_walking = outerList;
    m_walkIndex = outerIndex;
}

void dcOcclusionGrid::AddTested(dcEntity* entity)
{
    if (!entity)
        return;
    m_tested.Add(entity);
    m_members.insert(entity);
}

void dcOcclusionGrid::ClearObjects()
{
    m_cells.clear();
    m_tested.Clear();
    // The visible list can hold tested entities, so it is emptied with them; the next VisTest
    // fills it again.
    m_visible.Clear();
    m_members.clear();
}

// The shorter side gets cellsOnShortSide cells and the longer one in proportion: half extents of
// 2000 by 1000 with 70 cells give 140 columns and 70 rows. The size limit is checked in double,
// before the casts, so the product cannot overflow an integer.
dcGridSize dcOcclusionGrid::GridSize(const dcBox& box, int32_t cellsOnShortSide)
{
    const double halfX = box.halfExtents.x;
    const double halfZ = box.halfExtents.z;
    // A world flat along X or Z has no ground to cut into cells.
    if (!(halfX > 0.0) || !(halfZ > 0.0) || !std::isfinite(halfX) || !std::isfinite(halfZ) || cellsOnShortSide <= 0)
        return {0, 0};
    const double shortSide = halfZ < halfX ? halfZ : halfX;
    const double columns = std::trunc(cellsOnShortSide * halfX / shortSide);
    const double rows = std::trunc(cellsOnShortSide * halfZ / shortSide);
    if (columns < 1.0 || rows < 1.0 || columns * rows > static_cast<double>(kMaxCells))
        return {0, 0};
    return {static_cast<int32_t>(columns), static_cast<int32_t>(rows)};
}

int32_t dcOcclusionGrid::CellIndexAt(const dcVector3& point) const
{
    const dcGridSize size = GridSize(m_worldBox, m_cellsOnShortSide);
    if (size.columns == 0)
        return -1;
    const double halfX = m_worldBox.halfExtents.x;
    const double halfZ = m_worldBox.halfExtents.z;
    const double fx = (point.x - (m_worldBox.centre.x - halfX)) / (2.0 * halfX / size.columns);
    const double fz = (point.z - (m_worldBox.centre.z - halfZ)) / (2.0 * halfZ / size.rows);
    // Written so that NaN falls outside too.
    if (!(fx >= 0.0 && fx < size.columns && fz >= 0.0 && fz < size.rows))
        return -1;
    // Cells lie column after column, as BuildCells lays them out. With 70 rows, fx = 2.5 and fz =
    // 3.7 give 2 * 70 + 3.7, so cell 143. Without the inner trunc the half column would add 35
    // rows.
    const double index = std::trunc(std::trunc(fx) * size.rows + fz);
    // A cell file with fewer cells than the grid has no cell here.
    if (index >= static_cast<double>(m_cells.size()))
        return -1;
    return static_cast<int32_t>(index);
}

void dcOcclusionGrid::BuildCells(const dcBox& worldBox)
{
    m_worldBox = worldBox;
    m_cells.clear();
    ResetMembers();
    const dcGridSize size = GridSize(worldBox, m_cellsOnShortSide);
    if (size.columns == 0) {
        dcLogger::Warning(dcGetLogger(), "The world box (%g x %g) gives no visibility cells",
                          static_cast<double>(worldBox.halfExtents.x), static_cast<double>(worldBox.halfExtents.z));
        return;
    }
    // Half a cell's width, hence the odd multiples below: with minX = -1400 and eX = 10 the first
    // centres are -1390 and -1370.
    const float eX = worldBox.halfExtents.x / static_cast<float>(size.columns);
    const float eZ = worldBox.halfExtents.z / static_cast<float>(size.rows);
    const float minX = worldBox.centre.x - worldBox.halfExtents.x;
    const float minZ = worldBox.centre.z - worldBox.halfExtents.z;
    m_cells.resize(static_cast<size_t>(size.columns) * static_cast<size_t>(size.rows));
    for (int32_t i = 0; i < size.columns; ++i) {
        for (int32_t j = 0; j < size.rows; ++j) {
            dcVisCell& cell = m_cells[static_cast<size_t>(i) * static_cast<size_t>(size.rows) + static_cast<size_t>(j)];
            // The height ignores the world box: each cell spans -5 to 155.
            cell.box.centre = {minX + static_cast<float>(2 * i + 1) * eX, 75.0f, minZ + static_cast<float>(2 * j + 1) * eZ};
            cell.box.halfExtents = {eX, 80.0f, eZ};
        }
    }
}

void dcOcclusionGrid::VisTest(dcCamera* camera, int32_t firstPass, int32_t passCount)
{
    if (camera) {
        // A camera outside the grid skips only the cell's objects; the other lists are still
        // asked.
        const int32_t index = CellIndexAt(camera->GetPosition());
        if (index >= 0) {
            // World objects queue their own geometry; their answers are not read.
            dcArray<dcEntity*>& objects = m_cells[static_cast<size_t>(index)].objects;
            Walk(objects, [&](dcEntity* entity) {
                dcVisTestParams params = {camera, firstPass, passCount, 0, 0};
                entity->HandleMessage(dcMsgVisTest, &params, static_cast<int32_t>(sizeof(params)), 0);
            });
        }
    }
    // Emptied but kept: the list fills to about the same length each frame.
    m_visible.Resize(0);
    auto ask = [&](dcEntity* entity) {
        dcVisTestParams params = {camera, firstPass, passCount, 0, 1};
        entity->HandleMessage(dcMsgVisTest, &params, static_cast<int32_t>(sizeof(params)), 0);
        if (params.visible && params.listed)
            m_visible.Add(entity);
    };
    Walk(m_visTest, ask);
    Walk(m_tested, ask);
}

void dcOcclusionGrid::RenderPass(dcCamera* camera, int32_t firstPass, int32_t passCount)
{
    // The pass is the outer loop, so every entity finishes one pass before the next begins.
    for (int32_t pass = firstPass; pass < firstPass + passCount; ++pass) {
        auto render = [&](dcEntity* entity) {
            dcRenderParams params = {camera, pass, dcPassBit(pass)};
            entity->HandleMessage(dcMsgRender, &params, static_cast<int32_t>(sizeof(params)), 0);
        };
        Walk(m_visible, render);
        Walk(m_renderOnly, render);
    }
}

void dcOcclusionGrid::DrawCells(dcCamera* camera)
{
    if (!camera || !m_video)
        return;
    const dcColor red = {1.0f, 0.0f, 0.0f, 1.0f};
    const dcColor white = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const dcVisCell& cell : m_cells) {
        if (!camera->IsBoxVisible(cell.box))
            continue;
        dcVector3 corners[8];
        int32_t edges[24];
        dcBoxCornersAndEdges(cell.box, corners, edges);
        const dcColor& colour = cell.objects.Count() == 0 ? red : white;
        // The edges are pairs of corner indices, 12 lines in all.
        for (int32_t e = 0; e < 24; e += 2)
            m_video->DrawLine(corners[edges[e]], corners[edges[e + 1]], colour);
    }
}
