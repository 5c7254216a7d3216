// The demo's first level can be won by driving: from every place where the
// demo data lets a fare stand, the cab pulled up beside it facing its way
// and driven by a player's keys (Up held, Left or Right toward the way
// ahead, Down to slow for corners and to stop) brings it to each drop point
// with a quarter of its time limit to spare, and it pays. The way is the
// shortest one with room for the cab's body, round the blocks and away
// from the water, as a player who knows the city drives it.
#include "engine/core/dcMatrix.h"
#include "game/vehicles/dcCarNet.h"
#include "game/world/dcDynamicObject.h"
#include "game/world/dcPedGraph.h"
#include "tests/game/modes/CabKit.h"
#include "tools/dcmkdata/DemoCityLayout.h"
#include "tools/dcmkdata/DemoCityPlan.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;
// The speed (units per second) a corner of more than a radian is taken at,
// half as much again for a gentler one.
constexpr float kCorner = 150.0f;
// The speed the cab turns round at when the way lies well aside.
constexpr float kTurning = 60.0f;

// The city seen from above as a grid of cells a cab may drive on: not a
// roof, not water, not past the walls, with room for the cab's body. The
// way keeps to the streets where it can, as a player drives: a cell off a
// carriageway counts for more than its length, a pavement's much more.
class DriveMap {
public:
    static constexpr float kCell = 10.0f;
    static constexpr float kClearance = 80.0f;
    static constexpr float kWaterClearance = 24.0f;

    DriveMap()
    {
        m_side = static_cast<int32_t>(2.0f * kDemoCityHalf / kCell);
        m_free.assign(static_cast<size_t>(m_side * m_side), 0);
        m_weight.assign(static_cast<size_t>(m_side * m_side), 1.0f);
        for (int32_t j = 0; j < m_side; ++j) {
            for (int32_t i = 0; i < m_side; ++i) {
                m_free[Index(i, j)] = OpenAround(X(i), X(j)) ? 1 : 0;
                const uint32_t c = dcDemoCityTopColour(X(i), X(j));
                m_weight[Index(i, j)] = c == kDemoRoadColour ? 1.0f : c == kDemoPavementColour ? kPavement : kOffRoad;
            }
        }
    }

