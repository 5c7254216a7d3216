/*
 * Writes the demo city's surroundings and set pieces: ring pavement, tram bed, hills, sea, canal,
 * station, park, monuments and harbour structures, then the tram and barge routes and the loose
 * props. WriteLandmarks runs one Landmarks object, whose methods pair drawn geometry with simpler
 * solid shapes through the shared CityWriter, and add footprints to the caller's list for most
 * structures that rise above the ground. A piece of geometry goes between Begin and End, and the
 * number Begin returns ties the solids to it. WriteRails uses the same TramLine points as the
 * drawn bed, so the trams follow the track. Props are built as local meshes first and then placed
 * by number.
 */
#include "tools/dcmkdata/DemoCityLandmarks.h"

#include "tools/dcmkdata/DemoCityLayout.h"
#include "tools/dcmkdata/DemoCityStreets.h"
#include "tools/dcmkdata/DemoCityTextures.h"
#include "tools/dcmkdata/DemoTrams.h"

#include <algorithm>
#include <cmath>

namespace democity {

namespace {

constexpr float kPi = 3.14159265f;
// Half the side of the square formed by the outer kerb: the ring street's middle plus half a
// street's width. The offsets below are likewise measured from the city's centre, so a negative
// sign gives the west or south side.
constexpr float kRingKerb = kDemoRing + kDemoStreetHalf;
constexpr float kStripIn = kRingKerb + 30.0f;
constexpr float kStripHalf = 30.0f;
constexpr float kStripOut = kDemoTramLine + kStripHalf;
// Radius of the tram line's bends. The straight sides therefore end at kDemoTramLine minus this, a
// length that Ring recomputes as c for its verges and aprons.
constexpr float kTramCorner = 150.0f;
constexpr float kGround = kDemoKerbHeight;
// West Park's middle, its central plaza's half side and its pond.
constexpr P2 kPark = {-1400.0f, 1400.0f};
constexpr float kParkPlaza = 130.0f;
// Distance from the pond's middle to its corners; the pond is drawn as an octagon, so its sides
// lie slightly nearer than this.
constexpr float kPond = 72.0f;
constexpr float kPathHalf = 20.0f;
constexpr P2 kStatue = {1220.0f, -180.0f};

// Goes round from the low corner along x first, the same turning sense for every rectangle as long
// as x0 < x1 and z0 < z1. Swapping one pair of bounds would reverse it.
std::vector<std::array<float, 2>> Rect(float x0, float z0, float x1, float z1)
{
    return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
}

// The tram line's middle, counter-clockwise round the city from the
// south-east: straight sides and rounded corners.
std::vector<P2> TramLine()
{
    // Holds 28 points, seven for each corner, in the order south-east, north-east, north-west,
    // south-west. Ring finds a corner's first point as corner * 7, so changing the steps per bend
    // means changing that too.
    std::vector<P2> line;
    const float c = kDemoTramLine - kTramCorner;
    const P2 centres[4] = {{c, -c}, {c, c}, {-c, c}, {-c, -c}};
    for (int32_t corner = 0; corner < 4; ++corner) {
        // Each bend covers a quarter turn and starts where the previous one stopped. Corner 0
        // starts at -90 degrees, which puts its first point at (c, -kDemoTramLine), and ends at 0
        // degrees at (kDemoTramLine, -c).
        const float start = -0.5f * kPi + 0.5f * kPi * static_cast<float>(corner);
        // Both ends of the arc are included, in steps of 15 degrees. The straight sides have no
        // points of their own: they are the long segments from one bend's last point to the next
        // bend's first, and users close the loop with a modulo.
        for (int32_t k = 0; k <= 6; ++k) {
            const float a = start + 0.5f * kPi * static_cast<float>(k) / 6.0f;
            line.push_back(centres[corner] + P2{std::cos(a), std::sin(a)} * kTramCorner);
        }
    }
    return line;
}

// Holds the writer, the footprint list and the material numbers shared by the landmark methods. It
// keeps references to the first two, so both must outlive it. The public methods each open and
// close their own objects, while Flat, Fan, Coping and Pine write into whichever object is open
// when they are called.
class Landmarks {
public:
    Landmarks(CityWriter& w, std::vector<Footprint>& built) : m_w(w), m_built(built)
    {
        // The materials used by several methods are looked up once here; those needed in only one
        // or two places are looked up where they are used.
        m_plaza = w.Material("Plaza.DCT");
        m_pavement = w.Material("Pavement.DCT");
        m_kerb = w.Material("Kerb.DCT");
        m_grass = w.Material("Grass.DCT");
        m_hill = w.Material("Hill.DCT");
        m_water = w.Material("Water.DCT");
        m_quay = w.Material("Quay.DCT");
        m_track = w.Material("Track.DCT");
        m_stone = w.Material("Stone.DCT");
        m_coping = w.Material("Coping.DCT");
        m_tiles = w.Material("Tiles.DCT");
        m_bridge = w.Material("Bridge.DCT");
    }

