#include "tools/dcmkdata/DemoCityStreets.h"

#include "tools/dcmkdata/DemoCityLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace democity {

namespace {

constexpr float kPi = 3.14159265f;
// Road nodes along a lane lie at most this far apart.
constexpr float kNodeStep = 160.0f;
// Bridges: the parapet's height above the pavement and its thickness.
constexpr float kParapet = 11.0f;
constexpr float kParapetThick = 4.0f;
// The lamps' heads: traffic lamps and street lights, above the pavement.
constexpr float kSignalHeight = 34.0f;
constexpr float kStreetLampHeight = 60.0f;

Vec3 At(P2 p, float y)
{
    return {p.x, y, p.z};
}

// A carriageway strip from t0 to t1 along the street, its texture across
// the whole width (u 0 to 1 over `across`) and along every `along` units.
void Strip(CityWriter& w, int32_t material, P2 a, P2 d, float t0, float t1, float half, float across, float along)
{
    const P2 r = RightOf(d);
    const P2 p0 = a + d * t0 - r * half;
    const P2 p1 = a + d * t0 + r * half;
    const P2 p2 = a + d * t1 + r * half;
    const P2 p3 = a + d * t1 - r * half;
    const float u0 = 0.0f;
    const float u1 = 2.0f * half / across;
    w.Quad(material, {At(p0, 0.0f), At(p1, 0.0f), At(p2, 0.0f), At(p3, 0.0f)},
           {UV{u0, -t0 / along}, UV{u1, -t0 / along}, UV{u1, -t1 / along}, UV{u0, -t1 / along}}, {0.0f, 1.0f, 0.0f});
}

// The bridge of an east-west street over the canal: the pavements carried
// across, their kerbs, parapets along the edges and the deck's face above
// the water. The quay street's south side belongs to the harbour.
void Bridge(CityWriter& w, const Street& s, float z, int32_t owner)
{
    const int32_t pavement = w.Material("Pavement.DCT");
    const int32_t kerb = w.Material("Kerb.DCT");
    const int32_t stone = w.Material("Bridge.DCT");
    const float x0 = kDemoCanalX - kDemoCanalHalf;
    const float x1 = kDemoCanalX + kDemoCanalHalf;
    for (const float side : {1.0f, -1.0f}) {
        if (side < 0.0f && z <= -kDemoRing)
            continue;
        const float zIn = z + side * kDemoStreetHalf;
        const float zOut = z + side * (kDemoStreetHalf + s.pavement);
        const float zFace = zOut + side * kParapetThick;
        w.Floor(pavement, {{x0, zIn}, {x1, zIn}, {x1, zOut}, {x0, zOut}}, kDemoKerbHeight, 48.0f);
        w.SolidFloor({{x0, zIn}, {x1, zIn}, {x1, zOut}, {x0, zOut}}, kDemoKerbHeight, owner);
        // Walking with the outside on the right.
        const Vec3 kerbA = side > 0.0f ? Vec3{x1, 0.0f, zIn} : Vec3{x0, 0.0f, zIn};
        const Vec3 kerbB = side > 0.0f ? Vec3{x0, 0.0f, zIn} : Vec3{x1, 0.0f, zIn};
        w.Wall(kerb, kerbA, kerbB, 0.0f, kDemoKerbHeight, 40.0f, 4.0f);
        w.SolidWall(kerbA, kerbB, 0.0f, kDemoKerbHeight, owner);
        const float top = kDemoKerbHeight + kParapet;
        const Vec3 lo = {x0, kDemoKerbHeight, std::min(zOut, zFace)};
        const Vec3 hi = {x1, top, std::max(zOut, zFace)};
        w.Box(stone, lo, hi, 32.0f, 16.0f);
        w.SolidBox(lo, hi, owner);
        // The deck's face down to below the water, seen from the canal
        // on either side (one face a side left a slot of sky under the
        // parapet, seen from the water).
        const Vec3 faceA = {x0, 0.0f, zFace};
        const Vec3 faceB = {x1, 0.0f, zFace};
        w.Wall(stone, faceA, faceB, kDemoCanalFloor, kDemoKerbHeight, 32.0f, 16.0f);
        w.Wall(stone, faceB, faceA, kDemoCanalFloor, kDemoKerbHeight, 32.0f, 16.0f);
    }
}

// Whether the street runs west to east across the canal.
bool CrossesCanal(const Layout& layout, const Street& s)
{
    const P2 a = layout.junctions[static_cast<size_t>(s.a)].at;
    const P2 b = layout.junctions[static_cast<size_t>(s.b)].at;
    return a.z == b.z && std::min(a.x, b.x) < kDemoCanalX && std::max(a.x, b.x) > kDemoCanalX && a.z < kDemoCanalEnd;
}

} // namespace