    // The way from a to b as points to drive at, a and b left out of the
    // middle; empty when there is none.
    std::vector<dcVector3> Way(const dcVector3& a, const dcVector3& b) const
    {
        const int32_t start = Nearest(a);
        const int32_t goal = Nearest(b);
        if (start < 0 || goal < 0)
            return {};
        // The search's tables are kept between searches: a cell counts as
        // unreached unless this search stamped it, so no search clears the
        // whole grid (a ride searches many times).
        const size_t n = m_free.size();
        if (m_stamp.size() != n) {
            m_stamp.assign(n, 0);
            m_cost.resize(n);
            m_from.resize(n);
        }
        const uint32_t search = ++m_search;
        const auto cost = [&](int32_t cell) {
            return m_stamp[static_cast<size_t>(cell)] == search ? m_cost[static_cast<size_t>(cell)] : 1e30f;
        };
        const auto from = [&](int32_t cell) {
            return m_stamp[static_cast<size_t>(cell)] == search ? m_from[static_cast<size_t>(cell)] : -1;
        };
        const auto reach = [&](int32_t cell, float c, int32_t previous) {
            m_stamp[static_cast<size_t>(cell)] = search;
            m_cost[static_cast<size_t>(cell)] = c;
            m_from[static_cast<size_t>(cell)] = previous;
        };
        // The open list as a heap, lowest estimate first.
        using Item = std::pair<float, int32_t>;
        std::vector<Item>& open = m_open;
        const std::greater<Item> later;
        const auto push = [&](const Item& item) {
            open.push_back(item);
            std::push_heap(open.begin(), open.end(), later);
        };
        open.clear();
        reach(start, 0.0f, -1);
        push({Distance(start, goal), start});
        while (!open.empty()) {
            std::pop_heap(open.begin(), open.end(), later);
            const int32_t at = open.back().second;
            open.pop_back();
            if (at == goal)
                break;
            const int32_t i = at % m_side;
            const int32_t j = at / m_side;
            for (int32_t dj = -1; dj <= 1; ++dj) {
                for (int32_t di = -1; di <= 1; ++di) {
                    const int32_t ni = i + di;
                    const int32_t nj = j + dj;
                    if ((di == 0 && dj == 0) || ni < 0 || nj < 0 || ni >= m_side || nj >= m_side)
                        continue;
                    const int32_t next = nj * m_side + ni;
                    if (!m_free[static_cast<size_t>(next)])
                        continue;
                    const float c = cost(at) + Distance(at, next) * m_weight[static_cast<size_t>(next)];
                    if (c < cost(next)) {
                        reach(next, c, at);
                        push({c + Distance(next, goal), next});
                    }
                }
            }
        }
        if (from(goal) < 0 && goal != start)
            return {};
        std::vector<int32_t> cells;
        for (int32_t c = goal; c >= 0; c = from(c))
            cells.push_back(c);
        std::reverse(cells.begin(), cells.end());
        // Corners only: from each kept point on to the farthest cell still
        // in plain sight.
        std::vector<dcVector3> way;
        dcVector3 here = a;
        size_t k = 0;
        while (k + 1 < cells.size()) {
            size_t far = k + 1;
            for (size_t m = cells.size() - 1; m > k + 1; --m) {
                if (InSight(here, Centre(cells[m]))) {
                    far = m;
                    break;
                }
            }
            if (far == cells.size() - 1)
                break;
            here = Centre(cells[far]);
            way.push_back(here);
            k = far;
        }
        way.push_back(b);
        return way;
    }