    void Ring()
    {
        const int32_t owner = m_w.Begin("");
        // The pavement round the outside of the ring, its kerb facing the
        // road (walked clockwise, the road on the right).
        const float k = kRingKerb;
        const float s = kStripIn;
        // Inner and outer corners are listed in the same order, so side i is the trapezoid between
        // inner i, inner i + 1, outer i + 1 and outer i. Cutting the sides along the diagonals
        // makes them meet at the corners without overlapping.
        const P2 inner[4] = {{-k, k}, {k, k}, {k, -k}, {-k, -k}};
        const P2 outer[4] = {{-s, s}, {s, s}, {s, -s}, {-s, -s}};
        for (int32_t i = 0; i < 4; ++i) {
            const P2 a = inner[i], b = inner[(i + 1) % 4], c = outer[(i + 1) % 4], d = outer[i];
            m_w.Floor(m_pavement, {{a.x, a.z}, {b.x, b.z}, {c.x, c.z}, {d.x, d.z}}, kGround, 48.0f);
            m_w.SolidFloor({{a.x, a.z}, {b.x, b.z}, {c.x, c.z}, {d.x, d.z}}, kGround, owner);
            m_w.Wall(m_kerb, {a.x, 0, a.z}, {b.x, 0, b.z}, 0.0f, kGround, 40.0f, 4.0f);
            m_w.SolidWall({a.x, 0, a.z}, {b.x, 0, b.z}, 0.0f, kGround, owner);
        }
        // The tram line's bed, mitred at every bend.
        const std::vector<P2> line = TramLine();
        // Each point of the line gets one inner and one outer edge point, shared by the two pieces
        // of bed that meet there. That sharing is what keeps the bends free of gaps.
        const size_t n = line.size();
        std::vector<P2> in(n), out(n);
        for (size_t i = 0; i < n; ++i) {
            // Adding n before the modulo keeps the index from going below zero for the first
            // point, whose predecessor is the last point of the loop.
            const P2 d0 = Unit(line[i] - line[(i + n - 1) % n]);
            const P2 d1 = Unit(line[(i + 1) % n] - line[i]);
            const P2 d = Unit(d0 + d1);
            // Counter-clockwise: the city lies to the left.
            const P2 left = {-d.z, d.x};
            // Dividing by the cosine of half the turn keeps the edges 30 units from both
            // neighbouring segments. Inside a bend the line turns 15 degrees, so the cosine is
            // about 0.991 and the offset about 30.3. The floor of 0.5 limits the offset to 60
            // should a sharper turn ever be added.
            const float miter = kStripHalf / std::max(0.5f, Dot(left, P2{-d1.z, d1.x}));
            in[i] = line[i] + left * miter;
            out[i] = line[i] - left * miter;
        }
        // Distance covered so far along the line. It carries the texture on from one piece to the
        // next, repeating every 40 units, so the track does not restart at each joint of a bend.
        float along = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            const float length = Length(line[j] - line[i]);
            m_w.Quad(m_track, {Vec3{in[i].x, kGround, in[i].z}, Vec3{out[i].x, kGround, out[i].z},
                               Vec3{out[j].x, kGround, out[j].z}, Vec3{in[j].x, kGround, in[j].z}},
                     {UV{0.0f, along / 40.0f}, UV{1.0f, along / 40.0f}, UV{1.0f, (along + length) / 40.0f},
                      UV{0.0f, (along + length) / 40.0f}},
                     {0.0f, 1.0f, 0.0f});
            m_w.SolidFloor({{in[i].x, in[i].z}, {out[i].x, out[i].z}, {out[j].x, out[j].z}, {in[j].x, in[j].z}}, kGround,
                           owner);
            along += length;
        }
        // The corners inside and outside the bends; outside the line a
        // verge to the hills' foot, or the harbour's apron in the south.
        for (int32_t corner = 0; corner < 4; ++corner) {
            // Index of this bend's first point; the bend runs from first to first + 6, which gives
            // six segments.
            const size_t first = static_cast<size_t>(corner) * 7;
            // Follows TramLine's order of corners: (1, -1) for the south-east, then (1, 1), (-1,
            // 1) and (-1, -1).
            const P2 sign = {corner < 2 ? 1.0f : -1.0f, corner == 1 || corner == 2 ? 1.0f : -1.0f};
            const P2 innerCorner = {sign.x * kStripIn, sign.z * kStripIn};
            // South of the city the land stops at the quay instead of the hills' foot.
            // kDemoQuayEdge is already a negative z, so it is negated first and the multiplication
            // by sign.z = -1 turns it back into itself.
            const P2 outerCorner = {sign.x * kDemoHillFoot, sign.z * (sign.z < 0.0f ? -kDemoQuayEdge : kDemoHillFoot)};
            const int32_t material = sign.z < 0.0f ? m_plaza : m_grass;
            for (size_t k = first; k < first + 6; ++k) {
                Fan(m_pavement, innerCorner, in[k], in[k + 1], owner);
                Fan(material, outerCorner, out[k + 1], out[k], owner);
            }
            // Out to the verge's and the apron's edges either side of the
            // bend.
            const P2 u0 = Unit(out[first] - in[first]);
            const P2 u1 = Unit(out[first + 6] - in[first + 6]);
            // Projects the outer corner onto the line that leaves the bend's first point across
            // the bed. The triangle to this point carries the fan on past the bend's end, and the
            // next line does the same at the bend's last point.
            const P2 before = out[first] + u0 * Dot(outerCorner - out[first], u0);
            const P2 after = out[first + 6] + u1 * Dot(outerCorner - out[first + 6], u1);
            Fan(material, outerCorner, out[first], before, owner);
            Fan(material, outerCorner, after, out[first + 6], owner);
        }
        // Where the straight sides meet the bends. The strips below run only from -c to c, because
        // the fans above have already covered the corners.
        const float c = kDemoTramLine - kTramCorner;
        const float foot = kDemoHillFoot;
        // Verges west, east and north (the forecourt takes the middle).
        Flat(m_grass, -foot, -c, -kStripOut, c, owner);
        Flat(m_grass, kStripOut, -c, foot, c, owner);
        // The two northern verges leave a gap of kDemoForecourtHalfWidth + 20 either side of the
        // middle. Station lays its forecourt over exactly that width and Hills leaves the same gap
        // in its tall bands, so the three must change together.
        Flat(m_grass, -c, kStripOut, -kDemoForecourtHalfWidth - 20.0f, foot, owner);
        Flat(m_grass, kDemoForecourtHalfWidth + 20.0f, kStripOut, c, foot, owner);
        // The apron along the harbour, broken by the canal's mouth.
        const float cw = kDemoCanalX - kDemoCanalHalf;
        const float ce = kDemoCanalX + kDemoCanalHalf;
        Flat(m_plaza, -c, kDemoQuayEdge, cw, -kStripOut, owner);
        Flat(m_plaza, ce, kDemoQuayEdge, c, -kStripOut, owner);
        m_w.Wall(m_quay, {cw, 0, -kStripOut}, {cw, 0, kDemoQuayEdge}, kDemoSeaFloor, kGround, 40.0f, kGround - kDemoSeaFloor);
        m_w.Wall(m_quay, {ce, 0, kDemoQuayEdge}, {ce, 0, -kStripOut}, kDemoSeaFloor, kGround, 40.0f, kGround - kDemoSeaFloor);
        m_w.SolidWall({cw, 0, -kStripOut}, {cw, 0, kDemoQuayEdge}, kDemoSeaFloor, kGround, owner);
        m_w.SolidWall({ce, 0, kDemoQuayEdge}, {ce, 0, -kStripOut}, kDemoSeaFloor, kGround, owner);
        // Begins at the seaward face of the bridge's parapet. Coping adds two units at each end,
        // so the stone runs into the four-unit-deep parapet and leaves no gap between them.
        Coping({cw, -kStripOut - 4.0f}, {cw, kDemoQuayEdge}, owner);
        Coping({ce, kDemoQuayEdge}, {ce, -kStripOut - 4.0f}, owner);
        // The harbour bridge's parapet over the canal's mouth, and its face.
        const Vec3 lo = {cw, kGround, -kStripOut - 4.0f};
        const Vec3 hi = {ce, kGround + 11.0f, -kStripOut};
        m_w.Box(m_bridge, lo, hi, 32.0f, 16.0f);
        m_w.SolidBox(lo, hi, owner);
        // The face below the parapet, in the same plane as its seaward side, closing the bridge
        // from the sea floor up to the street's level.
        m_w.Wall(m_bridge, {ce, 0, -kStripOut - 4.0f}, {cw, 0, -kStripOut - 4.0f}, kDemoSeaFloor, kGround, 32.0f, 16.0f);
        m_w.End();
    }

    // A low stone coping along a quay's edge (axis-aligned, as every quay
    // is), higher than a wheel: the streets run down to the water, and
    // without it a cab that missed its braking rolled off the edge it could
    // not see coming.
    void Coping(P2 a, P2 b, int32_t owner)
    {
        // The coping is centred on the edge, so half of its four units hang over the water. The
        // same two units are added beyond each end, which makes copings overlap where two quays
        // meet at a corner.
        constexpr float kHalf = 2.0f;
        constexpr float kHeight = 6.0f;
        // Taking the smaller and larger coordinates lets the ends come in either order. An edge at
        // a slant would become a box over the whole rectangle between its ends, which is why the
        // edge must follow an axis.
        const Vec3 lo = {std::min(a.x, b.x) - kHalf, kGround, std::min(a.z, b.z) - kHalf};
        const Vec3 hi = {std::max(a.x, b.x) + kHalf, kGround + kHeight, std::max(a.z, b.z) + kHalf};
        m_w.Box(m_bridge, lo, hi, 32.0f, 16.0f);
        m_w.SolidBox(lo, hi, owner);
    }

    void Hills()
    {
        const float foot = kDemoHillFoot;
        const float edge = kDemoCityHalf;
        // The west and east bands run the full length of the world, in 5 by 60 cells. There is no
        // band in the south, where the sea lies.
        HillBand(-edge, -edge, -foot, edge, 5, 60);
        HillBand(foot, -edge, edge, edge, 5, 60);
        HillBand(-foot, foot, -kDemoForecourtHalfWidth - 20.0f, edge, 20, 5);
        HillBand(kDemoForecourtHalfWidth + 20.0f, foot, foot, edge, 20, 5);
        // Closes the gap between the two northern bands, beginning behind the station, where its
        // forecourt ends at kDemoStationFront + 300.
        HillBand(-kDemoForecourtHalfWidth - 20.0f, kDemoStationFront + 300.0f, kDemoForecourtHalfWidth + 20.0f, edge, 12, 2);
        // The world's edge, unseen: nothing leaves the city.
        const int32_t wall = m_w.Begin("NOVIS_WALL");
        // The wall stands 20 units inside the world's edge and reaches from below the sea floor to
        // 600. It has solids but nothing drawn, and its NOVIS name also makes the visibility cells
        // leave it out of their objects.
        const float e = edge - 20.0f;
        const Vec3 corners[4] = {{-e, 0, -e}, {e, 0, -e}, {e, 0, e}, {-e, 0, e}};
        for (int32_t i = 0; i < 4; ++i) {
            // Facing in: walked clockwise.
            m_w.SolidWall(corners[(i + 1) % 4], corners[i], kDemoSeaFloor - 20.0f, 600.0f, wall);
        }
        m_w.End();
    }

