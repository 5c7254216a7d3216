/*
 * Builds the demo city's plan from grid indices and answers questions about points on it. A
 * builder lays junctions and streets, works out each junction's arms, mouths and outline from
 * them, and cuts the land between the streets into convex pieces by half-planes. The result is
 * kept in one constant layout, made the first time it is asked for and shared by later callers.
 * The free functions are plane geometry for convex polygons and tests of a point against water,
 * hills and carriageways. Axes are x east and z north, and polygons run counter-clockwise, which
 * the inside and inset tests rely on.
 */
#include "tools/dcmkdata/DemoCityLayout.h"

#include <algorithm>
#include <map>
#include <utility>

namespace democity {

namespace {

// Both components of a unit vector at 45 degrees, so that clip distances along the diagonal come
// out in world units.
constexpr float kSqrtHalf = 0.70710678f;
constexpr float kQuayPath = 30.0f;

// Indexed by grid line from west to east; the table below goes from south to north. The streets'
// order of building differs from this order, so names are looked up by line.
const char* const kNorthSouthNames[kDemoGridLines] = {
    "West Boulevard", "Elm Street",   "Chapel Street", "Mill Lane",      "Harbour Lane",
    "King Street",    "Bridge Street", "Dock Street",  "East Boulevard",
};
const char* const kWestEastNames[kDemoGridLines] = {
    "Harbour Quay", "Rope Walk",  "Tanner Street", "Market Street", "Main Street",
    "Queen Street", "Park Road",  "Church Street", "Station Road",
};
constexpr const char* kDiagonalName = "Old Town Road";

// The grid's junction that West Park covers, and the blocks it takes.
constexpr int32_t kParkI = 1;
constexpr int32_t kParkJ = 5;
constexpr int32_t kCanalI = 6;
// The same index serves both directions, so Harbour Lane and Main Street are the two avenues.
constexpr int32_t kAvenue = 4;

float PavementOfLine(int32_t line)
{
    return line == kAvenue ? kDemoAvenuePavement : kDemoPavement;
}

// True for grid point (2, 6) alone, the middle of the two by two cells that the park takes. No
// junction is made there, and the four street pieces that would have met at it drop out in
// AddStreet.
bool Removed(int32_t i, int32_t j)
{
    return i == kParkI + 1 && j == kParkJ + 1;
}

struct Builder {
    Layout layout;
    // From grid indices (i, j) to an index in layout.junctions. The removed grid point has no
    // entry, so indices cannot be worked out from i and j by arithmetic.
    std::map<std::pair<int32_t, int32_t>, int32_t> junctionAt;

    int32_t JunctionOf(int32_t i, int32_t j) const
    {
        const auto it = junctionAt.find({i, j});
        return it == junctionAt.end() ? -1 : it->second;
    }

    void AddStreet(int32_t a, int32_t b, const char* name, float pavement, bool avenue)
    {
        // JunctionOf gives -1 for the removed grid point, and this is where streets into the park
        // are dropped. Without it the negative index would reach the junction lookups in Arms.
        if (a < 0 || b < 0)
            return;
        Street s;
        s.a = a;
        s.b = b;
        s.name = name;
        s.pavement = pavement;
        s.avenue = avenue;
        layout.streets.push_back(s);
    }

    // The junctions have to be complete before the first street is added, because streets are
    // stored as junction indices.
    void Network()
    {
        for (int32_t i = 0; i < kDemoGridLines; ++i) {
            for (int32_t j = 0; j < kDemoGridLines; ++j) {
                if (Removed(i, j))
                    continue;
                junctionAt[{i, j}] = static_cast<int32_t>(layout.junctions.size());
                Junction junction;
                junction.at = {kDemoGrid[static_cast<size_t>(i)], kDemoGrid[static_cast<size_t>(j)]};
                layout.junctions.push_back(junction);
            }
        }
        // Harbour Lane first, north to south: the road graph begins with
        // its southbound lanes, the city's longest straight run. Then the
        // other streets running north to south, then those running west to
        // east, then the diagonal.
        for (int32_t n = 0; n < kDemoGridLines; ++n) {
            const int32_t i = n == 0 ? kAvenue : (n <= kAvenue ? n - 1 : n);
            // Counting j down makes a the northern end, so the heading from a to b points south.
            for (int32_t j = kDemoGridLines - 1; j > 0; --j)
                AddStreet(JunctionOf(i, j), JunctionOf(i, j - 1), kNorthSouthNames[i], PavementOfLine(i), i == kAvenue);
        }
        for (int32_t j = 0; j < kDemoGridLines; ++j)
            for (int32_t i = 0; i + 1 < kDemoGridLines; ++i)
                AddStreet(JunctionOf(i, j), JunctionOf(i + 1, j), kWestEastNames[j], PavementOfLine(j), j == kAvenue);
        // These two pieces cross cells (1, 1) and (2, 2), the same cells that Blocks splits into
        // triangles; change both together.
        AddStreet(JunctionOf(1, 1), JunctionOf(2, 2), kDiagonalName, kDemoPavement, false);
        AddStreet(JunctionOf(2, 2), JunctionOf(3, 3), kDiagonalName, kDemoPavement, false);
    }

