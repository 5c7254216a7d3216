// The demo city's layout as the writer's parts share it: the street network
// (junctions and the street pieces between them, with their names and
// widths), the blocks between the streets as convex pieces whose edges know
// whether a kerb, a quay or nothing bounds them, and the small plane
// geometry they are made with. Built once from the plan, the same every run.
#pragma once

#include "tools/dcmkdata/DemoCityPlan.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace democity {

struct P2 {
    float x = 0.0f;
    float z = 0.0f;
};
inline P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.z + b.z}; }
inline P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.z - b.z}; }
inline P2 operator*(P2 a, float s) { return {a.x * s, a.z * s}; }
inline float Dot(P2 a, P2 b) { return a.x * b.x + a.z * b.z; }
inline float Cross(P2 a, P2 b) { return a.x * b.z - a.z * b.x; }
inline float Length(P2 a) { return std::sqrt(Dot(a, a)); }
inline P2 Unit(P2 a)
{
    const float l = Length(a);
    return l > 0.0f ? a * (1.0f / l) : P2{0.0f, 1.0f};
}
// The right-hand side of a heading (x east, z north): north's right is east.
inline P2 RightOf(P2 d) { return {d.z, -d.x}; }

// A repeatable random stream: the city is the same on every machine.
class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // 0 <= value < 1.
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    int32_t Below(int32_t n) { return n > 0 ? static_cast<int32_t>(Next() % static_cast<uint32_t>(n)) : 0; }

private:
    uint32_t m_state;
};

// What bounds an edge of a block piece.
enum class Edge : uint8_t {
    Open,  // the piece goes on at the same height (a plaza joining another piece)
    Kerb,  // a street's carriageway: a kerb down to the road, a pavement on top
    Quay,  // the canal: a stone wall down into the water, a narrow quay path on top
};

// A convex piece of a block, counter-clockwise seen from above, its edge i
// running from corner i to corner i + 1.
struct Piece {
    std::vector<P2> corners;
    std::vector<Edge> edges;
    // How far in from each edge the building line lies.
    std::vector<float> insets;
};

enum class Use : uint8_t {
    Buildings,  // a block of two to six buildings
    Towers,     // the centre's tall buildings
    CanalHouses, // narrow gabled houses along the canal
    Park,
    Square,
    OldTown,    // the plaza of the triangle by the diagonal street
    CityHall,
    Basin,      // the plaza at the canal's end
};

struct Block {
    Use use = Use::Buildings;
    std::vector<Piece> pieces;
    uint32_t seed = 0;
    P2 centre;
};

struct Street {
    int32_t a = 0;
    int32_t b = 0;
    std::string name;
    float pavement = kDemoPavement;
    bool avenue = false;
};

// A street leaving a junction: which street, its heading away from the
// junction and how far from the junction's middle the crossing's square
// ends, the zebra crossing begins after it.
struct Arm {
    int32_t street = 0;
    P2 heading;
    float mouth = kDemoStreetHalf;
};

struct Junction {
    P2 at;
    std::vector<Arm> arms; // counter-clockwise from east
    // Traffic lights where two through streets cross (four arms or more).
    bool lit = false;
    // The crossing's square (its carriageway between the mouths), around
    // the middle counter-clockwise.
    std::vector<P2> outline;
};

// The width of a zebra crossing, after a junction's mouth; traffic stops
// just before it.
constexpr float kCrossing = 30.0f;
constexpr float kStopBack = 6.0f;

struct Layout {
    std::vector<Junction> junctions;
    std::vector<Street> streets;
    std::vector<Block> blocks;

    // The arm of the junction that the street leaves it by; null when none.
    const Arm* ArmOf(int32_t junction, int32_t street) const;
    // The street's heading from its junction a to b, and its length.
    P2 Heading(const Street& s) const { return Unit(junctions[s.b].at - junctions[s.a].at); }
    float Span(const Street& s) const { return Length(junctions[s.b].at - junctions[s.a].at); }
};

// The layout, built on first use.
const Layout& TheLayout();

// Clipping a convex polygon by the half-plane Dot(n, p) >= d, keeping the
// tag of the edges that remain and giving `tag` to the edge along the line.
struct Clip {
    P2 normal;
    float d = 0.0f;
    Edge edge = Edge::Kerb;
    float inset = 0.0f;
};
Piece ClipPiece(const std::vector<Clip>& clips);
// The polygon of the piece's building line: each edge moved in by its inset.
std::vector<P2> InsetCorners(const Piece& piece, const std::vector<float>& insets);
bool InsideConvex(const std::vector<P2>& corners, P2 p, float margin = 0.0f);
float Area(const std::vector<P2>& corners);

// The harbour's piers (x0, z0, x1, z1): the lighthouse's and the cranes'.
constexpr float kPierA[4] = {-1640.0f, -3450.0f, -1560.0f, kDemoQuayEdge};
constexpr float kPierB[4] = {940.0f, -3350.0f, 1060.0f, kDemoQuayEdge};

// Whether the point lies over the canal's or the sea's water (not on a
// bridge, quay or pier).
bool OverWater(float x, float z);
// The hills' height at the point (0 inside the city).
float HillHeight(float x, float z);
// Whether the point lies on a carriageway (a street's or a junction's).
bool OnCarriageway(float x, float z);

} // namespace democity