    void Sea()
    {
        const int32_t owner = m_w.Begin("");
        const float foot = kDemoHillFoot;
        const float edge = kDemoCityHalf;
        // Water wherever the sea is, cell by cell between the quays' lines.
        const float xs[] = {-foot, kPierA[0], kPierA[2], -kDemoApronHalfWidth, kDemoApronHalfWidth, kPierB[0], kPierB[2],
                            kDemoCanalX - kDemoCanalHalf, kDemoCanalX + kDemoCanalHalf, foot};
        // Both lists must stay in ascending order and contain each line where land and water meet.
        // A shoreline missing from them would fall inside a cell and be decided wholly as water or
        // wholly as land.
        const float zs[] = {-edge, kPierA[1], kPierB[1], kDemoApronEdge, kDemoQuayEdge, -kStripOut};
        for (size_t i = 0; i + 1 < std::size(xs); ++i) {
            for (size_t j = 0; j + 1 < std::size(zs); ++j) {
                // The cell's middle stands for the whole cell, which works because the cuts follow
                // the edges of the piers, the apron and the canal.
                const float cx = (xs[i] + xs[i + 1]) * 0.5f;
                const float cz = (zs[j] + zs[j + 1]) * 0.5f;
                if (OverWater(cx, cz))
                    m_w.Floor(m_water, Rect(xs[i], zs[j], xs[i + 1], zs[j + 1]), kDemoWaterLevel, 256.0f);
            }
        }
        // One solid bed under the whole harbour, piers and apron included; their own floors lie
        // above it at kGround. It stops at the quay's edge, since Canal lays the bed of the
        // channel beyond.
        m_w.SolidFloor(Rect(-foot, -edge, foot, kDemoQuayEdge), kDemoSeaFloor, owner);
        // The quay along the city, the apron, and the hills' feet.
        const auto quay = [&](P2 a, P2 b) {
            // Each quay edge gets three things that belong together: the drawn face, a solid face
            // of the same height and a solid coping on top.
            m_w.Wall(m_quay, {a.x, 0, a.z}, {b.x, 0, b.z}, kDemoSeaFloor, kGround, 40.0f, kGround - kDemoSeaFloor);
            m_w.SolidWall({a.x, 0, a.z}, {b.x, 0, b.z}, kDemoSeaFloor, kGround, owner);
            Coping(a, b, owner);
        };
        const float q = kDemoQuayEdge;
        const float ax = kDemoApronHalfWidth;
        // The quay is left open across both piers, the apron and the canal's mouth. A wall and
        // coping there would bar the way onto the piers and the apron, or cut across the channel.
        quay({kPierA[0], q}, {-foot, q});
        quay({-ax, q}, {kPierA[2], q});
        quay({kPierB[0], q}, {ax, q});
        quay({kDemoCanalX - kDemoCanalHalf, q}, {kPierB[2], q});
        quay({foot, q}, {kDemoCanalX + kDemoCanalHalf, q});
        quay({-foot, q}, {-foot, -edge});
        quay({foot, -edge}, {foot, q});
        // The apron.
        Flat(m_plaza, -ax, kDemoApronEdge, ax, q, owner);
        // The apron is edged on its three seaward sides; the landward side at q stays open to the
        // city.
        quay({-ax, kDemoApronEdge}, {-ax, q});
        quay({ax, q}, {ax, kDemoApronEdge});
        quay({ax, kDemoApronEdge}, {-ax, kDemoApronEdge});
        // The piers, paved in the bridges' stone.
        for (const auto* p : {&kPierA, &kPierB}) {
            const float x0 = (*p)[0], z0 = (*p)[1], x1 = (*p)[2], z1 = (*p)[3];
            Flat(m_bridge, x0, z0, x1, z1, owner);
            // As with the apron, three sides are edged: the two long ones and the far end at z0.
            // The end at z1 stays open as the way on.
            quay({x0, z0}, {x0, z1});
            quay({x1, z1}, {x1, z0});
            quay({x1, z0}, {x0, z0});
        }
        m_w.End();
        // Called after End because the lighthouse and each crane open objects of their own.
        Lighthouse();
        Cranes();
    }

    void Canal()
    {
        const int32_t owner = m_w.Begin("");
        const float x0 = kDemoCanalX - kDemoCanalHalf;
        const float x1 = kDemoCanalX + kDemoCanalHalf;
        // Open water between the streets' bridges.
        std::vector<float> cuts = {kDemoQuayEdge, -kStripOut};
        for (int32_t j = 0; j < kDemoGridLines; ++j) {
            const float z = kDemoGrid[static_cast<size_t>(j)];
            // Keeps the streets that cross the canal between the ring's southern side and the
            // canal's end. The southern ring street is left out here because its bridge ends the
            // water at -kStripOut, and its northern side is added separately below.
            if (z > kDemoCanalEnd || z <= -kDemoRing)
                continue;
            const float half = kDemoStreetHalf + (j == 4 ? kDemoAvenuePavement : kDemoPavement) + 4.0f;
            cuts.push_back(z - half);
            cuts.push_back(z + half);
        }
        // Goes in at index 2, directly after the stretch at the canal's mouth, as the start of the
        // water north of the ring street's bridge. From there each street has added the end of one
        // stretch and the start of the next, so the closing canal end makes the number of cuts
        // even.
        cuts.insert(cuts.begin() + 2, -kDemoRing + kDemoStreetHalf + kDemoPavement + 4.0f);
        cuts.push_back(kDemoCanalEnd);
        // The cuts are read in pairs, a start and an end of open water. For one street at z the
        // pairs are the mouth, the ring's bridge to z - half, and z + half to the canal's end. An
        // extra or missing cut would shift the pairs and put the water under the streets instead
        // of between them.
        for (size_t k = 0; k + 1 < cuts.size(); k += 2)
            m_w.Floor(m_water, Rect(x0, cuts[k], x1, cuts[k + 1]), kDemoWaterLevel, 256.0f);
        // The solid bed runs on unbroken beneath the bridges, unlike the drawn water.
        m_w.SolidFloor(Rect(x0, kDemoQuayEdge, x1, kDemoCanalEnd), kDemoCanalFloor, owner);
        m_w.End();
    }

    void Station()
    {
        // The same half width as the gap left by the verges and the hills.
        const float hw = kDemoForecourtHalfWidth + 20.0f;
        const int32_t floorOwner = m_w.Begin("");
        Flat(m_plaza, -hw, kStripOut, hw, kDemoStationFront + 300.0f, floorOwner);
        m_w.End();
        const float front = kDemoStationFront;
        const float back = front + 300.0f;
        const float sw = kDemoStationHalfWidth;
        const float eaves = kGround + 200.0f;
        const float ridge = eaves + 90.0f;
        const int32_t owner = m_w.Begin("");
        // The hall: stone walls, a glass roof from end to end, gables at
        // its ends.
        const float midZ = (front + back) * 0.5f;
        for (int32_t k = 0; k < 4; ++k) {
            const Vec3 c[4] = {{-sw, 0, front}, {sw, 0, front}, {sw, 0, back}, {-sw, 0, back}};
            m_w.Wall(m_stone, c[k], c[(k + 1) % 4], kGround, eaves, kDemoBay * 1.5f, kDemoFloor * 1.5f);
        }
        const int32_t hall = m_w.Material("Hall.DCT");
        for (const float side : {-1.0f, 1.0f}) {
            const float ze = side < 0.0f ? front : back;
            // The roof rises 90 units over half the hall's depth of 150, so the normal points
            // along (0, 150, -90) on the front slope and (0, 150, 90) on the back one before it is
            // scaled to length one.
            const Vec3 normal = Normalised({0.0f, midZ - front, side * (ridge - eaves)});
            m_w.Quad(hall, {Vec3{-sw, eaves, ze}, Vec3{-sw, ridge, midZ}, Vec3{sw, ridge, midZ}, Vec3{sw, eaves, ze}},
                     {UV{0, 0}, UV{0, 4}, UV{2.0f * sw / 64.0f, 4}, UV{2.0f * sw / 64.0f, 0}}, normal);
        }
        for (const float x : {-sw, sw})
            m_w.Tri(m_stone, {Vec3{x, eaves, front}, Vec3{x, ridge, midZ}, Vec3{x, eaves, back}},
                    {UV{0, 2}, UV{2.5f, 0}, UV{5, 2}}, {x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f});
        // A single box up to the ridge, so the hall cannot be entered and the space above the
        // slopes is solid too.
        m_w.SolidBox({-sw, kGround, front}, {sw, ridge, back}, owner);
        m_w.End();
        m_built.push_back({-sw, front, sw, back, ridge});
        // Pavilions at either end and the clock tower over the entrance.
        BuildingStyle pavilion;
        pavilion.facade = m_stone;
        pavilion.roof = m_w.Material("Roof.DCT");
        pavilion.coping = m_coping;
        for (const float side : {-1.0f, 1.0f}) {
            // Places the two 200-wide pavilions as mirror images: from -sw - 60 to -sw + 140, and
            // from sw - 140 to sw + 60. Each stands out 60 units past the hall's end and 30 in
            // front of it.
            const float x0 = side < 0.0f ? -sw - 60.0f : sw - 140.0f;
            Built(x0, front - 30.0f, x0 + 200.0f, front + 160.0f, kGround, kGround + 240.0f, pavilion);
        }
        // The tower covers front - 20 to front + 80, so it steps 20 units out of the hall's face,
        // and its top at 380 rises above the ridge at 290.
        Tower(0.0f, front + 30.0f, 50.0f, kGround + 380.0f, 70.0f);
    }