    // Arms sorted counter-clockwise from east; each mouth far enough out
    // that the carriageways of neighbouring arms have parted.
    void Arms()
    {
        // Each street puts one arm on each of its two junctions, with opposite headings. Mouths
        // start at half a carriageway, the least that a right-angled crossing needs.
        for (int32_t s = 0; s < static_cast<int32_t>(layout.streets.size()); ++s) {
            const Street& street = layout.streets[static_cast<size_t>(s)];
            const P2 d = layout.Heading(street);
            layout.junctions[static_cast<size_t>(street.a)].arms.push_back({s, d, kDemoStreetHalf});
            layout.junctions[static_cast<size_t>(street.b)].arms.push_back({s, d * -1.0f, kDemoStreetHalf});
        }
        for (Junction& j : layout.junctions) {
            // The angles run from minus pi to pi. The pairing below and in Outline wraps round, so
            // only the cyclic order matters to them, not which arm comes first.
            std::sort(j.arms.begin(), j.arms.end(), [](const Arm& a, const Arm& b) {
                return std::atan2(a.heading.z, a.heading.x) < std::atan2(b.heading.z, b.heading.x);
            });
            const size_t n = j.arms.size();
            // With a single arm the neighbour would be the arm itself, hence the test on n.
            for (size_t k = 0; k < n && n > 1; ++k) {
                Arm& a = j.arms[k];
                Arm& b = j.arms[(k + 1) % n];
                P2 corner;
                if (!Corner(a, b, corner))
                    continue;
                // A mouth only ever grows, so it satisfies the neighbours on both sides. At right
                // angles the corner lies one half-width out and changes nothing; arms 45 degrees
                // apart part only at about 2.41 half-widths, which pushes both mouths out to
                // there.
                a.mouth = std::max(a.mouth, Dot(corner, a.heading));
                b.mouth = std::max(b.mouth, Dot(corner, b.heading));
            }
            // The four junctions next to the park have lost an arm and are left with three, so
            // they stay unlit.
            j.lit = n >= 4;
            // Has to follow the loop over the pairs, since the outline is drawn from the final
            // mouths.
            Outline(j);
        }
    }

    // Counter-clockwise: each arm's mouth from its right kerb to its left,
    // then the corner where its left kerb meets the next arm's right one
    // (behind both where the arms turn more than half round, as at the
    // ring's corners; none where they run on in one line).
    static void Outline(Junction& j)
    {
        const size_t n = j.arms.size();
        // The outline stays empty here, and OnCarriageway passes over such a junction.
        if (n < 2)
            return;
        for (size_t k = 0; k < n; ++k) {
            const Arm& a = j.arms[k];
            const Arm& b = j.arms[(k + 1) % n];
            const P2 right = RightOf(a.heading) * kDemoStreetHalf;
            j.outline.push_back(j.at + a.heading * a.mouth + right);
            j.outline.push_back(j.at + a.heading * a.mouth - right);
            P2 corner;
            // Meet rather than Corner, because points behind the arms count too. With arms east
            // and north and half-width H, the pair from north round to east meets at (-H, -H), the
            // outer corner of the bend. At a plain right-angled crossing the corner falls on both
            // mouth points, so the outline holds repeated points.
            if (Meet(a, b, corner))
                j.outline.push_back(j.at + corner);
        }
    }

    // Where arm a's left kerb line meets arm b's right one, in front of or
    // behind them; false when they are parallel.
    static bool Meet(const Arm& a, const Arm& b, P2& out)
    {
        const P2 left = RightOf(a.heading) * -kDemoStreetHalf;
        const P2 right = RightOf(b.heading) * kDemoStreetHalf;
        const float det = Cross(a.heading, b.heading * -1.0f);
        if (std::fabs(det) < 1e-4f)
            return false;
        // Solves left + a t = right + b s for t by crossing both sides with b's heading; t may be
        // negative, which means behind the arm.
        const float t = Cross(right - left, b.heading * -1.0f) / det;
        out = left + a.heading * t;
        return true;
    }

