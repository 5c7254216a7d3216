/*
 * Lays the ground of each city block and fills the built-up ones with houses, towers or gabled
 * canal houses. WriteBlocks walks the layout and hands each block to one BlockBuilder, which draws
 * through the CityWriter, adds matching solids and records a footprint for each building. Sizes,
 * patterns and facades come from a random sequence started from the block's seed, so the same
 * layout gives the same city, and an added, removed or reordered draw changes what follows it in
 * that block. WriteBuilding, the flat-roofed box with its parapet, can also be called from
 * outside.
 */
#include "tools/dcmkdata/DemoCityBlocks.h"

#include "tools/dcmkdata/DemoCityLayout.h"
#include "tools/dcmkdata/DemoCityTextures.h"

#include <algorithm>
#include <cmath>

namespace democity {

namespace {

// Added on top of a building's `top`, which is the roof's level. Footprints and solid boxes
// include it.
constexpr float kParapetHeight = 5.0f;
// The parapet's thickness. The roof is drawn in by the same amount, so it meets the parapet's
// inner face.
constexpr float kCoping = 2.0f;

std::vector<std::array<float, 2>> XZ(const std::vector<P2>& corners)
{
    std::vector<std::array<float, 2>> out;
    for (const P2& p : corners)
        out.push_back({p.x, p.z});
    return out;
}

// The number of whole repeats of `size` that fit the length best.
float Fit(float length, float size)
{
    // What comes back is the adjusted size of one repeat, not their number. A length of 100 with a
    // size of 30 gives 3 repeats of 33.3, so no bay is cut off at a wall's end. A short wall still
    // gets one whole repeat.
    const float n = std::max(1.0f, std::round(length / size));
    return length / n;
}

// Material numbers handed out by one CityWriter, good only with that writer.
struct Palette {
    int32_t facades[6];
    int32_t glass;
    int32_t concrete;
    int32_t shops;
    int32_t roof;
    int32_t tiles;
    int32_t coping;
    int32_t pavement;
    int32_t kerb;
    int32_t quay;
    int32_t plaza;
};

Palette MakePalette(CityWriter& w)
{
    // The fields have no defaults, so a new one must be filled in here before it is used.
    Palette p;
    const char* facades[6] = {"Brick.DCT", "BrickDark.DCT", "Render.DCT", "RenderBlue.DCT", "RenderRose.DCT",
                              "Concrete.DCT"};
    for (int32_t i = 0; i < 6; ++i)
        p.facades[i] = w.Material(facades[i]);
    p.glass = w.Material("Glass.DCT");
    p.concrete = w.Material("Concrete.DCT");
    p.shops = w.Material("Shops.DCT");
    p.roof = w.Material("Roof.DCT");
    p.tiles = w.Material("Tiles.DCT");
    p.coping = w.Material("Coping.DCT");
    p.pavement = w.Material("Pavement.DCT");
    p.kerb = w.Material("Kerb.DCT");
    p.quay = w.Material("Quay.DCT");
    p.plaza = w.Material("Plaza.DCT");
    return p;
}

BuildingStyle Style(const Palette& p, Random& random, bool shops)
{
    // Takes three draws in a fixed order: facade, u0, v0. A caller that replaces the facade
    // afterwards has still used up its draw.
    BuildingStyle s;
    s.facade = p.facades[random.Below(6)];
    // -1 means no shops, whatever sides the caller marks.
    s.ground = shops ? p.shops : -1;
    s.roof = p.roof;
    s.coping = p.coping;
    // Whole cells, so the picture starts at the edge of a cell and not inside a window.
    s.u0 = static_cast<float>(random.Below(kDemoFacadeCells));
    s.v0 = static_cast<float>(random.Below(kDemoFacadeCells));
    return s;
}

float Floors(int32_t n)
{
    return static_cast<float>(n) * kDemoFloor;
}

// Which sides of the footprint (south, east, north, west) lie on the
// building line of the piece, facing a street.
std::array<bool, 4> OnLine(float x0, float z0, float x1, float z1, float bx0, float bz0, float bx1, float bz1)
{
    // The order matches the order in which WriteBuilding walks its walls. The tolerance of one
    // unit absorbs rounding in computed cuts. The first of several terraces along x gives south,
    // north and west true, and east false.
    return {std::fabs(z0 - bz0) < 1.0f, std::fabs(x1 - bx1) < 1.0f, std::fabs(z1 - bz1) < 1.0f,
            std::fabs(x0 - bx0) < 1.0f};
}

// Keeps references to the writer and the footprint list, so both must outlive it.
class BlockBuilder {
public:
    BlockBuilder(CityWriter& w, std::vector<Footprint>& built) : m_w(w), m_built(built), m_p(MakePalette(w)) {}