    void Park()
    {
        // The park fills the block between the grid lines at -2100 and -700 in x and 700 and 2100
        // in z, less half a street and a pavement on each side. These figures are written out
        // here, so kPark must stay the middle of the same block.
        const float b0x = -2100.0f + kDemoStreetHalf + kDemoPavement;
        const float b1x = -700.0f - kDemoStreetHalf - kDemoPavement;
        const float b0z = 700.0f + kDemoStreetHalf + kDemoPavement;
        const float b1z = 2100.0f - kDemoStreetHalf - kDemoPavement;
        const float px0 = kPark.x - kParkPlaza, px1 = kPark.x + kParkPlaza;
        const float pz0 = kPark.z - kParkPlaza, pz1 = kPark.z + kParkPlaza;
        const float l = kPark.x - kPathHalf, r = kPark.x + kPathHalf;
        const float s = kPark.z - kPathHalf, n = kPark.z + kPathHalf;
        const int32_t path = m_w.Material("Path.DCT");
        const int32_t owner = m_w.Begin("");
        // Lawns in four L-shaped quarters round the paths and the plaza.
        const float lawns[8][4] = {
            {b0x, b0z, px0, s},  {px0, b0z, l, pz0}, {r, b0z, px1, pz0}, {px1, b0z, b1x, s},
            {b0x, n, px0, b1z},  {px0, pz1, l, b1z}, {r, pz1, px1, b1z}, {px1, n, b1x, b1z},
        };
        for (const auto& g : lawns)
            m_w.Floor(m_grass, Rect(g[0], g[1], g[2], g[3]), kGround, 64.0f);
        // The paths stop at the plaza's square, and the lawns above use the same l, r, s and n
        // edges, so the floors join without overlapping.
        const float paths[4][4] = {{l, b0z, r, pz0}, {l, pz1, r, b1z}, {b0x, s, px0, n}, {px1, s, b1x, n}};
        for (const auto& p : paths)
            m_w.Floor(path, Rect(p[0], p[1], p[2], p[3]), kGround, 64.0f);
        // The plaza round the pond: eight pieces between the pond's edges
        // and the plaza's square.
        for (int32_t k = 0; k < 8; ++k) {
            // The pieces start 22.5 degrees off the axis, so the square's corners at 45, 135, 225
            // and 315 degrees fall in the middle of a piece rather than on its edge. Piece 0 runs
            // from 22.5 to 67.5 degrees.
            const float a0 = (static_cast<float>(k) + 0.5f) * kPi / 4.0f;
            const float a1 = (static_cast<float>(k) + 1.5f) * kPi / 4.0f;
            const auto toSquare = [&](float a) {
                const P2 d = {std::cos(a), std::sin(a)};
                // Stretches the direction until its larger component reaches the square's side. At
                // 22.5 degrees t is 130 / 0.924, about 141, which gives a point 130 out and about
                // 54 across.
                const float t = kParkPlaza / std::max(std::fabs(d.x), std::fabs(d.z));
                return kPark + d * t;
            };
            const P2 p0 = kPark + P2{std::cos(a0), std::sin(a0)} * kPond;
            const P2 p1 = kPark + P2{std::cos(a1), std::sin(a1)} * kPond;
            const P2 s0 = toSquare(a0);
            const P2 s1 = toSquare(a1);
            // The square's corner lies between every other pair.
            const float ac = (static_cast<float>(k) + 1.0f) * kPi / 4.0f;
            std::vector<std::array<float, 2>> piece = {{p0.x, p0.z}, {s0.x, s0.z}};
            // Even pieces span a corner and get it as a fifth point; without it the floor would
            // cut straight across and leave the plaza's corner bare. Odd pieces lie along one side
            // and need four points.
            if (k % 2 == 0) {
                const P2 corner = toSquare(ac);
                piece.push_back({corner.x, corner.z});
            }
            piece.push_back({s1.x, s1.z});
            piece.push_back({p1.x, p1.z});
            m_w.Floor(m_plaza, piece, kGround, 48.0f);
            // The pond's rim and its water.
            const Vec3 ra = {p1.x, 0, p1.z};
            const Vec3 rb = {p0.x, 0, p0.z};
            // The rim is drawn once in each direction, giving it one face towards the pond and one
            // towards the plaza. It needs only one solid wall.
            m_w.Wall(m_coping, ra, rb, kGround - 2.0f, kGround + 3.0f, 16.0f, 8.0f);
            m_w.Wall(m_coping, rb, ra, kGround - 2.0f, kGround + 3.0f, 16.0f, 8.0f);
            m_w.SolidWall(ra, rb, kGround - 2.0f, kGround + 3.0f, owner);
            m_w.Tri(m_water, {Vec3{kPark.x, kGround - 1.0f, kPark.z}, Vec3{p0.x, kGround - 1.0f, p0.z},
                              Vec3{p1.x, kGround - 1.0f, p1.z}},
                    {UV{0, 0}, UV{std::cos(a0), std::sin(a0)}, UV{std::cos(a1), std::sin(a1)}}, {0.0f, 1.0f, 0.0f});
        }
        // The fountain: a basin on a column rising from the pond.
        const int32_t statue = m_w.Material("Statue.DCT");
        m_w.Box(statue, {kPark.x - 8.0f, kGround - 1.0f, kPark.z - 8.0f}, {kPark.x + 8.0f, kGround + 30.0f, kPark.z + 8.0f}, 16.0f, 16.0f);
        m_w.Box(statue, {kPark.x - 22.0f, kGround + 30.0f, kPark.z - 22.0f}, {kPark.x + 22.0f, kGround + 36.0f, kPark.z + 22.0f}, 16.0f, 16.0f);
        m_w.Box(statue, {kPark.x - 3.0f, kGround + 36.0f, kPark.z - 3.0f}, {kPark.x + 3.0f, kGround + 52.0f, kPark.z + 3.0f}, 8.0f, 8.0f);
        // One box as wide as the basin stands for both basin and column, so the space under the
        // basin's overhang is solid as well. The thin spout above 36 units has no solid.
        m_w.SolidBox({kPark.x - 22.0f, kGround - 1.0f, kPark.z - 22.0f}, {kPark.x + 22.0f, kGround + 36.0f, kPark.z + 22.0f}, owner);
        m_w.End();
    }

    void Square()
    {
        const int32_t statue = m_w.Material("Statue.DCT");
        const int32_t owner = m_w.Begin("");
        // A stepped plinth, a column and a figure on it.
        const float x = kStatue.x;
        const float z = kStatue.z;
        m_w.Box(m_stone, {x - 34.0f, kGround, z - 34.0f}, {x + 34.0f, kGround + 4.0f, z + 34.0f}, 32.0f, 8.0f);
        m_w.Box(m_stone, {x - 24.0f, kGround + 4.0f, z - 24.0f}, {x + 24.0f, kGround + 9.0f, z + 24.0f}, 32.0f, 8.0f);
        m_w.Box(m_stone, {x - 9.0f, kGround + 9.0f, z - 9.0f}, {x + 9.0f, kGround + 70.0f, z + 9.0f}, 18.0f, 30.0f);
        m_w.Box(statue, {x - 5.0f, kGround + 70.0f, z - 3.0f}, {x + 5.0f, kGround + 88.0f, z + 3.0f}, 8.0f, 8.0f);
        m_w.Box(statue, {x - 2.5f, kGround + 88.0f, z - 2.5f}, {x + 2.5f, kGround + 95.0f, z + 2.5f}, 8.0f, 8.0f);
        m_w.Box(statue, {x + 5.0f, kGround + 80.0f, z - 1.5f}, {x + 14.0f, kGround + 84.0f, z + 1.5f}, 8.0f, 8.0f);
        // The whole monument is blocked at the width of its lowest step, including the air round
        // the column, which keeps vehicles off the narrow steps.
        m_w.SolidBox({x - 34.0f, kGround, z - 34.0f}, {x + 34.0f, kGround + 95.0f, z + 34.0f}, owner);
        m_w.End();
        m_built.push_back({x - 34.0f, z - 34.0f, x + 34.0f, z + 34.0f, kGround + 95.0f});
    }