void WriteStreets(CityWriter& w)
{
    const Layout& layout = TheLayout();
    const int32_t road = w.Material("Road.DCT");
    const int32_t zebra = w.Material("Zebra.DCT");
    const int32_t square = w.Material("Junction.DCT");
    for (int32_t i = 0; i < static_cast<int32_t>(layout.streets.size()); ++i) {
        const Street& s = layout.streets[static_cast<size_t>(i)];
        const Arm* armA = layout.ArmOf(s.a, i);
        const Arm* armB = layout.ArmOf(s.b, i);
        const P2 a = layout.junctions[static_cast<size_t>(s.a)].at;
        const P2 d = layout.Heading(s);
        const float span = layout.Span(s);
        float t0 = armA->mouth;
        float t1 = span - armB->mouth;
        const int32_t owner = w.Begin("ROAD_" + s.name);
        w.SolidFloor({{(a + d * t0 - RightOf(d) * kDemoStreetHalf).x, (a + d * t0 - RightOf(d) * kDemoStreetHalf).z},
                      {(a + d * t0 + RightOf(d) * kDemoStreetHalf).x, (a + d * t0 + RightOf(d) * kDemoStreetHalf).z},
                      {(a + d * t1 + RightOf(d) * kDemoStreetHalf).x, (a + d * t1 + RightOf(d) * kDemoStreetHalf).z},
                      {(a + d * t1 - RightOf(d) * kDemoStreetHalf).x, (a + d * t1 - RightOf(d) * kDemoStreetHalf).z}},
                     0.0f, owner);
        const bool zebraA = layout.junctions[static_cast<size_t>(s.a)].arms.size() >= 3;
        const bool zebraB = layout.junctions[static_cast<size_t>(s.b)].arms.size() >= 3;
        if (zebraA) {
            Strip(w, zebra, a, d, t0, t0 + kCrossing, kDemoStreetHalf, 56.0f, kCrossing);
            t0 += kCrossing;
        }
        if (zebraB) {
            Strip(w, zebra, a, d, t1 - kCrossing, t1, kDemoStreetHalf, 56.0f, kCrossing);
            t1 -= kCrossing;
        }
        Strip(w, road, a, d, t0, t1, kDemoStreetHalf, 2.0f * kDemoStreetHalf, 2.0f * kDemoStreetHalf);
        if (CrossesCanal(layout, s))
            Bridge(w, s, a.z, owner);
        w.End();
    }
    // The junctions' squares, nameless: the street driven last stays.
    for (const Junction& j : layout.junctions) {
        const size_t n = j.outline.size();
        if (n < 3)
            continue;
        const int32_t owner = w.Begin("");
        for (size_t k = 0; k < n; ++k) {
            const P2 p = j.outline[k];
            const P2 q = j.outline[(k + 1) % n];
            w.Tri(square, {At(j.at, 0.0f), At(p, 0.0f), At(q, 0.0f)},
                  {UV{j.at.x / 128.0f, -j.at.z / 128.0f}, UV{p.x / 128.0f, -p.z / 128.0f}, UV{q.x / 128.0f, -q.z / 128.0f}},
                  {0.0f, 1.0f, 0.0f});
            w.Solid(At(j.at, 0.0f), At(q, 0.0f), At(p, 0.0f), owner);
        }
        w.End();
    }
}

// ------------------------------------------------------------ road graph

namespace {

struct Lane {
    std::vector<int32_t> nodes; // from the entry at the junction left to the stop line
};

// The lanes of one street: [way][lane], way 0 from a to b, lane 0 inner.
struct StreetLanes {
    Lane lanes[2][2];
};

class RoadGraph {
public:
    explicit RoadGraph(fixtures::DcwFile& file) : m_file(file), m_layout(TheLayout()) {}

