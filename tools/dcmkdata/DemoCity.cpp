#include "tools/dcmkdata/DemoCity.h"

#include "tools/dcmkdata/DemoHud.h"
#include "tools/dcmkdata/DemoTrams.h"

#include "tools/fixtures/DcvWriter.h"
#include "tools/fixtures/DcwCity.h"
#include "tools/fixtures/OggWriter.h"
#include "tools/fixtures/WavWriter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

namespace {

using fixtures::DcwCityBuilder;
using fixtures::Vec3;
using fixtures::ZipMember;

constexpr float kHalf = kDemoCityHalf;
// The canal runs west to east across the south of the city, its floor well
// below the street, with Harbour Lane bridging it; Canal Street runs along
// its north bank.
constexpr float kCanalSouth = -1150.0f;
constexpr float kCanalNorth = -980.0f;
constexpr float kCanalFloor = -30.0f;
constexpr float kCanalStreetNorth = -920.0f;
constexpr float kBridgeHalf = 40.0f;
// Main Street runs west to east, Harbour Lane south to north, each this wide
// on either side of its middle.
constexpr float kStreetHalf = 40.0f;
// The pavement ring around the start, where pedestrians and fares are put
// out: from anywhere in the city some of it lies 1500 to 2000 units away.
constexpr float kRingRadius = 1750.0f;
constexpr int32_t kRingNodes = 48;
// The road loops end this far out along each street, short of the east
// wall.
constexpr float kRoadEnd = 1800.0f;
// Where Central Station stands (x, z), for the fares and for Anna.
constexpr float kCentralStation[2] = {-120.0f, 1000.0f};

struct Building {
    Vec3 at;
    Vec3 half;
};
const Building kBuildings[] = {
    {{-250, 0, -250}, {120, 90, 120}}, {{-600, 0, -200}, {150, 60, 80}},  {{250, 0, -260}, {100, 140, 100}},
    {{650, 0, -300}, {160, 50, 120}},  {{-260, 0, 250}, {110, 70, 110}},  {{-650, 0, 320}, {140, 110, 140}},
    {{260, 0, 240}, {90, 180, 90}},    {{600, 0, 220}, {130, 80, 70}},
};

// Whether the point lies over the canal's water, off the bridge.
bool OverCanal(float x, float z)
{
    return z > kCanalSouth && z < kCanalNorth && std::fabs(x) >= kBridgeHalf;
}

// A note of `seconds` at the frequency, with a soft attack and decay, at
// 22,050 Hz.
void AddNote(std::vector<int16_t>& samples, float frequency, float seconds, float level)
{
    const int32_t rate = 22050;
    const int32_t count = static_cast<int32_t>(seconds * rate);
    for (int32_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float envelope = std::min(1.0f, t * 20.0f) * std::exp(-t * 1.5f);
        const float v = std::sin(6.2831853f * frequency * t) + 0.3f * std::sin(6.2831853f * 2.0f * frequency * t);
        samples.push_back(static_cast<int16_t>(32767.0f * level * envelope * v * 0.7f));
    }
}

// A short tune over the notes, each half a second.
std::string Tune(const std::vector<float>& notes)
{
    std::vector<int16_t> samples;
    for (float f : notes)
        AddNote(samples, f, 0.5f, 0.4f);
    return fixtures::MakeOgg(samples, 1, 22050, 0.3f);
}

// The camera's flash: a bright click and a whine dying away.
std::string Flash()
{
    std::vector<int16_t> samples;
    const int32_t rate = 22050;
    for (int32_t i = 0; i < rate / 3; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float click = i < 200 ? ((i * 7919) % 200 - 100) / 100.0f : 0.0f;
        const float whine = std::sin(6.2831853f * (3000.0f - 4000.0f * t) * t) * std::exp(-t * 9.0f);
        samples.push_back(static_cast<int16_t>(32767.0f * 0.5f * std::max(-1.0f, std::min(1.0f, click + whine))));
    }
    return fixtures::MakeWav16(samples, 1, rate);
}

// The city: two streets crossing at the origin with a two-phase traffic
// light, four blocks of buildings, street lights along Main Street,
// barricades, a phone box, a speed camera and a repair stand, road, rail,
// pavement and canal graphs, two barges, sounds, music spots, drop points
// and spawn points.
fixtures::DcwFile City()
{
    DcwCityBuilder b;
    fixtures::DcwFile& f = b.file;
    f.boxCentre = {0.0f, 0.0f, 0.0f};
    f.boxHalfExtents = {kHalf, 400.0f, kHalf};

    const int32_t ground = b.AddMaterial("World.DCS", "Ground.DCT");
    const int32_t road = b.AddMaterial("World.DCS", "Road.DCT");
    const int32_t facade = b.AddMaterial("World.DCS", "Facade.DCT");
    const int32_t metal = b.AddMaterial("World.DCS", "Detail.DCT");

    // Static objects: the ground, the two streets, the buildings, a wall.
    b.AddGround(-kHalf, kCanalNorth, kHalf, kHalf, 0.0f, 0);
    b.AddGround(-kHalf, -kHalf, kHalf, kCanalSouth, 0.0f, 0);
    b.AddGround(-kHalf, kCanalSouth, -kBridgeHalf, kCanalNorth, kCanalFloor, -1);
    b.AddGround(kBridgeHalf, kCanalSouth, kHalf, kCanalNorth, kCanalFloor, -1);
    // Textures keep their size whatever the city's: a grass tile 40 units
    // across, a road tile 80 units long.
    const float grassTiles = kHalf / 20.0f;
    const float roadTiles = kHalf / 40.0f;
    b.AddStatic("GROUND", b.AddRectMesh(kHalf, kHalf, ground, false, grassTiles, grassTiles), {0.0f, 0.0f, 0.0f});
    b.AddGround(-kHalf, -kStreetHalf, kHalf, kStreetHalf, 0.0f, 1);
    b.AddStatic("ROAD_Main Street", b.AddRectMesh(kHalf, kStreetHalf, road, true, roadTiles, 1.0f),
                {0.0f, 0.3f, 0.0f});
    b.AddGround(-kStreetHalf, -kHalf, kStreetHalf, kHalf, 0.0f, 2);
    b.AddStatic("ROAD_Harbour Lane", b.AddRectMesh(kStreetHalf, kHalf, road, true, 1.0f, roadTiles),
                {0.0f, 0.35f, 0.0f});
    int32_t n = 0;
    for (const Building& building : kBuildings) {
        const int32_t index = b.AddStatic("BUILDING_0" + std::to_string(++n), b.AddBoxMesh(building.half, facade),
                                          building.at);
        b.AddBoxCollision(building.at, building.half, index);
    }
    // A wall along every edge, so that no car leaves the city; it stands on
    // the canal's floor, so that nothing slips under it there either.
    const float wallY = kCanalFloor - 10.0f;
    const Vec3 walls[4][2] = {{{kHalf - 20.0f, wallY, 0.0f}, {10.0f, 60.0f, kHalf}},
                              {{20.0f - kHalf, wallY, 0.0f}, {10.0f, 60.0f, kHalf}},
                              {{0.0f, wallY, kHalf - 20.0f}, {kHalf, 60.0f, 10.0f}},
                              {{0.0f, wallY, 20.0f - kHalf}, {kHalf, 60.0f, 10.0f}}};
    for (int32_t i = 0; i < 4; ++i) {
        const Vec3& at = walls[i][0];
        const Vec3& half = walls[i][1];
        const std::string name = i == 0 ? "NOVIS_WALL" : "NOVIS_WALL" + std::to_string(i + 1);
        b.AddBoxCollision(at, half, b.AddStatic(name, b.AddBoxMesh(half, facade), at));
    }
    const float canalStreetHalf = (kCanalStreetNorth - kCanalNorth) * 0.5f;
    const float canalStreetZ = kCanalNorth + canalStreetHalf;
    b.AddGround(-kHalf, kCanalNorth, kHalf, kCanalStreetNorth, 0.0f,
                b.AddStatic("ROAD_Canal Street", b.AddRectMesh(kHalf, canalStreetHalf, road, true, roadTiles, 1.0f),
                            {0.0f, 0.3f, canalStreetZ}));

    // Props. Lamps hang from their tops, so their light falls on the road.
    const int32_t barrier = b.AddBoxMesh({6.0f, 3.0f, 1.0f}, metal);
    const int32_t booth = b.AddBoxMesh({3.0f, 9.0f, 3.0f}, metal);
    const int32_t pole = b.AddBoxMesh({1.0f, 15.0f, 1.0f}, metal, -28.0f);
    const int32_t camera = b.AddBoxMesh({2.0f, 8.0f, 2.0f}, metal);
    const int32_t stand = b.AddBoxMesh({4.0f, 4.0f, 4.0f}, metal);
    for (int32_t i = 0; i < 3; ++i)
        b.AddProp("BARRICADE_0" + std::to_string(i + 1), barrier, {300.0f + 20.0f * i, 0.0f, -60.0f});
    b.AddProp("DYNAMIC_PHONE_01", booth, {-200.0f, 0.0f, 70.0f});
    n = 0;
    for (float x : {-900.0f, -600.0f, -300.0f, 300.0f, 600.0f, 900.0f})
        for (float z : {-55.0f, 55.0f})
            b.AddProp("BULB_" + std::to_string(++n), pole, {x, 28.0f, z});
    b.AddProp("TRAFFICLITE001_STATE00_BOX11", pole, {-60.0f, 28.0f, -50.0f});
    b.AddProp("TRAFFICLITE001_STATE00_BOX15", pole, {60.0f, 28.0f, 50.0f});
    b.AddProp("TRAFFICLITE001_STATE01_BOX21", pole, {50.0f, 28.0f, -60.0f});
    b.AddProp("TRAFFICLITE001_STATE01_BOX25", pole, {-50.0f, 28.0f, 60.0f});
    b.AddProp("FLITSPAAL_01", camera, {-400.0f, 0.0f, -55.0f});
    // Gravity, cash, boost and rockets by the kerb of Main Street; the
    // repair stand stays the last prop.
    for (const auto& [name, x] : {std::pair<const char*, float>{"BONUS_B01", -800.0f}, {"BONUS_C01", -500.0f},
                                  {"BONUS_F01", 500.0f}, {"BONUS_J01", 800.0f}})
        b.AddProp(name, stand, {x, 0.0f, -45.0f}, 0);
    b.AddProp("BONUS_A_01", stand, {200.0f, 0.0f, 70.0f}, 0);

    // Roads: a loop along each street, a lane each way, stopping lines at
    // the junction; rails round the blocks; pavements along Main Street; a
    // canal loop in the south for the barges.
    const struct {
        int32_t id;
        float x;
        float z;
    } roads[] = {
        {10, -kRoadEnd, -20}, {11, -60, -20}, {12, 60, -20},      {13, kRoadEnd, -20},
        {14, kRoadEnd, 20},   {15, 60, 20},   {16, -60, 20},      {17, -kRoadEnd, 20},
        {20, 20, -kRoadEnd},  {21, 20, -60},  {22, 20, 60},       {23, 20, kRoadEnd},
        {24, -20, kRoadEnd},  {25, -20, 60},  {26, -20, -60},     {27, -20, -kRoadEnd},
    };
    for (int32_t i = 0; i < 16; ++i) {
        const int32_t next = i % 8 == 7 ? i - 7 : i + 1;
        f.roads.push_back({roads[i].id, {roads[i].x, 0.0f, roads[i].z}, 1.0f, 0, {next}});
    }
    // The loop runs out east to 3000-4000 units from the first spawn, where
    // the trams enter it, and at the trams' half height.
    const float y = kDemoTramHalf[1];
    const Vec3 rails[] = {{-800, y, -800}, {0, y, -800},  {800, y, -800}, {3600, y, -800},
                          {3600, y, 800},  {800, y, 800}, {0, y, 800},    {-800, y, 800}};
    for (int32_t i = 0; i < 8; ++i)
        f.rails.push_back({100 + i, rails[i], 1.0f, 0, {(i + 1) % 8}});
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t i = 0; i < 10; ++i) {
            fixtures::DcwPedNode node;
            node.position = {-900.0f + 200.0f * i, 0.0f, side == 0 ? -60.0f : 60.0f};
            const int32_t index = side * 10 + i;
            if (i > 0)
                node.links.push_back(index - 1);
            if (i < 9)
                node.links.push_back(index + 1);
            if (i == 4 || i == 5)
                node.links.push_back(side == 0 ? index + 10 : index - 10);
            f.pedestrians.push_back(node);
        }
    }
    // A pavement ring around the middle of the city, where the population
    // puts its pedestrians out and the fares wait. It runs only north of
    // the canal: a fare beyond it, a few hundred units from the Harbour as
    // the crow flies, was a drive of thousands over the one bridge, and its
    // time (which the straight distance sets) ran out long before.
    std::vector<int32_t> ringIndex(kRingNodes, -1);
    for (int32_t i = 0; i < kRingNodes; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(kRingNodes);
        const Vec3 at = {kRingRadius * std::cos(a), 0.0f, kRingRadius * std::sin(a)};
        if (at[2] <= kCanalNorth)
            continue;
        ringIndex[static_cast<size_t>(i)] = static_cast<int32_t>(f.pedestrians.size());
        f.pedestrians.push_back({});
        f.pedestrians.back().position = at;
    }
    for (int32_t i = 0; i < kRingNodes; ++i) {
        const int32_t self = ringIndex[static_cast<size_t>(i)];
        if (self < 0)
            continue;
        for (int32_t step : {kRingNodes - 1, 1}) {
            const int32_t next = ringIndex[static_cast<size_t>((i + step) % kRingNodes)];
            if (next >= 0)
                f.pedestrians[static_cast<size_t>(self)].links.push_back(next);
        }
    }
    f.paths = {{{-1000, 2, -1100}, 40.0f, {1}},
               {{1000, 2, -1100}, 40.0f, {2}},
               {{1000, 2, -1000}, 30.0f, {3}},
               {{-1000, 2, -1000}, 40.0f, {0}}};
    f.decorations = {{0, {0, 1, 2}}, {0, {2, 3, 0}}};

    // Locators.
    b.AddLocator("SOUND_Fountain", {-300.0f, 5.0f, -400.0f}, {-300.0f, 5.0f, -250.0f});
    b.AddLocator("SOUND_Gulls", {0.0f, 20.0f, -1050.0f}, {0.0f, 20.0f, -650.0f});
    b.AddLocator("SOUNDTAPE_Jazz", {-400.0f, 0.0f, 400.0f}, {-400.0f, 0.0f, 900.0f});
    b.AddLocator("SOUNDTAPE_Harbour", {500.0f, 0.0f, -600.0f}, {500.0f, 0.0f, -200.0f});
    b.AddLocator("DROPPOINT ", {-500.0f, 5.0f, 0.0f}, {-500.0f, 5.0f, 0.0f});
    b.AddLocator("DROPPOINT Station", {500.0f, 5.0f, 300.0f}, {500.0f, 5.0f, 300.0f});
    b.AddLocator("HOOKER_01", {-250.0f, 0.0f, 65.0f}, {-230.0f, 0.0f, 65.0f});
    b.AddLocator("HOOKER_02", {250.0f, 0.0f, -65.0f}, {230.0f, 0.0f, -65.0f});
    b.AddLocator("TERRORIST_GOOD_01", {300.0f, 0.0f, -70.0f}, {320.0f, 0.0f, -70.0f});
    b.AddLocator("SPAWN_1", {kDemoSpawn[0], kDemoSpawn[1], kDemoSpawn[2]},
                 {kDemoSpawnLookAt[0], kDemoSpawnLookAt[1], kDemoSpawnLookAt[2]});
    // The fares' destinations: north of the blocks and down by the bridge,
    // each about a thousand units from the start and 700 or more from every
    // pavement, so that no fare's time (which its straight distance sets)
    // is shorter than about 14 s; in the open, beside Harbour Lane, where
    // the cab's wide turns find room and the way from the blocks is
    // straight.
    b.AddLocator("DROPPOINT_1 Central Station", {kCentralStation[0], 5.0f, kCentralStation[1]},
                 {kCentralStation[0], 5.0f, kCentralStation[1]});
    b.AddLocator("DROPPOINT_2 Harbour", {-100.0f, 5.0f, -850.0f}, {-100.0f, 5.0f, -850.0f});
    // More for the races, which the fares take too: each a drive from the
    // start and 700 or more from every pavement, like the first two, on
    // open ground north and south of the blocks, where the way from every
    // pavement is near a straight line (a fare's time is set by the straight
    // distance): none beyond the canal, none behind the southern blocks.
    b.AddLocator("DROPPOINT_3 Market Square", {650.0f, 5.0f, 820.0f}, {650.0f, 5.0f, 820.0f});
    b.AddLocator("DROPPOINT_4 North Gate", {300.0f, 5.0f, 1000.0f}, {300.0f, 5.0f, 1000.0f});
    b.AddLocator("DROPPOINT_5 Canal Street", {600.0f, 5.0f, -890.0f}, {600.0f, 5.0f, -890.0f});
    b.AddLocator("DROPPOINT_6 West Park", {-400.0f, 5.0f, 960.0f}, {-400.0f, 5.0f, 960.0f});
    b.AddLocator("DROPPOINT_7 Old Town", {-650.0f, 5.0f, 790.0f}, {-650.0f, 5.0f, 790.0f});
    // The special passenger's level: Anna waits on the pavement by the
    // start, her cab stands beside the first spawn, facing west as the
    // first one does.
    b.AddLocator("SPECIALPED_ANNA", {100.0f, 0.0f, -60.0f}, {100.0f, 0.0f, -20.0f});
    b.AddLocator("SPECIALDESTINATION_ANNA_Central Station", {kCentralStation[0], 5.0f, kCentralStation[1]},
                 {kCentralStation[0], 5.0f, kCentralStation[1]});
    b.AddLocator("SPECIALSPAWN_ANNA_1", {240.0f, 0.0f, 20.0f}, {260.0f, 0.0f, 20.0f});
    return b.file;
}

