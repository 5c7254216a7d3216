// The demo's first level can be won by driving: from every place where the
// demo data lets a fare stand, the cab pulled up beside it facing its way
// and driven by a player's keys (Up held, Left or Right toward the way
// ahead, Down to slow for corners and to stop) brings it to each drop point
// with a quarter of its time limit to spare, and it pays. The way runs along
// the streets with few corners, or where no street leads, the shortest one
// over the ground with room for the cab's body, round the blocks and away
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

    // The middle of the cell with room for the cab nearest to the point
    // and within `reach` of it, that a walker reaches from the point in a
    // straight line, past no water, post, tree or wall, and where the cab
    // stands well back from the water's edge.
    bool OpenNear(const dcVector3& p, float reach, dcVector3& at) const
    {
        float best = reach;
        bool found = false;
        const int32_t ci = static_cast<int32_t>((p.x + kDemoCityHalf) / kCell);
        const int32_t cj = static_cast<int32_t>((p.z + kDemoCityHalf) / kCell);
        const int32_t r = static_cast<int32_t>(reach / kCell) + 1;
        for (int32_t j = std::max(0, cj - r); j <= std::min(m_side - 1, cj + r); ++j) {
            for (int32_t i = std::max(0, ci - r); i <= std::min(m_side - 1, ci + r); ++i) {
                const int32_t cell = j * m_side + i;
                const dcVector3 c = Centre(cell);
                const float d = Flat(c - p);
                if (!m_free[static_cast<size_t>(cell)] || d >= best)
                    continue;
                bool clear = true;
                for (float t = 0.05f; t <= 1.0f && clear; t += 0.05f) {
                    const uint32_t top = dcDemoCityTopColour(p.x + (c.x - p.x) * t, p.z + (c.z - p.z) * t);
                    clear = top != kDemoWaterColour && top != kDemoPostColour && top != kDemoTreeColour &&
                            top != kDemoRoofColour && top != 0u;
                }
                // The cab's whole length clear of the water's edge, whichever
                // way it is turned.
                for (int32_t k = 0; k < 16 && clear; ++k) {
                    const float a = 2.0f * kPi * static_cast<float>(k) / 16.0f;
                    clear = dcDemoCityTopColour(c.x + 45.0f * std::cos(a), c.z + 45.0f * std::sin(a)) != kDemoWaterColour;
                }
                if (clear) {
                    best = d;
                    at = c;
                    found = true;
                }
            }
        }
        return found;
    }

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


// The way along the streets, as a player who knows the city drives it:
// through the junctions, each corner counted as a stretch of street's
// worth of time lost to braking for it and speeding up after it, so that
// of two ways about as long the one with fewer corners is taken (a search
// of the ground alone finds a staircase of corners as short as one bend).
class StreetMap {
public:
    // Where on a street a point lies, and which way along it the cab goes.
    struct Place {
        int32_t street = -1;
        float t = 0.0f;   // from the street's junction a (0) to b (1)
        float off = 0.0f; // from the street's middle line
        democity::P2 at;  // on the middle line
    };

    // The street places within `reach` of the point, nearest first.
    static std::vector<Place> Near(const dcVector3& p, float reach)
    {
        const democity::Layout& layout = democity::TheLayout();
        std::vector<Place> near;
        for (int32_t s = 0; s < static_cast<int32_t>(layout.streets.size()); ++s) {
            const democity::Street& st = layout.streets[static_cast<size_t>(s)];
            const democity::P2 a = layout.junctions[static_cast<size_t>(st.a)].at;
            const democity::P2 d = layout.junctions[static_cast<size_t>(st.b)].at - a;
            const democity::P2 q = {p.x, p.z};
            const float t = std::clamp(democity::Dot(q - a, d) / std::max(1.0f, democity::Dot(d, d)), 0.0f, 1.0f);
            Place place{s, t, democity::Length(q - (a + d * t)), a + d * t};
            if (place.off <= reach)
                near.push_back(place);
        }
        std::sort(near.begin(), near.end(), [](const Place& x, const Place& y) { return x.off < y.off; });
        return near;
    }

