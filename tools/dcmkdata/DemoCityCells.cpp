// The demo city's visibility cells: for each cell of the grid over the
// world box, the world objects a camera standing in it can see. Sight lines
// are cast over a height map of what the city has built (and its hills)
// from eyes at the corners and the middle of each cell; an object is seen
// when some part of it rises above the highest line of sight that passes
// over it. The eyes stand higher than the game's cameras ride, and a
// higher eye sees whatever a lower one sees, so nothing a player can see
// is left out.
#include "tools/dcmkdata/DemoCityModel.h"

#include "tools/dcmkdata/DemoCityLayout.h"
#include "tools/fixtures/DcvWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace democity {

namespace {

constexpr int32_t kCellsOnSide = 36;
constexpr float kTexel = 32.0f;
constexpr int32_t kTexels = static_cast<int32_t>(2.0f * kDemoCityHalf / kTexel);
constexpr float kEye = 160.0f;
constexpr int32_t kRays = 512;
constexpr float kStep = 24.0f;
constexpr float kReach = 5200.0f;
constexpr float kPi = 3.14159265f;
constexpr float kNone = -1e9f;

int32_t TexelOf(float v)
{
    return std::clamp(static_cast<int32_t>(std::floor((v + kDemoCityHalf) / kTexel)), 0, kTexels - 1);
}

struct Object {
    int32_t number = 0;
    int32_t tx0 = 0, tz0 = 0, tx1 = 0, tz1 = 0;
    float top = 0.0f;
};

// The height below which each texel is solid all over: buildings that
// cover it wholly, and the hills.
std::vector<float> Occluders(const CityModel& city)
{
    std::vector<float> h(static_cast<size_t>(kTexels) * kTexels, kNone);
    for (int32_t j = 0; j < kTexels; ++j) {
        for (int32_t i = 0; i < kTexels; ++i) {
            const float x0 = -kDemoCityHalf + static_cast<float>(i) * kTexel;
            const float z0 = -kDemoCityHalf + static_cast<float>(j) * kTexel;
            const float hill = std::min({HillHeight(x0, z0), HillHeight(x0 + kTexel, z0), HillHeight(x0, z0 + kTexel),
                                         HillHeight(x0 + kTexel, z0 + kTexel)});
            if (hill > 2.0f)
                h[static_cast<size_t>(j) * kTexels + static_cast<size_t>(i)] = hill;
        }
    }
    for (const Footprint& f : city.built) {
        const int32_t i0 = TexelOf(f.x0 + kTexel - 0.01f);
        const int32_t j0 = TexelOf(f.z0 + kTexel - 0.01f);
        const int32_t i1 = TexelOf(f.x1 - kTexel + 0.01f);
        const int32_t j1 = TexelOf(f.z1 - kTexel + 0.01f);
        for (int32_t j = j0; j <= j1; ++j) {
            for (int32_t i = i0; i <= i1; ++i) {
                const float x0 = -kDemoCityHalf + static_cast<float>(i) * kTexel;
                const float z0 = -kDemoCityHalf + static_cast<float>(j) * kTexel;
                if (x0 < f.x0 || z0 < f.z0 || x0 + kTexel > f.x1 || z0 + kTexel > f.z1)
                    continue;
                float& v = h[static_cast<size_t>(j) * kTexels + static_cast<size_t>(i)];
                v = std::max(v, f.top);
            }
        }
    }
    return h;
}

std::vector<Object> Objects(const CityModel& city)
{
    const fixtures::DcwObjectNumbers numbers = fixtures::DcwLoadObjectNumbers(city.file);
    std::vector<Object> objects;
    for (size_t i = 0; i < city.file.statics.size(); ++i) {
        const auto& b = city.staticBounds[i];
        // Hidden walls and objects without geometry are never drawn.
        if (city.file.statics[i].name.rfind("NOVIS", 0) == 0 || (b[3] <= b[0] && b[5] <= b[2]))
            continue;
        objects.push_back({numbers.statics[i], TexelOf(b[0]), TexelOf(b[2]), TexelOf(b[3]), TexelOf(b[5]), b[4]});
    }
    for (size_t i = 0; i < city.file.props.size(); ++i) {
        const fixtures::DcwObject& p = city.file.props[i];
        const fixtures::DcwMesh& mesh = city.file.meshes[static_cast<size_t>(p.mesh)];
        const float reach = std::hypot(mesh.centre[0], mesh.centre[2]) + std::hypot(mesh.halfExtents[0], mesh.halfExtents[2]);
        const float top = p.position[1] + mesh.centre[1] + mesh.halfExtents[1];
        objects.push_back({numbers.props[i], TexelOf(p.position[0] - reach), TexelOf(p.position[2] - reach),
                           TexelOf(p.position[0] + reach), TexelOf(p.position[2] + reach), top});
    }
    return objects;
}

// What an eye at (x, z) sees, object by object; empty (blind) when it
// stands inside something built higher than itself.
std::vector<uint8_t> Sight(float x, float z, const std::vector<float>& height, const std::vector<Object>& objects,
                           std::vector<float>& lowest)
{
    const float own = height[static_cast<size_t>(TexelOf(z)) * kTexels + static_cast<size_t>(TexelOf(x))];
    if (own >= kEye)
        return {};
    lowest.assign(static_cast<size_t>(kTexels) * kTexels, 1e9f);
    constexpr float kHalfDiagonal = 0.71f * kTexel;
    for (int32_t r = 0; r < kRays; ++r) {
        const float a = 2.0f * kPi * (static_cast<float>(r) + 0.5f) / static_cast<float>(kRays);
        const float dx = std::cos(a);
        const float dz = std::sin(a);
        float horizon = kNone;
        for (float d = kStep * 0.5f; d < kReach; d += kStep) {
            const float px = x + dx * d;
            const float pz = z + dz * d;
            if (std::fabs(px) >= kDemoCityHalf || std::fabs(pz) >= kDemoCityHalf)
                break;
            const size_t t = static_cast<size_t>(TexelOf(pz)) * kTexels + static_cast<size_t>(TexelOf(px));
            const float nearD = std::max(1.0f, d - kHalfDiagonal);
            const float farD = d + kHalfDiagonal;
            const float line = horizon <= kNone ? kNone : kEye + horizon * (horizon > 0.0f ? nearD : farD);
            lowest[t] = std::min(lowest[t], line);
            const float h = height[t];
            if (h > kNone) {
                const float slope = (h - kEye) / (h > kEye ? farD : nearD);
                horizon = std::max(horizon, slope);
            }
            // Nothing the city holds rises above the line any more.
            if (horizon > 0.0f && kEye + horizon * nearD > 1600.0f)
                break;
        }
    }
    std::vector<uint8_t> seen(objects.size(), 0);
    for (size_t o = 0; o < objects.size(); ++o) {
        const Object& object = objects[o];
        for (int32_t j = object.tz0; j <= object.tz1 && !seen[o]; ++j)
            for (int32_t i = object.tx0; i <= object.tx1; ++i)
                if (lowest[static_cast<size_t>(j) * kTexels + static_cast<size_t>(i)] < object.top) {
                    seen[o] = 1;
                    break;
                }
    }
    return seen;
}

} // namespace