    static float Flat(const dcVector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

    // Whether the straight line from a to b stays on free cells.
    bool InSight(const dcVector3& a, const dcVector3& b) const
    {
        const float length = Flat(b - a);
        const int32_t steps = std::max(1, static_cast<int32_t>(length / (kCell * 0.5f)));
        for (int32_t s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            const int32_t cell = CellAt(a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t);
            if (cell < 0 || !m_free[static_cast<size_t>(cell)])
                return false;
        }
        return true;
    }

private:
    static float X(int32_t i) { return -kDemoCityHalf + (static_cast<float>(i) + 0.5f) * kCell; }
    // What stands at the point: 0 open ground, 1 water, a tree or a post, 2
    // a roof, a wall, the hills or the world's edge.
    static int32_t Obstacle(float x, float z)
    {
        if (std::fabs(x) > kDemoCityHalf - 30.0f || std::fabs(z) > kDemoCityHalf - 30.0f)
            return 2;
        const uint32_t c = dcDemoCityTopColour(x, z);
        if (c == kDemoWaterColour || c == kDemoTreeColour || c == kDemoPostColour)
            return 1;
        return c == 0u || c == kDemoRoofColour || c == kDemoHillColour ? 2 : 0;
    }
    // Room for the cab: its half length from water, trees and posts (the
    // bridges are only so wide), more from walls, which it would scrape in
    // its wide turns.
    static bool OpenAround(float x, float z)
    {
        if (Obstacle(x, z) != 0)
            return false;
        for (const float r : {kWaterClearance, kClearance}) {
            for (int32_t k = 0; k < 24; ++k) {
                const float a = 2.0f * kPi * static_cast<float>(k) / 24.0f;
                const int32_t o = Obstacle(x + r * std::cos(a), z + r * std::sin(a));
                if (o == 2 || (o == 1 && r == kWaterClearance))
                    return false;
            }
        }
        return true;
    }
    size_t Index(int32_t i, int32_t j) const { return static_cast<size_t>(j * m_side + i); }
    dcVector3 Centre(int32_t cell) const { return {X(cell % m_side), 0.0f, X(cell / m_side)}; }
    float Distance(int32_t a, int32_t b) const { return Flat(Centre(a) - Centre(b)); }
    int32_t CellAt(float x, float z) const
    {
        const int32_t i = static_cast<int32_t>((x + kDemoCityHalf) / kCell);
        const int32_t j = static_cast<int32_t>((z + kDemoCityHalf) / kCell);
        if (i < 0 || j < 0 || i >= m_side || j >= m_side)
            return -1;
        return j * m_side + i;
    }
    // The free cell nearest to the point.
    int32_t Nearest(const dcVector3& p) const
    {
        int32_t best = -1;
        float bestD = 1e30f;
        const int32_t ci = static_cast<int32_t>((p.x + kDemoCityHalf) / kCell);
        const int32_t cj = static_cast<int32_t>((p.z + kDemoCityHalf) / kCell);
        for (int32_t j = std::max(0, cj - 10); j <= std::min(m_side - 1, cj + 10); ++j) {
            for (int32_t i = std::max(0, ci - 10); i <= std::min(m_side - 1, ci + 10); ++i) {
                const int32_t cell = j * m_side + i;
                if (!m_free[static_cast<size_t>(cell)])
                    continue;
                const float d = Flat(Centre(cell) - p);
                if (d < bestD) {
                    bestD = d;
                    best = cell;
                }
            }
        }
        return best;
    }

    static constexpr float kOffRoad = 1.3f;
    static constexpr float kPavement = 3.0f;

    int32_t m_side = 0;
    std::vector<uint8_t> m_free;
    // The search's tables (see Way).
    mutable std::vector<uint32_t> m_stamp;
    mutable std::vector<float> m_cost;
    mutable std::vector<int32_t> m_from;
    mutable std::vector<std::pair<float, int32_t>> m_open;
    mutable uint32_t m_search = 0;
    std::vector<float> m_weight;
};


// Where a cab pulls up for a fare standing at p, bound for goal: in the
// nearest street's outer lane on the fare's side, facing along the street
// toward where the way goes; false when the fare stands too far from a
// street to walk to it.
bool Kerbside(const dcVector3& p, const dcVector3& goal, const DriveMap& map, dcVector3& at, dcVector3& facing)
{
    const democity::Layout& layout = democity::TheLayout();
    float best = 1e30f;
    democity::P2 spot;
    democity::P2 along;
    for (const democity::Street& st : layout.streets) {
        const democity::P2 a = layout.junctions[static_cast<size_t>(st.a)].at;
        const democity::P2 b = layout.junctions[static_cast<size_t>(st.b)].at;
        const democity::P2 d = b - a;
        const float t =
            std::clamp(democity::Dot(democity::P2{p.x, p.z} - a, d) / std::max(1.0f, democity::Dot(d, d)), 0.0f, 1.0f);
        const democity::P2 q = a + d * t;
        const float off = democity::Length(democity::P2{p.x, p.z} - q);
        if (off < best) {
            best = off;
            spot = q;
            along = democity::Unit(d);
        }
    }
    if (best > kDemoLaneOffset[1] + 70.0f || best < 1.0f)
        return false;
    const democity::P2 out = democity::Unit(democity::P2{p.x, p.z} - spot);
    const democity::P2 kerb = spot + out * std::min(kDemoLaneOffset[1], best);
    at = {kerb.x, 0.0f, kerb.z};
    facing = {along.x, 0.0f, along.z};
    const std::vector<dcVector3> way = map.Way(at, goal);
    if (!way.empty()) {
        const dcVector3 to = way.front() - at;
        if (to.x * facing.x + to.z * facing.z < 0.0f)
            facing = facing * -1.0f;
    }
    return true;
}

// A player's keys, one world step at a time. The player keeps to the way by
// looking a little ahead along it (farther the faster the cab goes) and
// holds Left or Right while that point lies more than a few degrees aside;
// holds Up, and Down to slow for a corner ahead and to stop at the drop
// point (the way's end), backing onto it when the cab has rolled past.
// Facing away from the way at a crawl it backs round first. Thrown off the
// way (a bump, a wide turn) it finds its way again from where it is; stuck
// against a wall it backs off a moment.
class KeyPlayer {
public:
    KeyPlayer(const DriveMap& map, const dcVector3& goal) : m_map(map), m_goal(goal) {}