// Every cell sees every object, named by the ids the game's load gives
// them (it makes traffic-light groups and pick-ups between the props).
std::string Cells(const fixtures::DcwFile& city)
{
    const fixtures::DcwObjectNumbers numbers = fixtures::DcwLoadObjectNumbers(city);
    std::vector<int32_t> all = numbers.statics;
    all.insert(all.end(), numbers.props.begin(), numbers.props.end());
    const float box[6] = {city.boxCentre[0], city.boxCentre[1], city.boxCentre[2],
                          city.boxHalfExtents[0], city.boxHalfExtents[1], city.boxHalfExtents[2]};
    return fixtures::MakeDcvGrid(box, 4, [&](int32_t, int32_t) { return all; }).Bytes();
}

bool WriteDiskFile(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

uint32_t dcDemoCityTopColour(float x, float z)
{
    // Paved, as the streets' sides are: the map's green and orange dots
    // stand out on it.
    constexpr uint32_t kPavement = 0xFFB4A88Cu;
    constexpr uint32_t kRoad = 0xFF505050u;
    constexpr uint32_t kWater = kDemoWaterColour;
    constexpr uint32_t kRoof = kDemoRoofColour;
    if (std::fabs(x) > kHalf || std::fabs(z) > kHalf)
        return 0u;
    for (const Building& building : kBuildings) {
        if (std::fabs(x - building.at[0]) < building.half[0] && std::fabs(z - building.at[2]) < building.half[2])
            return kRoof;
    }
    if (std::fabs(x) < kStreetHalf || std::fabs(z) < kStreetHalf || (z > kCanalNorth && z < kCanalStreetNorth))
        return kRoad;
    return OverCanal(x, z) ? kWater : kPavement;
}

bool dcWriteDemoCity(const std::string& folder, std::vector<ZipMember>& members)
{
    const fixtures::DcwFile city = City();
    const std::string bytes = city.Bytes();
    members.push_back({"Maps/World.DCW", bytes, true});
    members.push_back({"Maps/Test.DCW", bytes, true});
    members.push_back({"Misc/World.DCV", Cells(city), true});
    members.push_back({"Audio/Flash.WAV", Flash(), true});
    // Ogg tracks are opened straight from disk, not from the package.
    const struct {
        const char* path;
        std::vector<float> notes;
    } tracks[] = {
        {"/Audio/Music/Jazz/Jazz1.ogg", {220.0f, 277.2f, 329.6f, 392.0f, 329.6f, 277.2f, 246.9f, 220.0f}},
        {"/Audio/Music/Jazz/Jazz2.ogg", {196.0f, 246.9f, 293.7f, 349.2f, 293.7f, 246.9f}},
        {"/Audio/Music/Harbour/Harbour1.ogg", {130.8f, 164.8f, 196.0f, 261.6f, 196.0f, 164.8f}},
    };
    for (const auto& t : tracks) {
        const std::string ogg = Tune(t.notes);
        if (ogg.empty() || !WriteDiskFile(folder + t.path, ogg))
            return false;
    }
    return true;
}