    // Where arm a's left kerb line meets arm b's right kerb line, relative
    // to the junction's middle; false when they run side by side.
    static bool Corner(const Arm& a, const Arm& b, P2& out)
    {
        const P2 left = RightOf(a.heading) * -kDemoStreetHalf;
        const P2 right = RightOf(b.heading) * kDemoStreetHalf;
        // left + a t = right + b s
        const float det = Cross(a.heading, b.heading * -1.0f);
        // Covers arms that run straight on as well as arms in the same direction, since the cross
        // product vanishes for both.
        if (std::fabs(det) < 1e-4f)
            return false;
        const P2 rhs = right - left;
        const float t = Cross(rhs, b.heading * -1.0f) / det;
        out = left + a.heading * t;
        // Only where the kerbs meet in front of both arms.
        const float s = Dot(out - right, b.heading);
        // A crossing behind either arm says nothing about where the carriageways part, so it must
        // not move a mouth.
        return t > 0.0f && s > 0.0f;
    }

    // The reference points into layout.blocks and may dangle after the next call, which can move
    // the vector's storage. Blocks therefore fills and finishes one block before it asks for
    // another.
    Block& NewBlock(Use use, uint32_t seed)
    {
        layout.blocks.emplace_back();
        Block& b = layout.blocks.back();
        b.use = use;
        b.seed = seed;
        return b;
    }

    void AddPiece(Block& block, const std::vector<Clip>& clips)
    {
        // Clips that leave no area give an empty piece, which is dropped; the block itself stays,
        // possibly without pieces.
        Piece piece = ClipPiece(clips);
        if (piece.corners.size() >= 3)
            block.pieces.push_back(piece);
    }

    // Call after the last AddPiece. The centre is the plain mean of the corners, not the centre of
    // area, and is the origin for a block without pieces.
    void Finish(Block& block)
    {
        P2 sum;
        int32_t n = 0;
        for (const Piece& p : block.pieces) {
            for (const P2& c : p.corners) {
                sum = sum + c;
                ++n;
            }
        }
        block.centre = n > 0 ? sum * (1.0f / static_cast<float>(n)) : P2{};
    }

    // The kerbs of the grid cell from line (i0, j0) to (i1, j1).
    static std::vector<Clip> CellClips(int32_t i0, int32_t j0, int32_t i1, int32_t j1)
    {
        const float x0 = kDemoGrid[static_cast<size_t>(i0)] + kDemoStreetHalf;
        const float x1 = kDemoGrid[static_cast<size_t>(i1)] - kDemoStreetHalf;
        const float z0 = kDemoGrid[static_cast<size_t>(j0)] + kDemoStreetHalf;
        const float z1 = kDemoGrid[static_cast<size_t>(j1)] - kDemoStreetHalf;
        // Normals point into the cell. For the far sides the distance is negated: x <= x1 is
        // written as -x >= -x1. Each side takes the pavement of the line it lies on, so a block
        // beside an avenue has a different inset there.
        return {
            {{1.0f, 0.0f}, x0, Edge::Kerb, PavementOfLine(i0)},
            {{-1.0f, 0.0f}, -x1, Edge::Kerb, PavementOfLine(i1)},
            {{0.0f, 1.0f}, z0, Edge::Kerb, PavementOfLine(j0)},
            {{0.0f, -1.0f}, -z1, Edge::Kerb, PavementOfLine(j1)},
        };
    }