    dcCarInputRecord Keys(const dcVurn_S* cab, float dt)
    {
        dcCarInputRecord keys;
        dcVector3 at;
        cab->GetPosition(at);
        at.y = 0.0f;
        const dcVector3 ahead = dcVec3TransformNormal({0.0f, 0.0f, -1.0f}, dcQuatToMatrix(cab->GetRotation()));
        const float forward = dcVec3Dot(cab->GetLinearVelocity(), ahead);
        // Positive: the point lies to the right, where Right turns.
        const auto angleTo = [&](const dcVector3& p) {
            const dcVector3 to = p - at;
            return std::atan2(ahead.z * to.x - ahead.x * to.z, ahead.x * to.x + ahead.z * to.z);
        };
        const auto toward = [](float angle) { return angle > 0.0f ? 1.0f : -1.0f; };
        if (m_points.size() < 2 || Follow(at) > 80.0f)
            Find(at);
        // The passenger sits at the door and gets out when the door, not
        // the cab's middle, is on the drop point: the cab's middle aims
        // beside the point by the door's offset.
        dcVector3 door = dcVec3TransformNormal(cab->GetCarType()->doorPos[0], dcQuatToMatrix(cab->GetRotation()));
        door.y = 0.0f;
        const dcVector3 stop = m_goal - door;
        const float toGoal = DriveMap::Flat(stop - at);
        const float goalAngle = angleTo(stop);
        if (m_backing > 0.0f) {
            m_backing -= dt;
            keys.reverseKey = 1.0f;
            keys.steer = -toward(goalAngle);
            return keys;
        }
        // On the drop point at a crawl: stop there, the passenger gets out
        // at any slow speed.
        if (toGoal < 28.0f && std::fabs(forward) < 45.0f) {
            if (forward > 2.0f)
                keys.reverseKey = 1.0f;
            else if (forward < -2.0f)
                keys.throttleKey = 1.0f;
            return keys;
        }
        // On the last few lengths, the drop point straight ahead or behind:
        // creep onto it, the nearer the slower, and stop on it.
        const bool inLine = std::fabs(goalAngle) < Degrees(25.0f) || std::fabs(goalAngle) > Degrees(155.0f);
        if (toGoal < 60.0f && (inLine || toGoal < 14.0f))
            return Park(toGoal, goalAngle, forward);
        // Rolled past the drop point: back onto it, slowing as it nears.
        if (toGoal < 150.0f && std::fabs(goalAngle) > Degrees(100.0f)) {
            const float back = std::sqrt(2.0f * kBrake * std::max(0.0f, toGoal - 10.0f));
            if (forward > 25.0f || -forward < back)
                keys.reverseKey = 1.0f;
            else if (-forward > back + 5.0f && -forward > 25.0f)
                keys.throttleKey = 1.0f;
            if (std::fabs(goalAngle) < Degrees(160.0f))
                keys.steer = -toward(goalAngle);
            return keys;
        }
        const float angle = angleTo(Ahead(at, std::clamp(forward * 0.8f, 120.0f, 250.0f)));
        m_pulling -= dt;
        if (m_turning || (m_pulling <= 0.0f && std::fabs(angle) > Degrees(100.0f) && forward < 30.0f)) {
            m_turning = std::fabs(angle) > Degrees(60.0f) && forward < 30.0f;
            if (m_turning) {
                keys.reverseKey = 1.0f;
                if (forward < 10.0f)
                    keys.steer = -toward(angle);
                m_stuck = std::fabs(forward) < 15.0f ? m_stuck + dt : 0.0f;
                if (m_stuck > 1.0f) {
                    // Backed into something: forward a moment.
                    m_stuck = 0.0f;
                    m_turning = false;
                    m_pulling = 1.0f;
                }
                return keys;
            }
        }
        if (std::fabs(angle) > Degrees(3.0f))
            keys.steer = toward(angle);
        // A sharp turn is taken at a corner's speed, turning round at a walk.
        float wanted = Wanted(at);
        if (std::fabs(angle) > Degrees(35.0f))
            wanted = std::min(wanted, kCorner);
        if (std::fabs(angle) > Degrees(70.0f))
            wanted = std::min(wanted, kTurning);
        if (forward < wanted)
            keys.throttleKey = 1.0f;
        else if (forward > wanted + 5.0f && forward > 25.0f)
            keys.reverseKey = 1.0f;
        m_stuck = keys.throttleKey > 0.0f && std::fabs(forward) < 15.0f ? m_stuck + dt : 0.0f;
        if (m_stuck > 1.0f) {
            m_stuck = 0.0f;
            m_backing = 1.5f;
            m_points.clear();
        }
        return keys;
    }

private:
    dcCarInputRecord Park(float toGoal, float goalAngle, float forward) const
    {
        dcCarInputRecord keys;
        const bool ahead = std::fabs(goalAngle) < Degrees(90.0f);
        // The speed toward the point and the speed wanted there.
        const float toward = ahead ? forward : -forward;
        const float wanted = toGoal < 10.0f ? 0.0f : std::min(45.0f, 1.4f * (toGoal - 8.0f) + 4.0f);
        const auto push = [&](bool on) { (on == ahead ? keys.throttleKey : keys.reverseKey) = 1.0f; };
        if (toward < wanted - 4.0f)
            push(true);
        else if (toward > wanted + 4.0f || (wanted == 0.0f && std::fabs(forward) > 2.0f))
            push(false);
        const float off = ahead ? goalAngle : (goalAngle > 0.0f ? goalAngle - kPi : goalAngle + kPi);
        if (std::fabs(off) > Degrees(4.0f) && toGoal >= 10.0f)
            keys.steer = (off > 0.0f ? 1.0f : -1.0f) * (ahead ? 1.0f : -1.0f);
        return keys;
    }