    void Ground(const Block& block)
    {
        // One owner for the whole block: the solids of its kerbs, quays and floors carry it until
        // End.
        const int32_t owner = m_w.Begin("");
        for (const Piece& piece : block.pieces) {
            const size_t n = piece.corners.size();
            // insets[k] belongs to the edge from corner k to the next. The strips below pair outer
            // and inner corners by index, so both lists must have the same length and order.
            const std::vector<P2> inner = InsetCorners(piece, piece.insets);
            int32_t interior = m_p.pavement;
            if (block.use == Use::Park)
                interior = m_w.Material("Grass.DCT");
            else if (block.use == Use::Square || block.use == Use::OldTown || block.use == Use::CityHall ||
                     block.use == Use::Basin)
                interior = m_p.plaza;
            for (size_t k = 0; k < n; ++k) {
                const size_t next = (k + 1) % n;
                // An edge without an inset gets no strip: there the interior floor reaches the
                // outer line itself.
                if (piece.insets[k] > 0.0f) {
                    const P2 a = piece.corners[k];
                    const P2 b = piece.corners[next];
                    const int32_t material = piece.edges[k] == Edge::Quay ? m_p.plaza : m_p.pavement;
                    m_w.Floor(material, {{a.x, a.z}, {b.x, b.z}, {inner[next].x, inner[next].z}, {inner[k].x, inner[k].z}},
                              kDemoKerbHeight, 48.0f);
                }
                const Vec3 a = {piece.corners[k].x, 0.0f, piece.corners[k].z};
                const Vec3 b = {piece.corners[next].x, 0.0f, piece.corners[next].z};
                // Other kinds of edge get no wall, drawn or solid.
                if (piece.edges[k] == Edge::Kerb) {
                    m_w.Wall(m_p.kerb, a, b, 0.0f, kDemoKerbHeight, 40.0f, 4.0f);
                    m_w.SolidWall(a, b, 0.0f, kDemoKerbHeight, owner);
                } else if (piece.edges[k] == Edge::Quay) {
                    // The quay wall goes down to the canal's floor, and its whole height is passed
                    // as the picture's size, so the picture spans it once.
                    m_w.Wall(m_p.quay, a, b, kDemoCanalFloor, kDemoKerbHeight, 40.0f, kDemoKerbHeight - kDemoCanalFloor);
                    m_w.SolidWall(a, b, kDemoCanalFloor, kDemoKerbHeight, owner);
                }
            }
            // West Park lays its own lawns and paths.
            if (block.use != Use::Park)
                m_w.Floor(interior, XZ(inner), kDemoKerbHeight, 48.0f);
            // One solid sheet out to the outer corners carries both strips and interior. Parks get
            // it too, though their interior is not drawn here.
            m_w.SolidFloor(XZ(piece.corners), kDemoKerbHeight, owner);
        }
        m_w.End();
    }