    void Blocks()
    {
        for (int32_t i = 0; i + 1 < kDemoGridLines; ++i) {
            for (int32_t j = 0; j + 1 < kDemoGridLines; ++j) {
                // Differs from cell to cell: with eight cells a side it runs from 1 to 267, so the
                // 1000 and 2000 added for a cell's further blocks cannot collide with another
                // cell's seed.
                const uint32_t seed = static_cast<uint32_t>(i * 31 + j * 7 + 1);
                const bool inPark = (i == kParkI || i == kParkI + 1) && (j == kParkJ || j == kParkJ + 1);
                if (inPark) {
                    // The park's south-west cell makes the one block, spanning two cells each way,
                    // and the other three cells make none.
                    if (i == kParkI && j == kParkJ) {
                        Block& park = NewBlock(Use::Park, seed);
                        AddPiece(park, CellClips(i, j, i + 2, j + 2));
                        Finish(park);
                    }
                    continue;
                }
                std::vector<Clip> clips = CellClips(i, j, i + 1, j + 1);
                if ((i == 1 && j == 1) || (i == 2 && j == 2)) {
                    // The diagonal from the cell's south-west corner to its
                    // north-east one: a triangle either side.
                    const float xi = kDemoGrid[static_cast<size_t>(i)];
                    const float zj = kDemoGrid[static_cast<size_t>(j)];
                    // The normal of the diagonal, pointing north-west. A point on the line through
                    // (xi, zj) has the distance (zj - xi) * kSqrtHalf, and half a carriageway is
                    // added to reach the kerb. The angle is fixed at 45 degrees while the street
                    // runs from junction to junction, so these cells must be square.
                    const P2 nw = {-kSqrtHalf, kSqrtHalf};
                    std::vector<Clip> west = clips;
                    west.push_back({nw, (zj - xi) * kSqrtHalf + kDemoStreetHalf, Edge::Kerb, kDemoPavement});
                    std::vector<Clip> east = clips;
                    east.push_back({nw * -1.0f, (xi - zj) * kSqrtHalf + kDemoStreetHalf, Edge::Kerb, kDemoPavement});
                    Block& a = NewBlock(i == 2 ? Use::OldTown : Use::Buildings, seed);
                    AddPiece(a, west);
                    Finish(a);
                    Block& b = NewBlock(Use::Buildings, seed + 1000);
                    AddPiece(b, east);
                    Finish(b);
                    continue;
                }
                // Rows 0 to 5 have the canal; further north the column falls through to ordinary
                // blocks.
                if (i == kCanalI && j <= 5) {
                    // The canal splits the cell; at its end a plaza joins the
                    // two halves.
                    const float west = kDemoCanalX - kDemoCanalHalf;
                    const float east = kDemoCanalX + kDemoCanalHalf;
                    std::vector<Clip> w = clips;
                    w.push_back({{-1.0f, 0.0f}, -west, Edge::Quay, kQuayPath});
                    std::vector<Clip> e = clips;
                    e.push_back({{1.0f, 0.0f}, east, Edge::Quay, kQuayPath});
                    // The canal ends inside this row. The halves stop level with its end on open
                    // edges without inset, and the basin takes the full width of the cell north of
                    // it.
                    if (j == 5) {
                        w.push_back({{0.0f, -1.0f}, -kDemoCanalEnd, Edge::Open, 0.0f});
                        e.push_back({{0.0f, -1.0f}, -kDemoCanalEnd, Edge::Open, 0.0f});
                        std::vector<Clip> north = clips;
                        north.push_back({{0.0f, 1.0f}, kDemoCanalEnd, Edge::Quay, kQuayPath});
                        Block& basin = NewBlock(Use::Basin, seed + 2000);
                        AddPiece(basin, north);
                        Finish(basin);
                    }
                    Block& a = NewBlock(Use::CanalHouses, seed);
                    AddPiece(a, w);
                    Finish(a);
                    Block& b = NewBlock(Use::CanalHouses, seed + 1000);
                    AddPiece(b, e);
                    Finish(b);
                    continue;
                }
                Use use = Use::Buildings;
                if (i == 5 && j == 3)
                    use = Use::Square;
                else if (i == 3 && j == 5)
                    use = Use::CityHall;
                else if ((i == 3 && j == 4) || (i == 4 && j == 4) || (i == 4 && j == 3))
                    use = Use::Towers;
                Block& block = NewBlock(use, seed);
                AddPiece(block, clips);
                Finish(block);
            }
        }
    }
};

} // namespace

// The pointer leads into the layout's own arm list, so it lives as long as the layout and must not
// outlast a copy. An index out of range gives null as well.
const Arm* Layout::ArmOf(int32_t junction, int32_t street) const
{
    if (junction < 0 || junction >= static_cast<int32_t>(junctions.size()))
        return nullptr;
    for (const Arm& arm : junctions[static_cast<size_t>(junction)].arms)
        if (arm.street == street)
            return &arm;
    return nullptr;
}

const Layout& TheLayout()
{
    // A function's static is initialised once, even with several threads calling. Network must run
    // before Arms, which walks its streets; Blocks reads only the grid constants.
    static const Layout layout = [] {
        Builder b;
        b.Network();
        b.Arms();
        b.Blocks();
        return b.layout;
    }();
    return layout;
}

// Cuts a huge square by one half-plane after another. Corners, edges and insets stay in step:
// entry k of the latter two belongs to the edge from corner k to the next, so each corner pushed
// needs one push to both of the others.
Piece ClipPiece(const std::vector<Clip>& clips)
{
    constexpr float kBig = 1e5f;
    Piece p;
    // Where the clips leave a side unbounded, the square's own edge remains, tagged Open with no
    // inset.
    p.corners = {{-kBig, -kBig}, {kBig, -kBig}, {kBig, kBig}, {-kBig, kBig}};
    p.edges.assign(4, Edge::Open);
    p.insets.assign(4, 0.0f);
    for (const Clip& c : clips) {
        Piece out;
        const size_t n = p.corners.size();
        for (size_t k = 0; k < n; ++k) {
            const P2 a = p.corners[k];
            const P2 b = p.corners[(k + 1) % n];
            const float da = Dot(c.normal, a) - c.d;
            const float db = Dot(c.normal, b) - c.d;
            // A corner exactly on the line counts as inside.
            if (da >= 0.0f) {
                out.corners.push_back(a);
                out.edges.push_back(p.edges[k]);
                out.insets.push_back(p.insets[k]);
            }
            if ((da >= 0.0f) != (db >= 0.0f)) {
                // The signs differ here, so the divisor is not zero. With da = 3 and db = -1 the
                // crossing lies at t = 0.75.
                const float t = da / (da - db);
                out.corners.push_back(a + (b - a) * t);
                // Leaving the half-plane the edge after the crossing runs
                // along the clip line; entering it, the old edge goes on.
                if (da >= 0.0f) {
                    out.edges.push_back(c.edge);
                    out.insets.push_back(c.inset);
                } else {
                    out.edges.push_back(p.edges[k]);
                    out.insets.push_back(p.insets[k]);
                }
            }
        }
        p = out;
        if (p.corners.size() < 3)
            return {};
    }
    return p;
}

// Moves each edge's line inwards and intersects neighbouring lines. It uses the insets passed in,
// not the piece's own; there must be one for each edge, small enough that opposite lines do not
// pass each other.
std::vector<P2> InsetCorners(const Piece& piece, const std::vector<float>& insets)
{
    const size_t n = piece.corners.size();
    std::vector<P2> out(n);
    for (size_t k = 0; k < n; ++k) {
        // Corner k joins edge k - 1 and edge k.
        const size_t prev = (k + n - 1) % n;
        const P2 a0 = piece.corners[prev];
        const P2 a1 = piece.corners[k];
        const P2 b1 = piece.corners[(k + 1) % n];
        const P2 da = Unit(a1 - a0);
        const P2 db = Unit(b1 - a1);
        // Counter-clockwise: the inside lies to the left.
        const P2 na = {-da.z, da.x};
        const P2 nb = {-db.z, db.x};
        const P2 pa = a1 + na * insets[prev];
        const P2 pb = a1 + nb * insets[k];
        const float det = Cross(da, db * -1.0f);
        // The two edges run nearly in one line and have no usable intersection, so the corner is
        // simply moved in by the inset of the edge that follows.
        if (std::fabs(det) < 1e-5f) {
            out[k] = pb;
            continue;
        }
        const float t = Cross(pb - pa, db * -1.0f) / det;
        // For a corner at (10, 0) between an edge going east with inset 2 and one going north with
        // inset 3, pa is (10, 2), pb is (7, 0), t is -3 and the result (7, 2).
        out[k] = pa + da * t;
    }
    return out;
}

bool InsideConvex(const std::vector<P2>& corners, P2 p, float margin)
{
    const size_t n = corners.size();
    if (n < 3)
        return false;
    for (size_t k = 0; k < n; ++k) {
        const P2 a = corners[k];
        const P2 d = Unit(corners[(k + 1) % n] - a);
        // With a unit direction the cross product is the distance to the left of the edge, so a
        // positive margin asks for that much room inside and a negative one allows as much
        // outside. Clockwise corners would turn the test round.
        if (Cross(d, p - a) < margin)
            return false;
    }
    return true;
}

// Half the sum of cross products: positive for counter-clockwise corners, negative for clockwise
// ones, zero for an empty list.
float Area(const std::vector<P2>& corners)
{
    float a = 0.0f;
    for (size_t k = 0; k < corners.size(); ++k)
        a += Cross(corners[k], corners[(k + 1) % corners.size()]);
    return a * 0.5f;
}

namespace {

float BoxDistance(float x, float z, float x0, float z0, float x1, float z1)
{
    // At most one of the two differences is positive, and the zero between them takes over inside
    // the box's range.
    const float dx = std::max({x0 - x, 0.0f, x - x1});
    const float dz = std::max({z0 - z, 0.0f, z - z1});
    return std::sqrt(dx * dx + dz * dz);
}

// Looks at z alone, so the answer means something only for points already known to be within the
// canal's width.
bool OnBridge(float z)
{
    // The streets' corridors over the canal, and at the harbour the quay
    // street, its pavement and the tram line over the canal's mouth.
    if (z < -kDemoRing && z > -kDemoTramLine - 30.0f)
        return true;
    // Leaving out the northernmost line does no harm, since the canal ends well south of it.
    for (int32_t j = 0; j + 1 < kDemoGridLines; ++j) {
        const float half = kDemoStreetHalf + PavementOfLine(j);
        if (std::fabs(z - kDemoGrid[static_cast<size_t>(j)]) < half)
            return true;
    }
    return false;
}

} // namespace

bool OverWater(float x, float z)
{
    if (std::fabs(x - kDemoCanalX) < kDemoCanalHalf && z < kDemoCanalEnd && !OnBridge(z))
        return true;
    // The sea lies south of the quay's edge, so what remains below is only the question of
    // structures standing in it.
    if (z >= kDemoQuayEdge)
        return false;
    // The harbour's apron and piers reach out into the sea.
    if (std::fabs(x) < kDemoApronHalfWidth && z > kDemoApronEdge)
        return false;
    // The piers' fourth value is the quay's edge, which the test above has already settled, so
    // only three sides are compared.
    for (const auto* p : {&kPierA, &kPierB})
        if (x > (*p)[0] && x < (*p)[2] && z > (*p)[1])
            return false;
    return true;
}

float HillHeight(float x, float z)
{
    constexpr float kTop = 260.0f;
    constexpr float kRise = 420.0f;
    const float city = BoxDistance(x, z, -kDemoHillFoot, -kDemoCityHalf - 1.0f, kDemoHillFoot, kDemoHillFoot);
    const float station = BoxDistance(x, z, -kDemoForecourtHalfWidth - 20.0f, kDemoHillFoot,
                                      kDemoForecourtHalfWidth + 20.0f, kDemoStationFront + 300.0f);
    // The nearer of the two boxes counts, which keeps the ground level round the station as well
    // as the city and lets the slopes start from either.
    const float d = std::min(city, station);
    const float t = std::clamp(d / kRise, 0.0f, 1.0f);
    // A smooth step, level at the foot and at the top: at a distance of 210, t is 0.5 and the
    // height 130; from 420 outwards it stays at 260.
    return kTop * t * t * (3.0f - 2.0f * t);
}

bool OnCarriageway(float x, float z)
{
    const Layout& layout = TheLayout();
    const P2 p = {x, z};
    for (const Street& s : layout.streets) {
        const P2 a = layout.junctions[static_cast<size_t>(s.a)].at;
        const P2 d = layout.Heading(s);
        const float t = Dot(p - a, d);
        // Street strips run from junction middle to junction middle, so they already cover most of
        // a crossing. The outlines below add what lies outside the strips, such as the outer
        // corner of a bend in the ring.
        if (t < 0.0f || t > layout.Span(s))
            continue;
        if (std::fabs(Cross(d, p - a)) <= kDemoStreetHalf)
            return true;
    }
    for (const Junction& j : layout.junctions) {
        const size_t n = j.outline.size();
        // A cheap way to skip distant junctions. It also limits the outlines: one reaching further
        // than 300 from its middle would be missed beyond that.
        if (n < 3 || Length(p - j.at) > 300.0f)
            continue;
        // The outline need not be convex, so it is tested as a fan of triangles from the
        // junction's middle.
        for (size_t k = 0; k < n; ++k)
            if (InsideConvex({j.at, j.outline[k], j.outline[(k + 1) % n]}, p))
                return true;
    }
    return false;
}

} // namespace democity

// Each name once, in the order the streets were built: Harbour Lane comes first and Old Town Road
// last, although each is made of several pieces.
std::vector<std::string> dcDemoStreetNames()
{
    std::vector<std::string> names;
    for (const democity::Street& s : democity::TheLayout().streets)
        if (std::find(names.begin(), names.end(), s.name) == names.end())
            names.push_back(s.name);
    return names;
}

int32_t dcDemoLitJunctions()
{
    int32_t n = 0;
    for (const democity::Junction& j : democity::TheLayout().junctions)
        n += j.lit ? 1 : 0;
    return n;
}