    // Braking is taken at less than the cab's, so that no stop comes late.
    static constexpr float kBrake = 80.0f;

    static float Degrees(float d) { return d * kPi / 180.0f; }

    void Find(const dcVector3& at)
    {
        m_points.assign(1, at);
        const std::vector<dcVector3> way = m_map.Way(at, m_goal);
        m_points.insert(m_points.end(), way.begin(), way.end());
        if (way.empty())
            m_points.push_back(m_goal);
        m_segment = 0;
    }
    // Moves on to the part of the way nearest to the point (looking a few
    // parts ahead); how far the point is from it.
    float Follow(const dcVector3& at)
    {
        float best = 1e30f;
        size_t bestSegment = m_segment;
        for (size_t k = m_segment; k + 1 < m_points.size() && k < m_segment + 3; ++k) {
            const dcVector3 a = m_points[k];
            const dcVector3 d = m_points[k + 1] - a;
            const float lengthSq = std::max(1.0f, d.x * d.x + d.z * d.z);
            const float t = std::clamp(((at.x - a.x) * d.x + (at.z - a.z) * d.z) / lengthSq, 0.0f, 1.0f);
            const float off = DriveMap::Flat(a + d * t - at);
            if (off < best - 1.0f) {
                best = off;
                bestSegment = k;
            }
        }
        m_segment = bestSegment;
        return best;
    }
    // The point `ahead` units along the way from the cab's place on it.
    dcVector3 Ahead(const dcVector3& at, float ahead) const
    {
        const dcVector3 a = m_points[m_segment];
        const dcVector3 d = m_points[m_segment + 1] - a;
        const float length = DriveMap::Flat(d);
        const float t =
            std::clamp(((at.x - a.x) * d.x + (at.z - a.z) * d.z) / std::max(1.0f, length * length), 0.0f, 1.0f);
        float left = ahead + t * length;
        for (size_t k = m_segment; k + 1 < m_points.size(); ++k) {
            const float piece = DriveMap::Flat(m_points[k + 1] - m_points[k]);
            if (left <= piece || k + 2 == m_points.size())
                return m_points[k] + (m_points[k + 1] - m_points[k]) * std::min(1.0f, left / std::max(piece, 1.0f));
            left -= piece;
        }
        return m_points.back();
    }
    // The slowest of what each corner ahead asks, and the stop at the end,
    // less the braking on the way there; the last few units at a crawl.
    float Wanted(const dcVector3& at) const
    {
        float wanted = 1e9f;
        float along = DriveMap::Flat(m_points[m_segment + 1] - at);
        for (size_t k = m_segment + 1; k < m_points.size(); ++k) {
            const bool last = k + 1 == m_points.size();
            float corner = 0.0f;
            if (!last) {
                const dcVector3 in = dcVec3Normalize(m_points[k] - m_points[k - 1]);
                const dcVector3 out = dcVec3Normalize(m_points[k + 1] - m_points[k]);
                const float turn = std::acos(std::clamp(dcVec3Dot(in, out), -1.0f, 1.0f));
                corner = turn > 1.0f ? kCorner : turn > 0.5f ? kCorner * 1.5f : 1e4f;
            }
            const float room = std::max(0.0f, along - (last ? 12.0f : 60.0f));
            const float crawl = last && along >= 15.0f ? 20.0f : 0.0f;
            wanted = std::min(wanted, std::max(crawl, std::sqrt(corner * corner + 2.0f * kBrake * room)));
            if (!last)
                along += DriveMap::Flat(m_points[k + 1] - m_points[k]);
        }
        return wanted;
    }