    void Buildings(const Block& block)
    {
        // One sequence runs through the block's pieces in order, so a change to the first piece's
        // draws also alters the later ones, but no other block.
        Random random(block.seed);
        for (const Piece& piece : block.pieces) {
            const std::vector<P2> line = InsetCorners(piece, piece.insets);
            // Three-cornered pieces go here whatever the block's use, because the methods below
            // need a rectangle.
            if (line.size() == 3) {
                Triangle(line, random);
                continue;
            }
            // The smallest box round the building line. It matches the piece only if that is a
            // rectangle along the axes.
            float bx0 = 1e9f, bz0 = 1e9f, bx1 = -1e9f, bz1 = -1e9f;
            for (const P2& c : line) {
                bx0 = std::min(bx0, c.x);
                bz0 = std::min(bz0, c.z);
                bx1 = std::max(bx1, c.x);
                bz1 = std::max(bz1, c.z);
            }
            if (block.use == Use::CanalHouses)
                CanalHouses(piece, bx0, bz0, bx1, bz1, random);
            else if (block.use == Use::Towers)
                Towers(bx0, bz0, bx1, bz1, random);
            else
                Houses(bx0, bz0, bx1, bz1, random);
        }
    }

private:
    void Building(float x0, float z0, float x1, float z1, float top, const BuildingStyle& style,
                  const std::array<bool, 4>& shops, float base = kDemoKerbHeight)
    {
        // Each building has an owner of its own, opened and closed here, so calls must not be
        // nested.
        const int32_t owner = m_w.Begin("");
        WriteBuilding(m_w, x0, z0, x1, z1, base, top, style, shops, owner);
        m_w.End();
        // The footprint's height includes the parapet, while `top` does not.
        m_built.push_back({x0, z0, x1, z1, top + kParapetHeight});
    }

    // Terraces across the block, corner houses round a courtyard, or one
    // large building beside a row of small ones.
    void Houses(float bx0, float bz0, float bx1, float bz1, Random& random)
    {
        const float width = bx1 - bx0;
        const float depth = bz1 - bz0;
        // Drawn before anything else in the piece. For each lot, the number of floors is drawn
        // before its style.
        const int32_t pattern = random.Below(3);
        const auto lot = [&](float x0, float z0, float x1, float z1, int32_t floors) {
            Building(x0, z0, x1, z1, kDemoKerbHeight + Floors(floors), Style(m_p, random, true),
                     OnLine(x0, z0, x1, z1, bx0, bz0, bx1, bz1));
        };
        if (pattern == 0) {
            // Terraces: two to four houses side by side, each the whole depth.
            const bool alongX = width >= depth;
            // The cuts run across the longer side, which keeps the houses from becoming thin
            // slivers.
            const float length = alongX ? width : depth;
            const int32_t count = 2 + random.Below(3);
            std::vector<float> cuts = {0.0f};
            // Each inner cut moves by at most a fifth of an even share, so the cuts stay in order.
            // With three houses over 300 units they fall within 80 to 120 and 180 to 220, and no
            // house is narrower than 60.
            for (int32_t k = 1; k < count; ++k)
                cuts.push_back(length * (static_cast<float>(k) + random.Range(-0.2f, 0.2f)) / static_cast<float>(count));
            cuts.push_back(length);
            for (int32_t k = 0; k < count; ++k) {
                const int32_t floors = 3 + random.Below(5);
                if (alongX)
                    lot(bx0 + cuts[k], bz0, bx0 + cuts[k + 1], bz1, floors);
                else
                    lot(bx0, bz0 + cuts[k], bx1, bz0 + cuts[k + 1], floors);
            }
        } else if (pattern == 1) {
            // Four corner houses, and between them on two sides more, round
            // a courtyard.
            const float cx = width * random.Range(0.3f, 0.4f);
            // Each corner takes 30 to 40% of a side, leaving 20 to 40% between two corners for the
            // houses in the gap.
            const float cz = depth * random.Range(0.3f, 0.4f);
            // Shallower than both corner measures, so the houses in between stand back from the
            // courtyard side of the corners. Corners of 60 by 50 give a wing of 42.5.
            const float wing = std::min(cx, cz) * 0.85f;
            lot(bx0, bz0, bx0 + cx, bz0 + cz, 4 + random.Below(4));
            lot(bx1 - cx, bz0, bx1, bz0 + cz, 4 + random.Below(4));
            lot(bx1 - cx, bz1 - cz, bx1, bz1, 4 + random.Below(4));
            lot(bx0, bz1 - cz, bx0 + cx, bz1, 4 + random.Below(4));
            // Either the south and north gaps are closed or the west and east ones. The other two
            // stay open as ways into the courtyard.
            if (random.Below(2) == 0) {
                lot(bx0 + cx, bz0, bx1 - cx, bz0 + wing, 3 + random.Below(3));
                lot(bx0 + cx, bz1 - wing, bx1 - cx, bz1, 3 + random.Below(3));
            } else {
                lot(bx0, bz0 + cz, bx0 + wing, bz1 - cz, 3 + random.Below(3));
                lot(bx1 - wing, bz0 + cz, bx1, bz1 - cz, 3 + random.Below(3));
            }
        } else {
            // A large building on one half, two or three small ones beside it.
            const bool west = random.Below(2) == 0;
            // The large building takes 45 to 60% of the width, on the side just drawn. Both sides
            // use the same dividing line, so they meet without a gap.
            const float split = width * random.Range(0.45f, 0.6f);
            const float mx = west ? bx0 + split : bx1 - split;
            if (west)
                lot(bx0, bz0, mx, bz1, 5 + random.Below(4));
            else
                lot(mx, bz0, bx1, bz1, 5 + random.Below(4));
            const float sx0 = west ? mx : bx0;
            const float sx1 = west ? bx1 : mx;
            const int32_t count = 2 + random.Below(2);
            for (int32_t k = 0; k < count; ++k) {
                // A house starts at the same fraction where the one before it ended, so the row
                // fills the depth exactly.
                const float z0 = bz0 + depth * static_cast<float>(k) / static_cast<float>(count);
                const float z1 = bz0 + depth * static_cast<float>(k + 1) / static_cast<float>(count);
                lot(sx0, z0, sx1, z1, 3 + random.Below(3));
            }
        }
    }

