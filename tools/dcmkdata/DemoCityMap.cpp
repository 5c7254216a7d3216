// The demo city seen from straight above, rasterised once from the layout
// at a fine grid: the mini-map's picture and the tests' drive maps read it.
#include "tools/dcmkdata/DemoCityPlan.h"

#include "tools/dcmkdata/DemoCityLayout.h"
#include "tools/dcmkdata/DemoCityModel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace democity;

// Cells are 5 units square, so the 7200-unit box gives 1440 a side. The cast below drops any
// remainder, so a size that does not divide 7200 evenly would leave a strip at the high edges
// without cells.
constexpr float kCell = 5.0f;
constexpr int32_t kSide = static_cast<int32_t>(2.0f * kDemoCityHalf / kCell);

constexpr uint32_t kRoad = kDemoRoadColour;
constexpr uint32_t kPavement = kDemoPavementColour;
constexpr uint32_t kPlaza = 0xFFBCA486u;
constexpr uint32_t kGrass = 0xFF5E9446u;
constexpr uint32_t kHill = kDemoHillColour;
constexpr uint32_t kTrack = 0xFF7A6A58u;
constexpr uint32_t kPath = 0xFFCDB88Au;

// The middle of column i, and of row i too, since the box is square about the origin: 0 gives
// -3597.5 and 1439 gives 3597.5. The fills test this one point to decide a whole cell.
float CellX(int32_t i)
{
    return -kDemoCityHalf + (static_cast<float>(i) + 0.5f) * kCell;
}

// A square grid of colours painted back to front: whatever Build fills later covers what lay there
// before. Nothing blends or remembers the layer underneath, so the order of the fills decides the
// picture.
class Raster {
public:
    Raster() : m_cells(static_cast<size_t>(kSide) * kSide, 0u) {}

    uint32_t At(float x, float z) const
    {
        // Rounding down matters just outside the low edge: x = -3602 gives -1 and is refused,
        // where a plain cast would cut -0.4 to 0 and return an edge cell. At x = 3600 the index is
        // 1440, already outside.
        const int32_t i = static_cast<int32_t>(std::floor((x + kDemoCityHalf) / kCell));
        const int32_t j = static_cast<int32_t>(std::floor((z + kDemoCityHalf) / kCell));
        if (i < 0 || j < 0 || i >= kSide || j >= kSide)
            return 0u;
        return m_cells[static_cast<size_t>(j) * kSide + static_cast<size_t>(i)];
    }

    // Run once on a fresh raster. The ground comes first, then blocks, the park, streets,
    // junctions, canal water, buildings and props; moving the streets ahead of the blocks, for
    // example, would let pavement cover the carriageway wherever they overlap.
    void Build()
    {
        const Layout& layout = TheLayout();
        // The ground beyond the ring: hills, verges, the tram line, the
        // harbour and the sea.
        for (int32_t j = 0; j < kSide; ++j) {
            for (int32_t i = 0; i < kSide; ++i) {
                const float x = CellX(i);
                const float z = CellX(j);
                uint32_t c = kPavement;
                // The larger of the two distances makes square bands rather than round ones. With
                // the tram line at 2940, the track fills 2910 to 2970 and the ground beyond starts
                // past 2970, unless a hill has claimed the cell.
                const float ring = std::max(std::fabs(x), std::fabs(z));
                if (HillHeight(x, z) > 2.0f)
                    c = kHill;
                else if (ring > kDemoTramLine + 30.0f)
                    c = z < 0.0f ? kPlaza : kGrass;
                else if (ring > kDemoTramLine - 30.0f)
                    c = kTrack;
                // A separate test, not part of the chain above, so the forecourt replaces hill and
                // grass alike. Water is tested after it and wins over all of them.
                if (z > kDemoTramLine + 30.0f && std::fabs(x) < kDemoForecourtHalfWidth + 20.0f)
                    c = kPlaza;
                if (OverWater(x, z))
                    c = kDemoWaterColour;
                Set(i, j, c);
            }
        }
        for (const Block& block : layout.blocks) {
            for (const Piece& piece : block.pieces) {
                uint32_t inside = kPavement;
                if (block.use == Use::Park)
                    inside = kGrass;
                else if (block.use != Use::Buildings && block.use != Use::Towers && block.use != Use::CanalHouses)
                    inside = kPlaza;
                // The whole piece is filled as pavement and its inset shape is painted over that,
                // which leaves a pavement rim as wide as the insets.
                const std::vector<P2> inner = InsetCorners(piece, piece.insets);
                FillConvex(piece.corners, kPavement);
                FillConvex(inner, inside);
            }
        }
        // West Park's paths, plaza and pond.
        const P2 park = {-1400.0f, 1400.0f};
        // These fills need the block's grass beneath them already. The two paths cross at the
        // middle, the plaza covers the crossing and the pond covers the plaza's centre.
        FillBox(park.x - 20.0f, park.z - 570.0f, park.x + 20.0f, park.z + 570.0f, kPath);
        FillBox(park.x - 570.0f, park.z - 20.0f, park.x + 570.0f, park.z + 20.0f, kPath);
        FillBox(park.x - 130.0f, park.z - 130.0f, park.x + 130.0f, park.z + 130.0f, kPlaza);
        FillDisc(park, 74.0f, kDemoWaterColour);
        for (const Street& s : layout.streets) {
            const P2 a = layout.junctions[static_cast<size_t>(s.a)].at;
            const P2 b = layout.junctions[static_cast<size_t>(s.b)].at;
            // Half the carriageway's width, pointing right of the heading. Each street is a
            // rectangle between its junctions' centres, and the outlines below fill out the
            // corners where streets meet.
            const P2 r = RightOf(layout.Heading(s)) * kDemoStreetHalf;
            FillConvex({a - r, b - r, b + r, a + r}, kRoad);
        }
        // Each outline is cut into triangles from the junction's centre, because FillConvex cannot
        // take an outline that bends inwards.
        for (const Junction& j : layout.junctions)
            for (size_t k = 0; k < j.outline.size(); ++k)
                FillConvex({j.at, j.outline[k], j.outline[(k + 1) % j.outline.size()]}, kRoad);
        // The canal under the bridges stays road or pavement; elsewhere
        // its water cuts the blocks.
        for (int32_t j = 0; j < kSide; ++j)
            for (int32_t i = 0; i < kSide; ++i)
                if (std::fabs(CellX(i) - kDemoCanalX) < kDemoCanalHalf && OverWater(CellX(i), CellX(j)))
                    Set(i, j, kDemoWaterColour);
        const CityModel& city = TheCity();
        // Roofs go on after all the ground and before the props, so a tree or post standing
        // against a building still shows.
        for (const Footprint& f : city.built)
            FillBox(f.x0, f.z0, f.x1, f.z1, kDemoRoofColour);
        for (const fixtures::DcwObject& prop : city.file.props) {
            const P2 at = {prop.position[0], prop.position[2]};
            // Searching from position 0 only makes this a test of how the name starts; the same
            // text further along does not match.
            if (prop.name.rfind("BUILDING_TREE", 0) == 0) {
                FillDisc(at, 16.0f, kDemoTreeColour);
            } else if (prop.name.rfind("BULB", 0) == 0) {
                // The lamp's head hangs over the road, its post stands
                // behind it (its local +z).
                const float s = 2.0f * prop.rotation[1] * prop.rotation[3];
                const float c = 1.0f - 2.0f * prop.rotation[1] * prop.rotation[1];
                FillDisc(at + P2{s, c} * 24.0f, 3.0f, kDemoPostColour);
            } else if (prop.name.rfind("TRAFFICLITE", 0) == 0 || prop.name.rfind("DYNAMIC", 0) == 0 ||
                       prop.name.rfind("FLITSPAAL", 0) == 0) {
                // A radius of 4 is more than half a cell's diagonal, about 3.54, so a post inside
                // the box always covers at least one cell centre.
                FillDisc(at, 4.0f, kDemoPostColour);
            }
        }
    }

private:
    // There is no range check here; callers must pass indices from 0 to 1439, which the fills get
    // from Span.
    void Set(int32_t i, int32_t j, uint32_t c) { m_cells[static_cast<size_t>(j) * kSide + static_cast<size_t>(i)] = c; }