    // The way from a place on a street, going toward its junction b (or a),
    // to the goal: the junctions to drive through, the place on a street
    // from which the goal is in sight and the goal itself; its cost in
    // units of street. Empty when no street has the goal in sight.
    std::vector<dcVector3> Way(const Place& from, bool towardB, const dcVector3& goal, const DriveMap& map,
                               float& cost) const
    {
        const democity::Layout& layout = democity::TheLayout();
        cost = 1e30f;
        // The goal's street place, from which it is in sight.
        Place end;
        for (const Place& p : Near(goal, 400.0f)) {
            if (p.off < 1.0f || map.InSight({p.at.x, 0.0f, p.at.z}, goal)) {
                end = p;
                break;
            }
        }
        if (end.street < 0)
            return {};
        const democity::Street& first = layout.streets[static_cast<size_t>(from.street)];
        const float firstSpan = layout.Span(first);
        const dcVector3 endAt = {end.at.x, 0.0f, end.at.z};
        std::vector<dcVector3> way;
        // On the goal's own street, ahead: straight there.
        if (end.street == from.street && (towardB ? end.t >= from.t : end.t <= from.t)) {
            cost = std::fabs(end.t - from.t) * firstSpan + end.off;
            if (end.off >= 1.0f)
                way.push_back(endAt);
            way.push_back(goal);
            return way;
        }
        // A search over (junction, the street it was reached by).
        const size_t streets = layout.streets.size();
        const size_t states = layout.junctions.size() * streets;
        std::vector<float> best(states, 1e30f);
        std::vector<int64_t> previous(states, -1);
        using Item = std::pair<float, int64_t>;
        std::vector<Item> open;
        const std::greater<Item> later;
        const auto state = [&](int32_t junction, int32_t street) {
            return static_cast<int64_t>(junction) * static_cast<int64_t>(streets) + street;
        };
        const auto push = [&](int64_t s, float c, int64_t before) {
            if (c >= best[static_cast<size_t>(s)])
                return;
            best[static_cast<size_t>(s)] = c;
            previous[static_cast<size_t>(s)] = before;
            open.push_back({c, s});
            std::push_heap(open.begin(), open.end(), later);
        };
        push(state(towardB ? first.b : first.a, from.street), (towardB ? 1.0f - from.t : from.t) * firstSpan, -1);
        float bestEnd = 1e30f;
        int64_t bestEndState = -1;
        while (!open.empty()) {
            std::pop_heap(open.begin(), open.end(), later);
            const auto [c, s] = open.back();
            open.pop_back();
            if (c > best[static_cast<size_t>(s)] || c >= bestEnd)
                continue;
            const int32_t j = static_cast<int32_t>(s / static_cast<int64_t>(streets));
            const int32_t by = static_cast<int32_t>(s % static_cast<int64_t>(streets));
            const democity::Junction& junction = layout.junctions[static_cast<size_t>(j)];
            // The heading the cab came in with.
            const democity::Street& in = layout.streets[static_cast<size_t>(by)];
            const democity::P2 inHeading = layout.Heading(in) * (in.b == j ? 1.0f : -1.0f);
            for (const democity::Arm& arm : junction.arms) {
                if (arm.street == by)
                    continue;
                const democity::Street& out = layout.streets[static_cast<size_t>(arm.street)];
                const float turn = Corner(inHeading, arm.heading);
                const int32_t next = out.a == j ? out.b : out.a;
                if (arm.street == end.street) {
                    // Along the goal's street from this end to its place.
                    const float along = (out.a == j ? end.t : 1.0f - end.t) * layout.Span(out);
                    const float total = c + turn + along + end.off;
                    if (total < bestEnd) {
                        bestEnd = total;
                        bestEndState = s;
                    }
                }
                push(state(next, arm.street), c + turn + layout.Span(out), s);
            }
        }
        if (bestEndState < 0)
            return {};
        cost = bestEnd;
        for (int64_t s = bestEndState; s >= 0; s = previous[static_cast<size_t>(s)]) {
            const democity::P2 at = layout.junctions[static_cast<size_t>(s / static_cast<int64_t>(streets))].at;
            way.push_back({at.x, 0.0f, at.z});
        }
        std::reverse(way.begin(), way.end());
        if (end.off >= 1.0f || DriveMap::Flat(endAt - way.back()) > 1.0f)
            way.push_back(endAt);
        way.push_back(goal);
        return way;
    }