    // Towers of glass or concrete on a podium of shops.
    void Towers(float bx0, float bz0, float bx1, float bz1, Random& random)
    {
        // Two or three floors above the kerb. This level is also the base on which the towers
        // stand.
        const float podium = kDemoKerbHeight + Floors(2 + random.Below(2));
        BuildingStyle base = Style(m_p, random, true);
        base.facade = m_p.concrete;
        // The box is compared with itself, so all four sides count as street sides and get shops.
        Building(bx0, bz0, bx1, bz1, podium, base, OnLine(bx0, bz0, bx1, bz1, bx0, bz0, bx1, bz1));
        const float width = bx1 - bx0;
        const float depth = bz1 - bz0;
        const int32_t count = 1 + random.Below(2);
        for (int32_t k = 0; k < count; ++k) {
            BuildingStyle tower = Style(m_p, random, false);
            // Glass two times in three, on average.
            tower.facade = random.Below(3) == 0 ? m_p.concrete : m_p.glass;
            float x0, x1, z0, z1;
            if (count == 1) {
                // A single tower stands centred and keeps 60% of the width and of the depth.
                x0 = bx0 + width * 0.2f;
                x1 = bx1 - width * 0.2f;
                z0 = bz0 + depth * 0.2f;
                z1 = bz1 - depth * 0.2f;
            } else {
                // Two towers stand diagonally: the first to the south-west, the second to the
                // north-east, with a tenth of the width between them. With the 30-unit margins,
                // the podium must be more than about 67 units wide and 60 deep for the sides to
                // keep their order.
                const bool first = k == 0;
                x0 = first ? bx0 + 30.0f : bx0 + width * 0.55f;
                x1 = first ? bx0 + width * 0.45f : bx1 - 30.0f;
                z0 = first ? bz0 + 30.0f : bz0 + depth * 0.5f;
                z1 = first ? bz0 + depth * 0.5f : bz1 - 30.0f;
            }
            // Ten to 23 floors above the podium.
            const float top = podium + Floors(10 + random.Below(14));
            Building(x0, z0, x1, z1, top, tower, {false, false, false, false}, podium);
            // A plant room on the roof.
            BuildingStyle plant = tower;
            plant.facade = m_p.concrete;
            // Taken from the shorter side, so the room keeps a positive size in both directions: a
            // tower of 100 by 60 gets an inset of 18 and a room of 64 by 24.
            const float inset = std::min(x1 - x0, z1 - z0) * 0.3f;
            Building(x0 + inset, z0 + inset, x1 - inset, z1 - inset, top + kParapetHeight + 30.0f, plant,
                     {false, false, false, false}, top);
        }
    }