    // Turns a box in world units into inclusive cell ranges clipped to the grid. A box wholly
    // outside gives a first index above the last, so the callers' loops do not run.
    void Span(float x0, float z0, float x1, float z1, int32_t& i0, int32_t& j0, int32_t& i1, int32_t& j1) const
    {
        i0 = std::max(0, static_cast<int32_t>(std::floor((x0 + kDemoCityHalf) / kCell)));
        j0 = std::max(0, static_cast<int32_t>(std::floor((z0 + kDemoCityHalf) / kCell)));
        i1 = std::min(kSide - 1, static_cast<int32_t>(std::floor((x1 + kDemoCityHalf) / kCell)));
        j1 = std::min(kSide - 1, static_cast<int32_t>(std::floor((z1 + kDemoCityHalf) / kCell)));
    }

    // The centre test trims the cells that Span includes but the box barely touches. For x from
    // -1420 to -1380 Span gives 436 to 444; cell 444 has its centre at -1377.5 and is left out, so
    // eight cells, 40 units, are painted.
    void FillBox(float x0, float z0, float x1, float z1, uint32_t c)
    {
        int32_t i0, j0, i1, j1;
        Span(x0, z0, x1, z1, i0, j0, i1, j1);
        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i)
                if (CellX(i) >= x0 && CellX(i) <= x1 && CellX(j) >= z0 && CellX(j) <= z1)
                    Set(i, j, c);
    }

    void FillDisc(P2 at, float radius, uint32_t c)
    {
        int32_t i0, j0, i1, j1;
        Span(at.x - radius, at.z - radius, at.x + radius, at.z + radius, i0, j0, i1, j1);
        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i)
                if (Length(P2{CellX(i), CellX(j)} - at) <= radius)
                    Set(i, j, c);
    }

    // A convex polygon in either winding.
    void FillConvex(std::vector<P2> corners, uint32_t c)
    {
        if (corners.size() < 3)
            return;
        // InsideConvex is always handed corners of one winding. The list is taken by value, so
        // turning it round does not touch the caller's.
        if (Area(corners) < 0.0f)
            std::reverse(corners.begin(), corners.end());
        float x0 = 1e9f, z0 = 1e9f, x1 = -1e9f, z1 = -1e9f;
        for (const P2& p : corners) {
            x0 = std::min(x0, p.x);
            z0 = std::min(z0, p.z);
            x1 = std::max(x1, p.x);
            z1 = std::max(z1, p.z);
        }
        int32_t i0, j0, i1, j1;
        Span(x0, z0, x1, z1, i0, j0, i1, j1);
        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i)
                if (InsideConvex(corners, {CellX(i), CellX(j)}, -0.01f))
                    Set(i, j, c);
    }

    std::vector<uint32_t> m_cells;
};

const Raster& TheRaster()
{
    // The first call pays for building the layout, the city and the whole picture; later calls
    // only look up a cell. Nothing that Build calls may ask for a colour through here, since
    // entering a static's initialiser again is undefined.
    static const Raster raster = [] {
        Raster r;
        r.Build();
        return r;
    }();
    return raster;
}

} // namespace

uint32_t dcDemoCityTopColour(float x, float z)
{
    return TheRaster().At(x, z);
}