    std::vector<LampSpot> Build()
    {
        m_streets.resize(m_layout.streets.size());
        for (int32_t s = 0; s < static_cast<int32_t>(m_layout.streets.size()); ++s)
            Lanes(s);
        std::vector<LampSpot> lamps;
        int32_t group = 0;
        for (int32_t j = 0; j < static_cast<int32_t>(m_layout.junctions.size()); ++j) {
            const Junction& junction = m_layout.junctions[static_cast<size_t>(j)];
            Turns(j);
            if (junction.lit)
                Lamps(j, ++group, lamps);
        }
        return lamps;
    }

private:
    int32_t Node(P2 p)
    {
        fixtures::DcwGraphNode n;
        n.id = static_cast<int32_t>(m_file.roads.size()) + 1;
        n.position = {p.x, 0.0f, p.z};
        m_file.roads.push_back(n);
        return static_cast<int32_t>(m_file.roads.size()) - 1;
    }
    void Link(int32_t from, int32_t to)
    {
        std::vector<int32_t>& links = m_file.roads[static_cast<size_t>(from)].links;
        if (std::find(links.begin(), links.end(), to) == links.end())
            links.push_back(to);
    }
    P2 Where(int32_t node) const
    {
        const Vec3& p = m_file.roads[static_cast<size_t>(node)].position;
        return {p[0], p[2]};
    }