std::string CityCells(const CityModel& city)
{
    const std::vector<float> height = Occluders(city);
    const std::vector<Object> objects = Objects(city);
    const float cell = 2.0f * kDemoCityHalf / static_cast<float>(kCellsOnSide);
    // Eyes at the cells' corners (shared) and their middles.
    const int32_t corners = (kCellsOnSide + 1) * (kCellsOnSide + 1);
    const int32_t middles = kCellsOnSide * kCellsOnSide;
    const auto eyeAt = [&](int32_t e) {
        if (e < corners) {
            const int32_t i = e % (kCellsOnSide + 1);
            const int32_t j = e / (kCellsOnSide + 1);
            // Just inside the box at its edges.
            return P2{std::clamp(-kDemoCityHalf + cell * static_cast<float>(i), -kDemoCityHalf + 1.0f, kDemoCityHalf - 1.0f),
                      std::clamp(-kDemoCityHalf + cell * static_cast<float>(j), -kDemoCityHalf + 1.0f, kDemoCityHalf - 1.0f)};
        }
        const int32_t m = e - corners;
        return P2{-kDemoCityHalf + cell * (static_cast<float>(m % kCellsOnSide) + 0.5f),
                  -kDemoCityHalf + cell * (static_cast<float>(m / kCellsOnSide) + 0.5f)};
    };
    std::vector<std::vector<uint8_t>> sights(static_cast<size_t>(corners + middles));
    const int32_t threads = std::clamp(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, 8);
    std::vector<std::thread> pool;
    for (int32_t t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            std::vector<float> lowest;
            for (int32_t e = t; e < corners + middles; e += threads) {
                const P2 at = eyeAt(e);
                sights[static_cast<size_t>(e)] = Sight(at.x, at.z, height, objects, lowest);
            }
        });
    }
    for (std::thread& thread : pool)
        thread.join();

    const float box[6] = {0.0f, 0.0f, 0.0f, kDemoCityHalf, city.file.boxHalfExtents[1], kDemoCityHalf};
    return fixtures::MakeDcvGrid(box, kCellsOnSide, [&](int32_t column, int32_t row) {
               const int32_t eyes[5] = {row * (kCellsOnSide + 1) + column, row * (kCellsOnSide + 1) + column + 1,
                                        (row + 1) * (kCellsOnSide + 1) + column,
                                        (row + 1) * (kCellsOnSide + 1) + column + 1,
                                        corners + row * kCellsOnSide + column};
               bool blind = true;
               std::vector<int32_t> numbers;
               for (size_t o = 0; o < objects.size(); ++o) {
                   bool seen = false;
                   for (const int32_t e : eyes) {
                       const std::vector<uint8_t>& s = sights[static_cast<size_t>(e)];
                       if (!s.empty()) {
                           blind = false;
                           seen = seen || s[o] != 0;
                       }
                   }
                   if (seen)
                       numbers.push_back(objects[o].number);
               }
               // A cell inside a building sees what its neighbours would:
               // everything, to be safe.
               if (blind) {
                   numbers.clear();
                   for (const Object& o : objects)
                       numbers.push_back(o.number);
               }
               return numbers;
           })
        .Bytes();
}

} // namespace democity