    void CityHall()
    {
        BuildingStyle style;
        style.facade = m_stone;
        style.roof = m_w.Material("Roof.DCT");
        style.coping = m_coping;
        // The hall fills its block from the street at x = -700 to the avenue at x = 0, whose
        // pavement has its own width.
        const float x0 = -700.0f + kDemoStreetHalf + kDemoPavement;
        const float x1 = -kDemoStreetHalf - kDemoAvenuePavement;
        const float z1 = 1400.0f - kDemoStreetHalf - kDemoPavement;
        // The front wall stands at z = 1040, while the tower below covers 970 to 1070: it stands
        // 70 units out in front and overlaps the hall by 30.
        Built(x0, 1040.0f, x1, z1, kGround, kGround + 4.0f * kDemoFloor, style);
        Tower((x0 + x1) * 0.5f, 1020.0f, 50.0f, kGround + 300.0f, 60.0f);
    }

    void OldTown()
    {
        const int32_t statue = m_w.Material("Statue.DCT");
        const int32_t owner = m_w.Begin("");
        const float x = -1265.0f;
        const float z = -835.0f;
        m_w.Box(m_stone, {x - 16.0f, kGround, z - 16.0f}, {x + 16.0f, kGround + 10.0f, z + 16.0f}, 16.0f, 10.0f);
        m_w.Box(statue, {x - 5.0f, kGround + 10.0f, z - 5.0f}, {x + 5.0f, kGround + 44.0f, z + 5.0f}, 10.0f, 16.0f);
        m_w.SolidBox({x - 16.0f, kGround, z - 16.0f}, {x + 16.0f, kGround + 44.0f, z + 16.0f}, owner);
        m_w.End();
        m_built.push_back({x - 16.0f, z - 16.0f, x + 16.0f, z + 16.0f, kGround + 44.0f});
    }

private:
    void Flat(int32_t material, float x0, float z0, float x1, float z1, int32_t owner)
    {
        // Empty or reversed rectangles are dropped, so callers may pass bounds that meet when a
        // strip has no width.
        if (x1 <= x0 || z1 <= z0)
            return;
        m_w.Floor(material, Rect(x0, z0, x1, z1), kGround, material == m_plaza ? 48.0f : 64.0f);
        m_w.SolidFloor(Rect(x0, z0, x1, z1), kGround, owner);
    }

    void Fan(int32_t material, P2 c, P2 a, P2 b, int32_t owner)
    {
        // The texture coordinates come from the world position, so neighbouring triangles of a fan
        // carry the pattern on across their shared edges.
        m_w.Tri(material, {Vec3{c.x, kGround, c.z}, Vec3{a.x, kGround, a.z}, Vec3{b.x, kGround, b.z}},
                {UV{c.x / 64.0f, -c.z / 64.0f}, UV{a.x / 64.0f, -a.z / 64.0f}, UV{b.x / 64.0f, -b.z / 64.0f}},
                {0.0f, 1.0f, 0.0f});
        m_w.SolidFloor({{c.x, c.z}, {a.x, a.z}, {b.x, b.z}}, kGround, owner);
    }

    void Built(float x0, float z0, float x1, float z1, float base, float top, const BuildingStyle& style)
    {
        const int32_t owner = m_w.Begin("");
        // None of the four sides has shops, so the landmarks get plain walls; style.ground can
        // stay at its default.
        WriteBuilding(m_w, x0, z0, x1, z1, base, top, style, {false, false, false, false}, owner);
        m_w.End();
        // The recorded height lies five units above top. Tower starts its spire at this same
        // level.
        m_built.push_back({x0, z0, x1, z1, top + 5.0f});
    }

    // A square stone tower with a clock on each side under a tiled spire.
    void Tower(float x, float z, float half, float top, float clockBelow)
    {
        BuildingStyle style;
        style.facade = m_stone;
        style.roof = m_w.Material("Roof.DCT");
        style.coping = m_coping;
        // Built opens and closes an object of its own, so it has to come before the Begin for the
        // clocks and the spire.
        Built(x - half, z - half, x + half, z + half, kGround, top, style);
        const int32_t clock = m_w.Material("Clock.DCT");
        const int32_t owner = m_w.Begin("");
        const float cy = top - clockBelow;
        // Each clock face is 1.4 times half across, 70 units on a tower of half 50. It sits half a
        // unit in front of the wall, because a face in the wall's own plane would flicker against
        // it.
        const float r = half * 0.7f;
        const float o = half + 0.5f;
        m_w.Quad(clock, {Vec3{x - r, cy - r, z - o}, Vec3{x - r, cy + r, z - o}, Vec3{x + r, cy + r, z - o}, Vec3{x + r, cy - r, z - o}},
                 {UV{0, 1}, UV{0, 0}, UV{1, 0}, UV{1, 1}}, {0, 0, -1});
        m_w.Quad(clock, {Vec3{x + r, cy - r, z + o}, Vec3{x + r, cy + r, z + o}, Vec3{x - r, cy + r, z + o}, Vec3{x - r, cy - r, z + o}},
                 {UV{0, 1}, UV{0, 0}, UV{1, 0}, UV{1, 1}}, {0, 0, 1});
        m_w.Quad(clock, {Vec3{x - o, cy - r, z + r}, Vec3{x - o, cy + r, z + r}, Vec3{x - o, cy + r, z - r}, Vec3{x - o, cy - r, z - r}},
                 {UV{0, 1}, UV{0, 0}, UV{1, 0}, UV{1, 1}}, {-1, 0, 0});
        m_w.Quad(clock, {Vec3{x + o, cy - r, z - r}, Vec3{x + o, cy + r, z - r}, Vec3{x + o, cy + r, z + r}, Vec3{x + o, cy - r, z + r}},
                 {UV{0, 1}, UV{0, 0}, UV{1, 0}, UV{1, 1}}, {1, 0, 0});
        // The spire: four sloping faces to a point.
        const float base = top + 5.0f;
        // For a tower of half 50 the spire is 110 units high. It has no solid, and the recorded
        // footprint ends at its base.
        const float apex = base + half * 2.2f;
        const Vec3 c[4] = {{x - half, base, z - half}, {x + half, base, z - half}, {x + half, base, z + half}, {x - half, base, z + half}};
        for (int32_t k = 0; k < 4; ++k) {
            const Vec3 a = c[k];
            const Vec3 b = c[(k + 1) % 4];
            const Vec3 mid = (a + b) * 0.5f;
            // Points outwards from the tower's axis with a chosen upward tilt, 0.9 for each unit
            // outwards. The face's true perpendicular would tilt about 0.45, so the shading is
            // that of a gentler slope.
            const Vec3 out = Normalised({mid[0] - x, half * 0.9f, mid[2] - z});
            m_w.Tri(m_tiles, {a, Vec3{x, apex, z}, b}, {UV{0, 2}, UV{1, 0}, UV{2, 2}}, out);
        }
        m_w.End();
        (void)owner;
    }