    void Lanes(int32_t s)
    {
        const Street& street = m_layout.streets[static_cast<size_t>(s)];
        const float span = m_layout.Span(street);
        for (int32_t way = 0; way < 2; ++way) {
            const int32_t from = way == 0 ? street.a : street.b;
            const int32_t to = way == 0 ? street.b : street.a;
            const P2 start = m_layout.junctions[static_cast<size_t>(from)].at;
            const P2 d = Unit(m_layout.junctions[static_cast<size_t>(to)].at - start);
            const float t0 = m_layout.ArmOf(from, s)->mouth + kCrossing;
            const float t1 = span - m_layout.ArmOf(to, s)->mouth - kCrossing - kStopBack;
            const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil((t1 - t0) / kNodeStep)));
            for (int32_t lane = 0; lane < 2; ++lane) {
                Lane& out = m_streets[static_cast<size_t>(s)].lanes[way][lane];
                for (int32_t k = 0; k <= steps; ++k) {
                    const float t = t0 + (t1 - t0) * static_cast<float>(k) / static_cast<float>(steps);
                    out.nodes.push_back(Node(start + d * t + RightOf(d) * kDemoLaneOffset[lane]));
                }
                for (size_t k = 0; k + 1 < out.nodes.size(); ++k)
                    Link(out.nodes[k], out.nodes[k + 1]);
            }

        }
    }

    // The lanes of the street that arrive at the junction (way 1 when the
    // street starts there) and those that leave it.
    const Lane& Arriving(int32_t junction, int32_t s, int32_t lane) const
    {
        const Street& street = m_layout.streets[static_cast<size_t>(s)];
        return m_streets[static_cast<size_t>(s)].lanes[street.b == junction ? 0 : 1][lane];
    }
    const Lane& Leaving(int32_t junction, int32_t s, int32_t lane) const
    {
        const Street& street = m_layout.streets[static_cast<size_t>(s)];
        return m_streets[static_cast<size_t>(s)].lanes[street.a == junction ? 0 : 1][lane];
    }

    // A turn through the junction along a curve from the stop line to the
    // lane it joins: nodes at thirds of a curve whose corner is where the
    // two lanes' lines meet.
    void Turn(int32_t from, int32_t to, P2 inHeading, P2 outHeading)
    {
        const P2 p = Where(from);
        const P2 q = Where(to);
        const float det = Cross(inHeading, outHeading * -1.0f);
        if (std::fabs(det) < 1e-3f) {
            Link(from, to);
            return;
        }
        const float t = Cross(q - p, outHeading * -1.0f) / det;
        const P2 corner = p + inHeading * t;
        const float length = Length(corner - p) + Length(q - corner);
        const int32_t pieces = length > 150.0f ? 3 : 2;
        int32_t previous = from;
        for (int32_t k = 1; k < pieces; ++k) {
            const float u = static_cast<float>(k) / static_cast<float>(pieces);
            const P2 a = p + (corner - p) * u;
            const P2 b = corner + (q - corner) * u;
            const int32_t node = Node(a + (b - a) * u);
            Link(previous, node);
            previous = node;
        }
        Link(previous, to);
    }

    // Straight on from either lane, right from the outer one only (an
    // inner lane turning right would cut across the outer lane's straight
    // traffic under the same green and the two would stand in each other's
    // way), each lane into the same lane of the street it takes (a car
    // keeps its lane from one end of a street to the other: placed on any
    // node it faces along its lane). Where a lane has no way straight on it
    // turns right; round a corner of the ring, where it has neither, it
    // turns left.
    void Turns(int32_t j)
    {
        const Junction& junction = m_layout.junctions[static_cast<size_t>(j)];
        for (const Arm& in : junction.arms) {
            const P2 travel = in.heading * -1.0f;
            for (int32_t lane = 0; lane < 2; ++lane) {
                const int32_t stop = Arriving(j, in.street, lane).nodes.back();
                int32_t made = 0;
                for (int32_t pass = 0; pass < 3 && made == 0; ++pass) {
                    for (const Arm& out : junction.arms) {
                        if (out.street == in.street)
                            continue;
                        const float c = Dot(travel, out.heading);
                        const float side = Cross(travel, out.heading);
                        const bool straight = c > std::cos(30.0f * kPi / 180.0f);
                        const bool right = !straight && side < 0.0f && c > std::cos(150.0f * kPi / 180.0f);
                        const bool left = !straight && side > 0.0f;
                        bool take = false;
                        if (pass == 0)
                            take = straight || (right && lane == 1);
                        else if (pass == 1)
                            take = right;
                        else if (pass == 2)
                            take = left && junction.arms.size() <= 3;
                        if (!take)
                            continue;
                        const int32_t entry = Leaving(j, out.street, lane).nodes.front();
                        if (straight)
                            Link(stop, entry);
                        else
                            Turn(stop, entry, travel, out.heading);
                        ++made;
                    }
                }
            }
        }
    }

    // A lamp at the stop line of every lane into the junction: the outer
    // lane's on the right-hand pavement, the inner lane's on the far side;
    // opposite arms share a phase.
    void Lamps(int32_t j, int32_t group, std::vector<LampSpot>& lamps)
    {
        const Junction& junction = m_layout.junctions[static_cast<size_t>(j)];
        std::vector<int32_t> phase(junction.arms.size(), -1);
        int32_t phases = 0;
        for (size_t k = 0; k < junction.arms.size(); ++k) {
            if (phase[k] >= 0)
                continue;
            phase[k] = phases;
            for (size_t m = k + 1; m < junction.arms.size(); ++m)
                if (phase[m] < 0 && Dot(junction.arms[k].heading, junction.arms[m].heading) < -0.95f)
                    phase[m] = phases;
            ++phases;
        }
        for (size_t k = 0; k < junction.arms.size(); ++k) {
            const Arm& arm = junction.arms[k];
            const Street& street = m_layout.streets[static_cast<size_t>(arm.street)];
            const float back = arm.mouth + kCrossing + 4.0f;
            // The arriving traffic keeps to its right: the arm's left.
            const P2 near = RightOf(arm.heading) * -1.0f;
            for (int32_t lane = 0; lane < 2; ++lane) {
                const int32_t stop = Arriving(j, arm.street, lane).nodes.back();
                const float side = kDemoStreetHalf + std::min(10.0f, street.pavement * 0.25f);
                const P2 at = junction.at + arm.heading * back + near * (lane == 1 ? side : -side);
                LampSpot spot;
                spot.group = group;
                spot.phase = phase[k];
                spot.nodeId = m_file.roads[static_cast<size_t>(stop)].id;
                spot.at = {at.x, kDemoKerbHeight + kSignalHeight, at.z};
                // The head faces the arriving traffic, out along the arm.
                spot.yaw = std::atan2(-arm.heading.x, -arm.heading.z);
                lamps.push_back(spot);
            }
        }
    }

    fixtures::DcwFile& m_file;
    const Layout& m_layout;
    std::vector<StreetLanes> m_streets;
};

} // namespace

std::vector<LampSpot> WriteRoadGraph(fixtures::DcwFile& file)
{
    return RoadGraph(file).Build();
}

// ----------------------------------------------------------------- lamps

namespace {

// A traffic lamp hung from its head: a pole down to the pavement, the
// head in front of it facing local -z, where the bulbs glow.
int32_t SignalMesh(CityWriter& w)
{
    const int32_t metal = w.Material("Metal.DCT");
    w.BeginLocal();
    w.Box(metal, {-1.0f, -kSignalHeight, -1.0f}, {1.0f, 8.0f, 1.0f}, 8.0f, 8.0f);
    w.Box(metal, {-3.5f, -7.5f, -7.0f}, {3.5f, 10.0f, -2.0f}, 8.0f, 8.0f);
    w.Box(metal, {-1.0f, 2.0f, -2.0f}, {1.0f, 4.0f, 0.0f}, 8.0f, 8.0f);
    return w.EndLocal();
}

} // namespace