    // The best way from where a cab stands on a street: either way along it
    // when it stands still (heading zero), else on the way it is heading.
    std::vector<dcVector3> Way(const dcVector3& at, const dcVector3& heading, const dcVector3& goal,
                               const DriveMap& map) const
    {
        const democity::Layout& layout = democity::TheLayout();
        std::vector<dcVector3> best;
        float bestCost = 1e30f;
        for (const Place& place : Near(at, kDemoStreetHalf)) {
            const democity::P2 d = layout.Heading(layout.streets[static_cast<size_t>(place.street)]);
            for (const bool towardB : {true, false}) {
                const float along = (d.x * heading.x + d.z * heading.z) * (towardB ? 1.0f : -1.0f);
                if ((heading.x != 0.0f || heading.z != 0.0f) && along < 0.7f)
                    continue;
                float cost = 0.0f;
                std::vector<dcVector3> way = Way(place, towardB, goal, map, cost);
                if (!way.empty() && cost < bestCost) {
                    bestCost = cost;
                    best = std::move(way);
                }
            }
        }
        return best;
    }

    // What a turn from one heading to another costs, in units of street.
    static float Corner(const democity::P2& in, const democity::P2& out)
    {
        const float turn = std::acos(std::clamp(democity::Dot(in, out), -1.0f, 1.0f));
        return turn < 0.3f ? 0.0f : kCornerCost * std::min(1.0f, turn / 1.3f);
    }

private:
    static constexpr float kCornerCost = 400.0f;
};

// Where a cab pulls up for a fare standing at p, bound for goal: in the
// outer lane on the fare's side of a street beside it, facing along the
// street; of the streets beside the fare (two at a corner) the one whose
// way to the goal is quickest, as a player comes to a fare from the way
// they will go on. False when the fare stands too far from a street to
// walk to it.
bool Kerbside(const dcVector3& p, const dcVector3& goal, const DriveMap& map, dcVector3& at, dcVector3& facing)
{
    const democity::Layout& layout = democity::TheLayout();
    const StreetMap streets;
    float bestCost = 1e30f;
    for (const StreetMap::Place& place : StreetMap::Near(p, kDemoLaneOffset[1] + 70.0f)) {
        if (place.off < 1.0f)
            continue;
        const democity::P2 d = layout.Heading(layout.streets[static_cast<size_t>(place.street)]);
        for (const bool towardB : {true, false}) {
            float cost = 0.0f;
            if (streets.Way(place, towardB, goal, map, cost).empty() || cost >= bestCost)
                continue;
            bestCost = cost;
            const democity::P2 out = democity::Unit(democity::P2{p.x, p.z} - place.at);
            const democity::P2 kerb = place.at + out * std::min(kDemoLaneOffset[1], place.off);
            at = {kerb.x, 0.0f, kerb.z};
            facing = dcVector3{d.x, 0.0f, d.z} * (towardB ? 1.0f : -1.0f);
        }
    }
    return bestCost < 1e29f;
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
            Find(at, ahead, forward);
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
        // Where the point will lie a moment on, as the cab is turning: a
        // player lets go of the key before the nose is round, not after.
        const float turning =
            m_lastAngle > -10.0f ? std::clamp((angle - m_lastAngle) / std::max(dt, 1e-3f), -2.0f, 2.0f) : 0.0f;
        m_lastAngle = angle;
        const float soon = angle + turning * 0.2f;
        if (std::fabs(soon) > Degrees(3.0f))
            keys.steer = toward(soon);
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

    // Along the streets on the way the cab faces (or backs) where it is on
    // one, else over the ground.
    void Find(const dcVector3& at, const dcVector3& ahead, float forward)
    {
        m_points.assign(1, at);
        const dcVector3 heading = forward < -30.0f ? ahead * -1.0f : ahead;
        std::vector<dcVector3> way = StreetMap().Way(at, heading, m_goal, m_map);
        if (way.empty())
            way = m_map.Way(at, m_goal);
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
            // The passenger gets out anywhere on the drop point below a
            // walking pace: the cab comes onto it at one.
            const float room = std::max(0.0f, along - (last ? 20.0f : 60.0f));
            const float crawl = last && along >= 15.0f ? 25.0f : 0.0f;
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
    float m_lastAngle = -100.0f;     // the way ahead's angle at the last step (none yet)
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
            // Where the fare stands by water or a wall, on the nearest
            // ground with room for the cab, within the fare's walk to it.
            dcVector3 open;
            if (map.OpenNear(fare->GetPosition(), 90.0f, open))
                at = open;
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
        const std::vector<dcVector3> places = FarePlaces();
        RecordProperty("places", static_cast<int>(places.size()));
        for (const dcVector3& place : places) {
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