    // Three buildings along the two straight sides of a triangle, the side
    // along the diagonal street left open.
    void Triangle(const std::vector<P2>& line, Random& random)
    {
        // The corner with the right angle.
        size_t right = 0;
        for (size_t k = 0; k < 3; ++k) {
            const P2 a = Unit(line[(k + 1) % 3] - line[k]);
            const P2 b = Unit(line[(k + 2) % 3] - line[k]);
            // A cosine below 0.1 accepts angles within about 6 degrees of square. If no corner
            // passes, corner 0 is used.
            if (std::fabs(Dot(a, b)) < 0.1f)
                right = k;
        }
        const P2 c = line[right];
        // The two legs as vectors from the right angle. They should run along the axes, because
        // rect turns its two opposite corners into an upright box.
        const P2 e1 = line[(right + 1) % 3] - c;
        const P2 e2 = line[(right + 2) % 3] - c;
        // Takes shares of the legs: a along e1, b along e2. A point lies inside the triangle while
        // a + b stays below 1.
        const auto rect = [&](float a0, float a1, float b0, float b1, int32_t floors) {
            const P2 p = c + e1 * a0 + e2 * b0;
            const P2 q = c + e1 * a1 + e2 * b1;
            const float x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x);
            const float z0 = std::min(p.z, q.z), z1 = std::max(p.z, q.z);
            // These are the sides of the box round the triangle. The buildings stop well short of
            // the legs' far ends, so in a piece of normal size only walls along a leg match and
            // get shops.
            const bool westLine = std::fabs(std::min(x0, x1) - std::min({line[0].x, line[1].x, line[2].x})) < 1.0f;
            const bool eastLine = std::fabs(x1 - std::max({line[0].x, line[1].x, line[2].x})) < 1.0f;
            const bool southLine = std::fabs(z0 - std::min({line[0].z, line[1].z, line[2].z})) < 1.0f;
            const bool northLine = std::fabs(z1 - std::max({line[0].z, line[1].z, line[2].z})) < 1.0f;
            Building(x0, z0, x1, z1, kDemoKerbHeight + Floors(floors), Style(m_p, random, true),
                     {southLine, eastLine, northLine, westLine});
        };
        // The far corner has 0.62 + 0.26 = 0.88, which keeps it clear of the diagonal. On legs of
        // 200 and 100 this house is 124 by 26.
        rect(0.0f, 0.62f, 0.0f, 0.26f, 3 + random.Below(4));
        // Starts at 0.26 on the second leg, where the first house ends, so the two form an L round
        // the right angle.
        rect(0.0f, 0.26f, 0.26f, 0.62f, 3 + random.Below(4));
        // Stands free in the angle of the L, on neither leg. Its far corner comes to 0.92, still
        // inside.
        rect(0.3f, 0.48f, 0.3f, 0.44f, 2 + random.Below(2));
    }

    // Narrow gabled houses side by side along the canal, fronts to the
    // water and to the street behind.
    void CanalHouses(const Piece& piece, float bx0, float bz0, float bx1, float bz1, Random& random)
    {
        (void)piece;
        float z = bz0;
        // The last house normally ends at bz1. The margin of 20 keeps a rounding remainder from
        // starting another one.
        while (z < bz1 - 20.0f) {
            float width = random.Range(40.0f, 70.0f);
            // If less than the smallest width would be left over, this house takes the rest. With
            // 95 units to go and a width of 60, 35 would remain, so it becomes 95 wide.
            if (bz1 - (z + width) < 40.0f)
                width = bz1 - z;
            const float eaves = kDemoKerbHeight + Floors(3 + random.Below(3));
            const float ridge = eaves + random.Range(26.0f, 40.0f);
            const int32_t owner = m_w.Begin("");
            Gabled(bx0, z, bx1, z + width, eaves, ridge, random, owner);
            m_w.End();
            // There is no parapet here, so the height is the ridge. The roof's overhang is not
            // part of the footprint.
            m_built.push_back({bx0, z, bx1, z + width, ridge});
            z += width;
        }
    }