    void HillBand(float x0, float z0, float x1, float z1, int32_t nx, int32_t nz)
    {
        const int32_t owner = m_w.Begin("");
        const auto h = [](float x, float z) { return kGround + HillHeight(x, z); };
        for (int32_t i = 0; i < nx; ++i) {
            for (int32_t j = 0; j < nz; ++j) {
                // Each corner is worked out from the band's bounds instead of by adding up steps,
                // so a cell's far edge is exactly the next cell's near edge and the surface has no
                // cracks between cells.
                const float ax = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(nx);
                const float bx = x0 + (x1 - x0) * static_cast<float>(i + 1) / static_cast<float>(nx);
                const float az = z0 + (z1 - z0) * static_cast<float>(j) / static_cast<float>(nz);
                const float bz = z0 + (z1 - z0) * static_cast<float>(j + 1) / static_cast<float>(nz);
                const Vec3 p[4] = {{ax, h(ax, az), az}, {bx, h(bx, az), az}, {bx, h(bx, bz), bz}, {ax, h(ax, bz), bz}};
                // Two triangles, each facing up.
                for (const auto& t : {std::array<int32_t, 3>{0, 1, 2}, std::array<int32_t, 3>{0, 2, 3}}) {
                    const Vec3& a = p[t[0]];
                    const Vec3& b = p[t[1]];
                    const Vec3& c = p[t[2]];
                    Vec3 n = Normalised(CrossV(c - a, b - a));
                    if (n[1] < 0.0f)
                        n = n * -1.0f;
                    m_w.Tri(m_hill, {a, b, c}, {UV{a[0] / 256.0f, -a[2] / 256.0f}, UV{b[0] / 256.0f, -b[2] / 256.0f},
                                                UV{c[0] / 256.0f, -c[2] / 256.0f}},
                            n);
                    m_w.Solid(a, c, b, owner);
                }
            }
        }
        // Dark pines along the slopes.
        const int32_t leaves = m_w.Material("Leaves.DCT");
        const int32_t bark = m_w.Material("Bark.DCT");
        // The seed comes from the band's corner, so each band has its own pattern and building the
        // city again gives the same trees. fabs is needed because converting a negative float to
        // an unsigned integer is undefined.
        Random random(static_cast<uint32_t>(std::fabs(x0 * 7.0f + z0 * 13.0f)) + 5u);
        // This is a number of attempts, not of trees planted: 75 for a band of 5 by 60 cells, 25
        // for 20 by 5 and 6 for 12 by 2. The margins of 40 below need bands more than 80 units
        // wide and deep.
        const int32_t trees = std::max(4, nx * nz / 4);
        for (int32_t k = 0; k < trees; ++k) {
            const float x = random.Range(x0 + 40.0f, x1 - 40.0f);
            const float z = random.Range(z0 + 40.0f, z1 - 40.0f);
            const float y = h(x, z);
            // Low ground near the city stays bare. The position has already been drawn at this
            // point, so changing the limit also changes the random numbers that later trees
            // receive.
            if (y < 60.0f)
                continue;
            const float size = random.Range(0.8f, 1.4f);
            Pine(bark, leaves, x, y, z, size);
        }
        m_w.End();
    }

    void Pine(int32_t bark, int32_t leaves, float x, float y, float z, float size)
    {
        // The trunk starts four units below the sampled height, so its downhill side does not hang
        // in the air on a slope. It ends at 14 times size, four times size inside the crown, which
        // hides the join.
        m_w.Box(bark, {x - 2.0f * size, y - 4.0f, z - 2.0f * size}, {x + 2.0f * size, y + 14.0f * size, z + 2.0f * size}, 8.0f, 16.0f);
        const float r = 16.0f * size;
        // The crown is a six-sided cone from 10 to 70 times size above the ground, without an
        // underside. Pines have no solids.
        const float y0 = y + 10.0f * size;
        const float apex = y0 + 60.0f * size;
        for (int32_t k = 0; k < 6; ++k) {
            const float a0 = static_cast<float>(k) * kPi / 3.0f;
            const float a1 = static_cast<float>(k + 1) * kPi / 3.0f;
            const Vec3 p0 = {x + r * std::cos(a0), y0, z + r * std::sin(a0)};
            const Vec3 p1 = {x + r * std::cos(a1), y0, z + r * std::sin(a1)};
            const float am = (a0 + a1) * 0.5f;
            const Vec3 n = Normalised({std::cos(am), 0.4f, std::sin(am)});
            m_w.Tri(leaves, {p0, Vec3{x, apex, z}, p1}, {UV{0, 1}, UV{0.5f, 0}, UV{1, 1}}, n);
        }
    }

    void Lighthouse()
    {
        const int32_t paint = m_w.Material("Lighthouse.DCT");
        const int32_t glass = m_w.Material("Hall.DCT");
        const float x = (kPierA[0] + kPierA[2]) * 0.5f;
        // Forty units in from the pier's far end, which leaves 18 units between the tower's foot
        // and the edge.
        const float z = kPierA[1] + 40.0f;
        const int32_t owner = m_w.Begin("");
        m_w.Box(paint, {x - 22.0f, kGround, z - 22.0f}, {x + 22.0f, kGround + 100.0f, z + 22.0f}, 44.0f, 64.0f);
        m_w.Box(paint, {x - 17.0f, kGround + 100.0f, z - 17.0f}, {x + 17.0f, kGround + 170.0f, z + 17.0f}, 34.0f, 64.0f);
        m_w.Box(m_coping, {x - 22.0f, kGround + 170.0f, z - 22.0f}, {x + 22.0f, kGround + 174.0f, z + 22.0f}, 16.0f, 8.0f);
        m_w.Box(glass, {x - 12.0f, kGround + 174.0f, z - 12.0f}, {x + 12.0f, kGround + 196.0f, z + 12.0f}, 24.0f, 22.0f);
        m_w.Box(paint, {x - 14.0f, kGround + 196.0f, z - 14.0f}, {x + 14.0f, kGround + 204.0f, z + 14.0f}, 28.0f, 64.0f);
        // The narrowing tiers share one solid box of the lowest tier's width up to the roof.
        m_w.SolidBox({x - 22.0f, kGround, z - 22.0f}, {x + 22.0f, kGround + 204.0f, z + 22.0f}, owner);
        m_w.End();
        m_built.push_back({x - 22.0f, z - 22.0f, x + 22.0f, z + 22.0f, kGround + 204.0f});
    }

    void Cranes()
    {
        const int32_t paint = m_w.Material("Crane.DCT");
        for (int32_t k = 0; k < 2; ++k) {
            const float x = (kPierB[0] + kPierB[2]) * 0.5f;
            const float z = -3120.0f - 140.0f * static_cast<float>(k);
            const int32_t owner = m_w.Begin("");
            // The offsets are the low corners of legs four units thick, so -40 and 36 give legs at
            // -40 to -36 and 36 to 40, even about the middle; -24 and 20 work the same way. Each
            // leg has its own solid, leaving the space between them open to drive through, and the
            // body overhead has none.
            for (const float dx : {-40.0f, 36.0f})
                for (const float dz : {-24.0f, 20.0f}) {
                    m_w.Box(paint, {x + dx, kGround, z + dz}, {x + dx + 4.0f, kGround + 120.0f, z + dz + 4.0f}, 8.0f, 32.0f);
                    m_w.SolidBox({x + dx, kGround, z + dz}, {x + dx + 4.0f, kGround + 120.0f, z + dz + 4.0f}, owner);
                }
            m_w.Box(paint, {x - 44.0f, kGround + 120.0f, z - 28.0f}, {x + 44.0f, kGround + 150.0f, z + 28.0f}, 32.0f, 32.0f);
            // The jib reaches out over the water, its counterweight behind.
            const float reach = k == 0 ? -1.0f : 1.0f;
            m_w.Box(paint, {x - 220.0f * (reach < 0.0f ? 1.0f : 0.0f) - 40.0f * (reach > 0.0f ? 1.0f : 0.0f), kGround + 150.0f,
                            z - 5.0f},
                    {x + 220.0f * (reach > 0.0f ? 1.0f : 0.0f) + 40.0f * (reach < 0.0f ? 1.0f : 0.0f), kGround + 162.0f, z + 5.0f},
                    32.0f, 16.0f);
            m_w.End();
            m_built.push_back({x - 44.0f, z - 28.0f, x + 44.0f, z + 28.0f, kGround + 162.0f});
        }
    }

    CityWriter& m_w;
    std::vector<Footprint>& m_built;
    int32_t m_plaza, m_pavement, m_kerb, m_grass, m_hill, m_water, m_quay, m_track, m_stone, m_coping, m_tiles, m_bridge;
};

} // namespace

// One Landmarks object serves the whole run, so the shared materials are looked up once. The order
// of the calls fixes the order in which objects reach the writer and footprints reach the list.
void WriteLandmarks(CityWriter& w, std::vector<Footprint>& built)
{
    Landmarks l(w, built);
    l.Ring();
    l.Hills();
    l.Sea();
    l.Canal();
    l.Station();
    l.Park();
    l.Square();
    l.CityHall();
    l.OldTown();
}