void WriteTrafficLamps(CityWriter& w, const std::vector<LampSpot>& lamps)
{
    const int32_t mesh = SignalMesh(w);
    for (const LampSpot& lamp : lamps) {
        char name[64];
        std::snprintf(name, sizeof name, "TRAFFICLITE%03d_STATE%02d_BOX%d", lamp.group, lamp.phase, lamp.nodeId);
        w.Prop(name, mesh, lamp.at, lamp.yaw);
    }
}

int32_t StreetLampMesh(CityWriter& w)
{
    // The origin is the lamp's head; the pole stands 12 units behind it
    // (local +z) on the pavement. The lamp is knocked over as one box from
    // the pole to the head, so along a street the head hangs over the
    // gutter, not the lanes, where the traffic would run into the box.
    const int32_t metal = w.Material("Metal.DCT");
    const int32_t glass = w.Material("Coping.DCT");
    w.BeginLocal();
    w.Box(metal, {-1.2f, -kStreetLampHeight, 10.8f}, {1.2f, 2.0f, 13.2f}, 8.0f, 8.0f);
    w.Box(metal, {-0.8f, 0.0f, -2.0f}, {0.8f, 1.6f, 12.0f}, 8.0f, 8.0f);
    w.Box(metal, {-3.0f, -1.5f, -8.0f}, {3.0f, 1.0f, 0.0f}, 8.0f, 8.0f);
    w.Box(glass, {-2.4f, -2.5f, -7.4f}, {2.4f, -1.5f, -0.6f}, 8.0f, 8.0f);
    return w.EndLocal();
}

void WriteStreetLights(CityWriter& w)
{
    const Layout& layout = TheLayout();
    const int32_t mesh = StreetLampMesh(w);
    int32_t n = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(layout.streets.size()); ++i) {
        const Street& s = layout.streets[static_cast<size_t>(i)];
        const P2 a = layout.junctions[static_cast<size_t>(s.a)].at;
        const P2 b = layout.junctions[static_cast<size_t>(s.b)].at;
        const P2 d = layout.Heading(s);
        const float span = layout.Span(s);
        const float t0 = layout.ArmOf(s.a, i)->mouth + kCrossing + 50.0f;
        const float t1 = span - layout.ArmOf(s.b, i)->mouth - kCrossing - 50.0f;
        for (const float side : {1.0f, -1.0f}) {
            // The ring's outer side has the tram line, not houses.
            const P2 out = RightOf(d) * side;
            const P2 mid = (a + b) * 0.5f + out * (kDemoStreetHalf + 20.0f);
            if (std::fabs(mid.x) > kDemoRing || std::fabs(mid.z) > kDemoRing)
                continue;
            // Every 400 units, the two sides staggered.
            const float first = side > 0.0f ? t0 : t0 + 200.0f;
            for (float t = first; t <= t1 + 1.0f; t += 400.0f) {
                const P2 head = a + d * t + out * (kDemoStreetHalf - 2.0f);
                const P2 toRoad = out * -1.0f;
                char name[32];
                std::snprintf(name, sizeof name, "BULB_%d", ++n);
                w.Prop(name, mesh, {head.x, kDemoKerbHeight + kStreetLampHeight, head.z},
                       std::atan2(-toRoad.x, -toRoad.z));
            }
        }
    }
}

// ------------------------------------------------------- pedestrian graph