    // The ridge runs along x halfway between z0 and z1, which must differ because the roof's slope
    // divides by half their distance.
    void Gabled(float x0, float z0, float x1, float z1, float eaves, float ridge, Random& random, int32_t owner)
    {
        // Five of the six facades: the last, concrete, is left out for these houses.
        const int32_t facade = m_p.facades[random.Below(5)];
        const float uSize = Fit(z1 - z0, kDemoBay);
        const float v0 = static_cast<float>(random.Below(kDemoFacadeCells));
        const float u0 = static_cast<float>(random.Below(kDemoFacadeCells));
        const float zm = (z0 + z1) * 0.5f;
        // The walls; the gables at the west and east ends.
        m_w.Wall(facade, {x0, 0, z0}, {x1, 0, z0}, kDemoKerbHeight, eaves, Fit(x1 - x0, kDemoBay), kDemoFloor, u0, v0);
        m_w.Wall(facade, {x1, 0, z1}, {x0, 0, z1}, kDemoKerbHeight, eaves, Fit(x1 - x0, kDemoBay), kDemoFloor, u0, v0);
        m_w.Wall(facade, {x1, 0, z0}, {x1, 0, z1}, kDemoKerbHeight, eaves, uSize, kDemoFloor, u0, v0);
        m_w.Wall(facade, {x0, 0, z1}, {x0, 0, z0}, kDemoKerbHeight, eaves, uSize, kDemoFloor, u0, v0);
        // The gable goes on at the wall's scale: v falls by one for each floor of height, so a
        // gable two floors high peaks at v0 - 2.
        const float vTop = v0 - (ridge - eaves) / kDemoFloor;
        const float uMid = u0 + (zm - z0) / uSize;
        const float u1 = u0 + (z1 - z0) / uSize;
        for (const float x : {x0, x1}) {
            const Vec3 normal = {x == x1 ? 1.0f : -1.0f, 0.0f, 0.0f};
            m_w.Tri(facade, {Vec3{x, eaves, z0}, Vec3{x, ridge, zm}, Vec3{x, eaves, z1}},
                    {UV{u0, v0}, UV{uMid, vTop}, UV{u1, v0}}, normal);
        }
        // The roof, overhanging a little.
        const float o = 3.0f;
        // Used only to scale the tiles, one repeat for every 40 units.
        const float slope = std::hypot(zm - z0 + o, ridge - eaves);
        for (const float side : {-1.0f, 1.0f}) {
            const float ze = side < 0.0f ? z0 - o : z1 + o;
            // The overhang follows the slope on downwards, so the roof still passes through the
            // top of the wall. A rise of 30 over a half width of 25 puts its edge 3.6 below the
            // eaves.
            const float ye = eaves - o * (ridge - eaves) / (zm - z0);
            // At right angles to the slope: the half width goes up and the rise goes outwards.
            const Vec3 normal = Normalised({0.0f, zm - z0, side * (ridge - eaves)});
            m_w.Quad(m_p.tiles, {Vec3{x0 - o, ye, ze}, Vec3{x0 - o, ridge, zm}, Vec3{x1 + o, ridge, zm}, Vec3{x1 + o, ye, ze}},
                     {UV{0.0f, slope / 40.0f}, UV{0.0f, 0.0f}, UV{(x1 - x0) / 40.0f, 0.0f}, UV{(x1 - x0) / 40.0f, slope / 40.0f}},
                     normal);
        }
        // The solids are a box up to the eaves and two triangles for each slope. They end at the
        // walls, so the overhang is only drawn.
        m_w.SolidBox({x0, kDemoKerbHeight, z0}, {x1, eaves, z1}, owner);
        m_w.Solid({x0, eaves, z0}, {x1, eaves, z0}, {x1, ridge, zm}, owner);
        m_w.Solid({x0, eaves, z0}, {x1, ridge, zm}, {x0, ridge, zm}, owner);
        m_w.Solid({x0, eaves, z1}, {x0, ridge, zm}, {x1, ridge, zm}, owner);
        m_w.Solid({x0, eaves, z1}, {x1, ridge, zm}, {x1, eaves, z1}, owner);
    }

    CityWriter& m_w;
    std::vector<Footprint>& m_built;
    Palette m_p;
};

} // namespace