// ----------------------------------------------------------------- graphs

void WriteRails(fixtures::DcwFile& file)
{
    // Trams run counter-clockwise; each node leads to the next. The nodes
    // lie so low that the load's lift stands the cars on the bed.
    std::vector<P2> line = TramLine();
    std::vector<P2> nodes;
    for (size_t i = 0; i < line.size(); ++i) {
        const P2 a = line[i];
        const P2 b = line[(i + 1) % line.size()];
        // Rounds down, so a side is never cut into pieces shorter than 220 units: 500 gives two of
        // 250. The bends' segments are about 39 units long, which would round to none, so at least
        // one piece is forced.
        const int32_t pieces = std::max(1, static_cast<int32_t>(Length(b - a) / 220.0f));
        // The segment's end is left out because the next segment starts with it; including it
        // would put two nodes at the same place.
        for (int32_t k = 0; k < pieces; ++k)
            nodes.push_back(a + (b - a) * (static_cast<float>(k) / static_cast<float>(pieces)));
    }
    const float y = kGround + kDemoTramHalf[1] - 25.0f;
    for (size_t i = 0; i < nodes.size(); ++i) {
        fixtures::DcwGraphNode n;
        n.id = 5000 + static_cast<int32_t>(i);
        n.position = {nodes[i].x, y, nodes[i].z};
        // The links are places in this list counted from 0, not ids: node 5000 links to 1, and the
        // last node links to 0 to close the loop. They match places in file.rails only if that
        // list is empty on entry.
        n.links = {static_cast<int32_t>((i + 1) % nodes.size())};
        file.rails.push_back(n);
    }
}

void WriteWaterways(fixtures::DcwFile& file)
{
    // A loop up the canal and back, out round the harbour: up its east
    // side, down its west side, then a wide turn out at sea.
    const float y = kDemoWaterLevel + kDemoBargeHalf[1] * 0.6f;
    // The barges going up and coming down keep 26 units either side of the canal's middle, 52
    // apart, so the two lanes do not share a path.
    const float east = kDemoCanalX + 26.0f;
    const float west = kDemoCanalX - 26.0f;
    std::vector<fixtures::DcwPathNode> nodes;
    const auto add = [&](float x, float z, float speed) {
        fixtures::DcwPathNode n;
        n.position = {x, y, z};
        n.speed = speed;
        nodes.push_back(n);
    };
    for (float z = -3000.0f; z <= kDemoCanalEnd - 150.0f; z += 350.0f)
        add(east, z, 40.0f);
    // A single slow node on the middle line turns the barge from the east lane to the west one, 60
    // units short of the canal's end.
    add(kDemoCanalX, kDemoCanalEnd - 60.0f, 15.0f);
    for (float z = kDemoCanalEnd - 150.0f; z >= -3000.0f; z -= 350.0f)
        add(west, z, 40.0f);
    add(kDemoCanalX - 200.0f, -3250.0f, 50.0f);
    add(kDemoCanalX - 900.0f, -3500.0f, 60.0f);
    add(-1000.0f, -3520.0f, 60.0f);
    add(-2300.0f, -3400.0f, 60.0f);
    add(-2200.0f, -3150.0f, 50.0f);
    add(-1000.0f, -3380.0f, 60.0f);
    add(kDemoCanalX - 400.0f, -3300.0f, 50.0f);
    add(kDemoCanalX + 60.0f, -3100.0f, 30.0f);
    // Each node leads to the next and the last back to the first. The list then replaces
    // file.paths as a whole, so these numbers stay true whatever the file held before.
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].links = {static_cast<int32_t>((i + 1) % nodes.size())};
    file.paths = nodes;
    // Two barges, one starting at sea, one in the canal.
    const int32_t n = static_cast<int32_t>(nodes.size());
    // The first barge's nodes are counted from the end of the list: n - 4 is the point at (-2200,
    // -3150), on the way back to the canal. The second uses nodes 2 to 4 of the northbound lane.
    // Adding or removing points in the harbour turn moves the first barge's start.
    file.decorations = {{0, {n - 4, n - 3, n - 2}}, {0, {2, 3, 4}}};
}

// ------------------------------------------------------------------ props

namespace {

int32_t TreeMesh(CityWriter& w)
{
    const int32_t bark = w.Material("Bark.DCT");
    const int32_t leaves = w.Material("Leaves.DCT");
    w.BeginLocal();
    w.Box(bark, {-2.5f, 0.0f, -2.5f}, {2.5f, 26.0f, 2.5f}, 8.0f, 16.0f);
    // The crown starts at 22 while the trunk reaches 26, so the trunk ends inside the leaves. The
    // mesh stands on its origin, and a prop's position is therefore the foot of the tree.
    w.Box(leaves, {-17.0f, 22.0f, -17.0f}, {17.0f, 44.0f, 17.0f}, 34.0f, 22.0f);
    w.Box(leaves, {-12.0f, 44.0f, -12.0f}, {12.0f, 58.0f, 12.0f}, 24.0f, 14.0f);
    return w.EndLocal();
}

int32_t BoothMesh(CityWriter& w)
{
    const int32_t booth = w.Material("Booth.DCT");
    w.BeginLocal();
    w.Box(booth, {-5.0f, 0.0f, -5.0f}, {5.0f, 30.0f, 5.0f}, 10.0f, 15.0f);
    return w.EndLocal();
}

int32_t MeterMesh(CityWriter& w)
{
    const int32_t metal = w.Material("Metal.DCT");
    const int32_t coping = w.Material("Coping.DCT");
    w.BeginLocal();
    w.Box(metal, {-0.8f, 0.0f, -0.8f}, {0.8f, 14.0f, 0.8f}, 8.0f, 8.0f);
    w.Box(coping, {-2.0f, 14.0f, -1.6f}, {2.0f, 19.0f, 1.6f}, 8.0f, 8.0f);
    return w.EndLocal();
}

int32_t BarrierMesh(CityWriter& w)
{
    const int32_t stripes = w.Material("Stripes.DCT");
    const int32_t metal = w.Material("Metal.DCT");
    w.BeginLocal();
    // The plank is 24 units long. WriteLandmarkProps sets barriers 26 apart, which leaves two
    // units between neighbours.
    w.Box(stripes, {-12.0f, 6.0f, -1.0f}, {12.0f, 10.0f, 1.0f}, 24.0f, 24.0f);
    w.Box(metal, {-11.0f, 0.0f, -1.0f}, {-9.0f, 6.0f, 1.0f}, 8.0f, 8.0f);
    w.Box(metal, {9.0f, 0.0f, -1.0f}, {11.0f, 6.0f, 1.0f}, 8.0f, 8.0f);
    return w.EndLocal();
}

int32_t CameraMesh(CityWriter& w)
{
    const int32_t metal = w.Material("Metal.DCT");
    const int32_t booth = w.Material("Booth.DCT");
    w.BeginLocal();
    w.Box(metal, {-1.2f, 0.0f, -1.2f}, {1.2f, 26.0f, 1.2f}, 8.0f, 8.0f);
    w.Box(booth, {-4.0f, 26.0f, -5.0f}, {4.0f, 34.0f, 5.0f}, 8.0f, 8.0f);
    return w.EndLocal();
}

// A pick-up's crate in its kind's colours (the letter its name carries).
int32_t StandMesh(CityWriter& w, char kind)
{
    // The letter completes the material's name, so kind 'B' asks for BonusB.DCT; a new kind needs
    // a texture named in the same way.
    const int32_t crate = w.Material(std::string("Bonus") + kind + ".DCT");
    w.BeginLocal();
    w.Box(crate, {-4.0f, 0.0f, -4.0f}, {4.0f, 8.0f, 4.0f}, 8.0f, 8.0f);
    return w.EndLocal();
}

} // namespace