void WritePedGraph(fixtures::DcwFile& file)
{
    const Layout& layout = TheLayout();
    std::vector<fixtures::DcwPedNode>& nodes = file.pedestrians;
    const auto add = [&](P2 p) {
        fixtures::DcwPedNode n;
        n.position = {p.x, kDemoKerbHeight, p.z};
        nodes.push_back(n);
        return static_cast<int32_t>(nodes.size()) - 1;
    };
    const auto link = [&](int32_t a, int32_t b) {
        if (a == b)
            return;
        auto& la = nodes[static_cast<size_t>(a)].links;
        if (std::find(la.begin(), la.end(), b) == la.end()) {
            la.push_back(b);
            nodes[static_cast<size_t>(b)].links.push_back(a);
        }
    };
    constexpr float kFromKerb = 10.0f;
    // Round every piece along its kerbs and quays, a node at each corner
    // and one in the middle of a long kerb side. A quay's path has none in
    // its middle: a fare is put out at a node, and a cab reaches the quay's
    // ends from the bridges' streets but has no road along the water.
    for (const Block& block : layout.blocks) {
        for (const Piece& piece : block.pieces) {
            const size_t n = piece.corners.size();
            std::vector<float> insets(n);
            for (size_t k = 0; k < n; ++k)
                insets[k] = piece.edges[k] == Edge::Open ? 0.0f : kFromKerb;
            const std::vector<P2> walk = InsetCorners(piece, insets);
            std::vector<int32_t> corner(n, -1);
            for (size_t k = 0; k < n; ++k) {
                const bool walked = piece.edges[k] != Edge::Open || piece.edges[(k + n - 1) % n] != Edge::Open;
                if (walked)
                    corner[k] = add(walk[k]);
            }
            for (size_t k = 0; k < n; ++k) {
                const size_t next = (k + 1) % n;
                if (piece.edges[k] == Edge::Open || corner[k] < 0 || corner[next] < 0)
                    continue;
                const P2 half = (walk[k] + walk[next]) * 0.5f;
                bool besideDrop = false;
                for (const DemoDropPoint& drop : kDemoDrops)
                    besideDrop = besideDrop || Length(half - P2{drop.x, drop.z}) < 320.0f;
                if (Length(walk[next] - walk[k]) > kDemoPavementStep && !besideDrop && piece.edges[k] == Edge::Kerb) {
                    const int32_t middle = add((walk[k] + walk[next]) * 0.5f);
                    link(corner[k], middle);
                    link(middle, corner[next]);
                } else {
                    link(corner[k], corner[next]);
                }
            }
        }
    }
    const int32_t pavementNodes = static_cast<int32_t>(nodes.size());
    const auto where = [&](int32_t i) { return P2{nodes[static_cast<size_t>(i)].position[0], nodes[static_cast<size_t>(i)].position[2]}; };
    // Where two pieces meet (the canal's end) their corners are one.
    for (int32_t i = 0; i < pavementNodes; ++i)
        for (int32_t k = i + 1; k < pavementNodes; ++k)
            if (Length(where(i) - where(k)) < 2.0f)
                link(i, k);
    // Over the canal's bridges, along the street's pavement.
    for (int32_t i = 0; i < pavementNodes; ++i) {
        for (int32_t k = 0; k < pavementNodes; ++k) {
            const P2 a = where(i);
            const P2 b = where(k);
            if (std::fabs(a.z - b.z) < 1.0f && a.x < kDemoCanalX && b.x > kDemoCanalX &&
                b.x - a.x < 2.0f * (kDemoCanalHalf + kFromKerb) + 2.0f && a.z < kDemoCanalEnd)
                link(i, k);
        }
    }
    // Zebra crossings: round each junction, from each corner to the next
    // across one arm.
    for (const Junction& j : layout.junctions) {
        std::vector<std::pair<float, int32_t>> around;
        for (int32_t i = 0; i < pavementNodes; ++i) {
            const P2 d = where(i) - j.at;
            if (Length(d) < 300.0f && std::fabs(Cross(d, {1.0f, 0.0f})) >= 0.0f)
                around.push_back({std::atan2(d.z, d.x), i});
        }
        std::sort(around.begin(), around.end());
        for (size_t k = 0; k < around.size() && around.size() >= 2; ++k) {
            const auto& a = around[k];
            const auto& b = around[(k + 1) % around.size()];
            float gap = b.first - a.first;
            if (gap <= 0.0f)
                gap += 2.0f * kPi;
            int32_t arms = 0;
            for (const Arm& arm : j.arms) {
                float rel = std::atan2(arm.heading.z, arm.heading.x) - a.first;
                if (rel < 0.0f)
                    rel += 2.0f * kPi;
                arms += rel < gap ? 1 : 0;
            }
            // Only the nearest corner of each side, one arm between.
            if (arms == 1 && Length(where(a.second) - where(b.second)) < 2.0f * (kDemoStreetHalf + kFromKerb) + 200.0f)
                link(a.second, b.second);
        }
    }
}

} // namespace democity