// The caller opens the owner with Begin, closes it with End and records the footprint itself. x0 <
// x1 and z0 < z1 are required, since the walk round the walls decides which side is outside.
void WriteBuilding(CityWriter& w, float x0, float z0, float x1, float z1, float base, float top,
                   const BuildingStyle& style, const std::array<bool, 4>& shopSides, int32_t owner)
{
    const Vec3 c[4] = {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}};
    // Top of the shop floor, never above the roof.
    const float ground = std::min(top, base + kDemoFloor);
    for (int32_t k = 0; k < 4; ++k) {
        const Vec3& a = c[k];
        const Vec3& b = c[(k + 1) % 4];
        const float length = std::hypot(b[0] - a[0], b[2] - a[2]);
        const float uSize = Fit(length, kDemoBay);
        // A building of a single floor keeps its facade down to the ground, so that no wall of
        // almost no height is left above the shops.
        if (shopSides[static_cast<size_t>(k)] && style.ground >= 0 && top > ground + 1.0f) {
            // Shops a quarter of the picture each, about 60 units wide.
            const float shops = std::max(1.0f, std::round(length / 60.0f));
            // A wall of 130 units gets two shops of 65. The repeat is then 260 units, so the wall
            // shows half the picture, two shops. Starting at a multiple of a quarter keeps the
            // first shop whole.
            w.Wall(style.ground, a, b, base, ground, 4.0f * length / shops, kDemoFloor, style.u0 * 0.25f, 0.0f);
            w.Wall(style.facade, a, b, ground, top, uSize, kDemoFloor, style.u0, style.v0);
        } else {
            w.Wall(style.facade, a, b, base, top, uSize, kDemoFloor, style.u0, style.v0);
        }
        // The parapet: outside, inside and its top.
        const int32_t coping = style.coping >= 0 ? style.coping : style.facade;
        w.Wall(coping, a, b, top, top + kParapetHeight, 16.0f, 8.0f);
        const float dx = (b[0] - a[0]) / length;
        const float dz = (b[2] - a[2]) / length;
        // In from the wall: to the left of the walk.
        const Vec3 in = {-dz * kCoping, 0.0f, dx * kCoping};
        // Moved along the wall as well as in from it, so neighbouring sides meet at the same inner
        // corner: on the south wall, (0, 0) becomes (2, 2).
        const Vec3 ia = a + in + Vec3{dx * kCoping, 0.0f, dz * kCoping};
        const Vec3 ib = b + in - Vec3{dx * kCoping, 0.0f, dz * kCoping};
        // Walked the other way round, so that this wall faces the roof.
        w.Wall(coping, ib, ia, top, top + kParapetHeight, 16.0f, 8.0f);
        w.Quad(coping,
               {Vec3{a[0], top + kParapetHeight, a[2]}, Vec3{b[0], top + kParapetHeight, b[2]},
                Vec3{ib[0], top + kParapetHeight, ib[2]}, Vec3{ia[0], top + kParapetHeight, ia[2]}},
               {UV{0, 0}, UV{length / 16.0f, 0}, UV{length / 16.0f, 0.25f}, UV{0, 0.25f}}, {0.0f, 1.0f, 0.0f});
    }
    const int32_t roof = style.roof >= 0 ? style.roof : style.facade;
    w.Floor(roof, {{x0 + kCoping, z0 + kCoping}, {x1 - kCoping, z0 + kCoping}, {x1 - kCoping, z1 - kCoping},
                   {x0 + kCoping, z1 - kCoping}},
            top, 64.0f);
    // A single box to the parapet's top, so the solid roof lies kParapetHeight above the drawn
    // one.
    w.SolidBox({x0, base, z0}, {x1, top + kParapetHeight, z1}, owner);
}

void WriteBlocks(CityWriter& w, std::vector<Footprint>& built)
{
    BlockBuilder builder(w, built);
    for (const Block& block : TheLayout().blocks) {
        builder.Ground(block);
        // Blocks of other uses get only their ground here.
        if (block.use == Use::Buildings || block.use == Use::Towers || block.use == Use::CanalHouses)
            builder.Buildings(block);
    }
}

} // namespace democity