void WriteLandmarkProps(CityWriter& w)
{
    // Each mesh is made once and its number shared by the props that use it; only their names and
    // positions differ.
    const int32_t tree = TreeMesh(w);
    const int32_t lamp = StreetLampMesh(w);
    const Layout& layout = TheLayout();
    // One count runs through every planting below, so the names stay unique. A tree refused near a
    // drop point returns before the count goes up and leaves no gap in the numbers.
    int32_t trees = 0;
    const auto plant = [&](float x, float z) {
        // None where a cab pulls up at a drop point.
        for (const DemoDropPoint& d : kDemoDrops)
            if (Length(P2{x, z} - P2{d.x, d.z}) < 130.0f)
                return;
        w.Prop("BUILDING_TREE_" + std::to_string(++trees), tree, {x, kGround, z}, 0.0f);
    };
    // The avenues' trees, in their wide pavements, clear of the crossings
    // and the bridges.
    for (int32_t i = 0; i < static_cast<int32_t>(layout.streets.size()); ++i) {
        const Street& s = layout.streets[static_cast<size_t>(i)];
        if (!s.avenue)
            continue;
        const P2 a = layout.junctions[static_cast<size_t>(s.a)].at;
        const P2 d = layout.Heading(s);
        const float span = layout.Span(s);
        // Trees keep clear of the junction's mouth, the crossing and 70 units more at both ends of
        // the street. The first stands 40 beyond that and the rest follow every 140. A street too
        // short for this makes t1 smaller than the start and gets none.
        const float t0 = layout.ArmOf(s.a, i)->mouth + kCrossing + 70.0f;
        const float t1 = span - layout.ArmOf(s.b, i)->mouth - kCrossing - 70.0f;
        for (const float side : {1.0f, -1.0f}) {
            for (float t = t0 + 40.0f; t <= t1; t += 140.0f) {
                const P2 p = a + d * t + RightOf(d) * (side * (kDemoStreetHalf + 44.0f));
                if (std::fabs(p.x) > kDemoRing || std::fabs(p.z) > kDemoRing)
                    continue;
                // Tests x alone, so an avenue crossing the canal has no trees on its bridge or
                // within 20 units of the banks.
                if (std::fabs(p.x - kDemoCanalX) < kDemoCanalHalf + 20.0f)
                    continue;
                plant(p.x, p.z);
            }
        }
    }
    // West Park: trees in the lawns, lamps along the paths.
    Random random(77);
    for (int32_t quarter = 0; quarter < 4; ++quarter) {
        const float sx = quarter % 2 == 0 ? -1.0f : 1.0f;
        const float sz = quarter < 2 ? -1.0f : 1.0f;
        // Counts the places tried outside the plaza, eleven in each quarter. A place too near the
        // plaza is drawn again without counting, but one that plant refuses near a drop point does
        // count, so a quarter can end up with fewer trees.
        for (int32_t k = 0; k < 11;) {
            const float x = kPark.x + sx * random.Range(kPathHalf + 40.0f, 540.0f);
            const float z = kPark.z + sz * random.Range(kPathHalf + 40.0f, 540.0f);
            // Both distances must be small for a place to be refused: one beside the plaza along a
            // single axis is still lawn. Draws reach out to 540 and the limit is 170, so the loop
            // soon finds room.
            if (std::fabs(x - kPark.x) < kParkPlaza + 40.0f && std::fabs(z - kPark.z) < kParkPlaza + 40.0f)
                continue;
            plant(x, z);
            ++k;
        }
    }
    int32_t lamps = 0;
    const auto light = [&](float x, float z, float yaw) {
        // Lamps are placed 60 units above the pavement, whereas trees stand at its level; a change
        // to the origin of StreetLampMesh has to be matched here.
        w.Prop("BULB_P" + std::to_string(++lamps), lamp, {x, kGround + 60.0f, z}, yaw);
    };
    // The distances skip the plaza, which reaches 130 from the middle. Each lamp stands 40 from
    // its path's middle, 20 beyond the edge, and those on the other path are turned by a quarter.
    for (const float t : {-500.0f, -300.0f, 300.0f, 500.0f}) {
        light(kPark.x + t, kPark.z - 40.0f, 0.0f);
        light(kPark.x - 40.0f, kPark.z + t, kPi * 0.5f);
    }
    // At the Canal Basin and in the Old Town.
    for (const float x : {1530.0f, 1650.0f, 1850.0f, 1970.0f})
        plant(x, 1280.0f);
    // Spaced along a diagonal and moved 40 units north of it: t = 0.25 gives (-1205, -1045).
    for (const float t : {0.25f, 0.45f, 0.65f})
        plant(-1300.0f + 380.0f * t, -1180.0f + 380.0f * t + 40.0f);
    // Lamps on the forecourt, the apron and the piers.
    for (const float x : {-500.0f, -250.0f, 250.0f, 500.0f})
        light(x, kStripOut + 60.0f, kPi);
    for (const float x : {-450.0f, -150.0f, 150.0f, 450.0f})
        light(x, kDemoApronEdge + 60.0f, 0.0f);
    light(kPierA[2] - 10.0f, -3250.0f, kPi * 0.5f);
    light(kPierB[2] - 10.0f, -3200.0f, kPi * 0.5f);
    // Phone boxes on street corners, parking meters along Queen Street.
    const int32_t booth = BoothMesh(w);
    const P2 booths[] = {{-590.0f, 110.0f}, {610.0f, -110.0f}, {-1310.0f, -610.0f}, {1490.0f, 800.0f},
                         {-110.0f, 2190.0f}, {2010.0f, -1510.0f}};
    for (size_t k = 0; k < std::size(booths); ++k)
        w.Prop("DYNAMIC_PHONE_" + std::to_string(k + 1), booth, {booths[k].x, kGround, booths[k].z}, 0.0f);
    const int32_t meter = MeterMesh(w);
    const float meters[] = {-1250.0f, -1050.0f, -550.0f, -350.0f, 350.0f, 550.0f, 1050.0f, 1250.0f};
    // The meters stand six units back from the southern kerb of the street at z = 700.
    for (size_t k = 0; k < std::size(meters); ++k)
        w.Prop("DYNAMIC_PARKMTRA_" + std::to_string(k + 1), meter, {meters[k], kGround, 700.0f - kDemoStreetHalf - 6.0f},
               0.0f);
    // Barriers along the end of each pier and round the canal's end.
    const int32_t barrier = BarrierMesh(w);
    // Shared by both piers and the canal's end, so the barriers' names do not repeat.
    int32_t barriers = 0;
    for (const auto* p : {&kPierA, &kPierB}) {
        const float x0 = (*p)[0], x1 = (*p)[2], z0 = (*p)[1];
        // Centres start 14 units in, which leaves two units before the first plank. On a width of
        // 100 they fall at 14, 40 and 66; the next, at 92, is past the limit of 90 that keeps a
        // barrier from sticking out far over the edge.
        for (float x = x0 + 14.0f; x < x1 - 10.0f; x += 26.0f)
            w.Prop("BARRICADE_" + std::to_string(++barriers), barrier, {x, kGround, z0 + 6.0f}, 0.0f);
    }
    for (float x = kDemoCanalX - kDemoCanalHalf + 14.0f; x < kDemoCanalX + kDemoCanalHalf - 10.0f; x += 26.0f)
        w.Prop("BARRICADE_" + std::to_string(++barriers), barrier, {x, kGround, kDemoCanalEnd + 36.0f}, 0.0f);
    // The speed camera beside Main Street's eastbound lanes.
    w.Prop("FLITSPAAL_01", CameraMesh(w), {-1000.0f, kGround, -kDemoStreetHalf - 10.0f}, 0.0f);
}

void WritePickUpStands(CityWriter& w)
{
    // Gravity, cash, boost and rockets by Main Street's kerb; the repair
    // stand last.
    const struct {
        // The seventh character of the name must be the kind's letter, since it also picks the
        // crate's texture: BONUS_B01 and BONUS_A_01 give B and A.
        const char* name;
        float x;
        float z;
    } stands[] = {{"BONUS_B01", -1200.0f, -70.0f}, {"BONUS_C01", -500.0f, -70.0f}, {"BONUS_F01", 500.0f, -70.0f},
                  {"BONUS_J01", 1200.0f, -70.0f}, {"BONUS_A_01", 300.0f, 70.0f}};
    // Each stand gets a mesh of its own because its colours differ. The height is 0, the level at
    // the foot of the kerbs, and not kGround as for the props on the pavements.
    for (const auto& s : stands)
        w.Prop(s.name, StandMesh(w, s.name[6]), {s.x, 0.0f, s.z}, 0.0f, 0);
}

} // namespace democity