    const DriveMap& m_map;
    dcVector3 m_goal;
    std::vector<dcVector3> m_points; // the way, from where it was found
    size_t m_segment = 0;            // the part of the way the cab is on
    float m_stuck = 0.0f;            // seconds held without moving
    float m_backing = 0.0f;          // seconds left of backing off
    bool m_turning = false;          // backing round to face the way
    float m_pulling = 0.0f;          // seconds of driving on before backing round again
};

class CabDelivery : public cabtest::CabCity {
protected:
    struct Ride {
        bool boarded = false;
        bool paid = false;
        float limit = 0.0f;   // the fare's time limit
        float seconds = 0.0f; // from getting in to paying
    };

    // Every place a fare can be put out: the pavement nodes (it stands on
    // the way to a neighbour; the nodes are the ends of those ways).
    static std::vector<dcVector3> FarePlaces()
    {
        std::vector<dcVector3> places;
        for (const dcPedNode& node : dcGetPedGraph().Nodes())
            places.push_back(node.position);
        return places;
    }

    // A fare put out at the place bound for the drop point, the cab at rest
    // beside it facing the first stretch of its way; it gets in, and the
    // player's keys drive it there.
    Ride Deliver(const dcVector3& place, dcVurnDropPoint* point, const DriveMap& map)
    {
        Ride ride;
        // Two pavement nodes a step apart: the fare stands at the first.
        dcPedNode a;
        dcPedNode b;
        a.position = place;
        b.position = place + dcVector3{1.0f, 0.0f, 0.0f};
        a.Link(&b);
        dcVurnPed* fare = AddFare();
        fare->PlaceAsFare(&a, point);
        fare->SetFootPoint(fare->GetPosition());
        ride.limit = fare->timeLimit;
        // Pulled up at the kerb in the street's outer lane beside the fare,
        // facing along the street the way the drive begins; beside it on
        // the pavement where the fare stands far from a street.
        dcVector3 at;
        dcVector3 facing;
        if (!Kerbside(fare->GetPosition(), point->GetPosition(), map, at, facing)) {
            const std::vector<dcVector3> way = map.Way(fare->GetPosition(), point->GetPosition());
            dcVector3 toward = point->GetPosition();
            for (const dcVector3& w : way) {
                if (DriveMap::Flat(w - fare->GetPosition()) > 60.0f) {
                    toward = w;
                    break;
                }
            }
            facing = toward - fare->GetPosition();
            facing.y = 0.0f;
            facing = dcVec3Normalize(facing);
            const dcVector3 side = {facing.z, 0.0f, -facing.x};
            at = fare->GetPosition() - side * 25.0f;
        }
        at.y = 2.0f;
        // A cab is made facing away from the direction it is given.
        dcVurn_S* cab = AddCab(at, facing * -1.0f);
        for (int32_t i = 0; i < 60 * 75 && !cab->GetPassenger(); ++i)
            Step(1);
        ride.boarded = cab->GetPassenger() != nullptr;
        KeyPlayer player(map, point->GetPosition());
        int32_t steps = 0;
        for (; ride.boarded && steps < 90 * 75 && cab->GetPassenger(); ++steps) {
            dcCarInputRecord keys = player.Keys(cab, cabtest::kDt);
            cab->HandleMessage(dcMsgCarInput, &keys, sizeof(keys), 0);
            // The camera rides with the cab, as the game's does: the props it
            // runs into are near enough to be knocked over.
            dcVector3 seen;
            cab->GetPosition(seen);
            camera.SetPosition(seen + dcVector3{0.0f, 30.0f, 0.0f});
            camera.Update();
            Step(1);
        }
        ride.seconds = Seconds(steps);
        ride.paid = ride.boarded && !cab->GetPassenger() && cab->cash > 0;
        // The next ride begins afresh: no cab, player or passenger is left.
        if (fare->IsRiding())
            fare->LeaveCab(false);
        fare->ReleaseFare();
        fare->fromNode = fare->toNode = nullptr;
        RemoveFaresAndCabs();
        // The lamps, trees and barriers it knocked over stand again where
        // they stood, as a new game finds them.
        for (const auto& prop : World().DynamicObjects()) {
            prop->MakeStatic();
            prop->SetHidden(false);
        }
        dcDynamicObject::ClearAwake();
        return ride;
    }

    // Every fare place to the drop point: each ride pays with at least a
    // quarter of its time limit left, the margin a slow player needs.
    void EveryRideFits(const char* name)
    {
        dcVurnDropPoint* point = nullptr;
        for (const auto& p : dropPoints)
            if (std::string(p->GetName().c_str()) == name)
                point = p.get();
        ASSERT_NE(point, nullptr) << name;
        const DriveMap map;
        float worst = 0.0f;
        std::string worstAt;
        for (const dcVector3& place : FarePlaces()) {
            const Ride ride = Deliver(place, point, map);
            std::ostringstream where;
            where << "from (" << place.x << ", " << place.z << "): limit " << ride.limit << " s, ride " << ride.seconds
                  << " s";
            EXPECT_TRUE(ride.boarded) << where.str();
            EXPECT_TRUE(ride.paid) << where.str();
            EXPECT_LE(ride.seconds, 0.75f * ride.limit) << where.str();
            if (ride.seconds / ride.limit > worst) {
                worst = ride.seconds / ride.limit;
                worstAt = where.str();
            }
        }
        RecordProperty("worst", worstAt);
    }
};

// Every fare, to each drop point of the city in turn.
class CabDeliveryTo : public CabDelivery, public testing::WithParamInterface<int32_t> {};

TEST_P(CabDeliveryTo, EveryFareReachesTheDropPointWithAQuarterOfItsTimeLeft)
{
    EveryRideFits(kDemoDrops[static_cast<size_t>(GetParam())].name);
}

INSTANTIATE_TEST_SUITE_P(DemoCity, CabDeliveryTo, testing::Range(0, kDemoDropPoints),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             std::string name = kDemoDrops[static_cast<size_t>(info.param)].name;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

} // namespace
