// The demo city's plan: where its streets, lanes, pavements, canal, harbour,
// hills and landmarks lie and where its drop points stand. The writer builds
// the world from these numbers, and the tests that drive, walk or look
// through the city take their places from them rather than from copies.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Half the side of the world box, centred on the origin; the mini-map
// picture covers the same square.
constexpr float kDemoCityHalf = 3600.0f;

// The street grid: the middle lines of the streets running south to north
// (at these x) and west to east (at these z). The outermost lines are the
// ring round the city; Main Street runs along z = 0 and Harbour Lane along
// x = 0, crossing at the origin.
constexpr int32_t kDemoGridLines = 9;
constexpr std::array<float, kDemoGridLines> kDemoGrid = {-2800.0f, -2100.0f, -1400.0f, -700.0f, 0.0f,
                                                          700.0f,   1400.0f,  2100.0f,  2800.0f};
constexpr float kDemoRing = 2800.0f;

// Every street has two lanes each way, traffic keeping to the right: the
// lanes' middles lie these distances either side of the street's middle
// (the inner one first), and the carriageway reaches kDemoStreetHalf.
constexpr float kDemoLaneOffset[2] = {20.0f, 60.0f};
constexpr float kDemoStreetHalf = 80.0f;
// Pavements stand this high on their kerbs, and are this wide (the two
// avenues, Main Street and Harbour Lane, have wider ones with trees).
constexpr float kDemoKerbHeight = 1.5f;
constexpr float kDemoPavement = 48.0f;
constexpr float kDemoAvenuePavement = 64.0f;

// The canal runs south to north between Bridge Street and Dock Street, from
// the harbour to its end at the Canal Basin; the streets cross it on
// bridges. Its water lies below the street, its floor deeper still.
constexpr float kDemoCanalX = 1750.0f;
constexpr float kDemoCanalHalf = 60.0f;
constexpr float kDemoCanalEnd = 1100.0f;
constexpr float kDemoWaterLevel = -6.0f;
constexpr float kDemoCanalFloor = -30.0f;

// Beyond the ring: a pavement, the tram line, then hills to the north, west
// and east, and the harbour's quay and the sea to the south. The tram line's
// middle runs round the city at this distance from the middle.
constexpr float kDemoTramLine = 2940.0f;
// Where the hills begin to rise, and the quay's edge over the sea.
constexpr float kDemoHillFoot = 2990.0f;
constexpr float kDemoQuayEdge = -3010.0f;
constexpr float kDemoSeaFloor = -40.0f;

// Central Station stands north of the ring behind its forecourt; the
// harbour's apron reaches out into the sea south of Harbour Quay.
constexpr float kDemoStationFront = 3170.0f;
constexpr float kDemoStationHalfWidth = 600.0f;
constexpr float kDemoForecourtHalfWidth = 700.0f;
constexpr float kDemoApronHalfWidth = 600.0f;
constexpr float kDemoApronEdge = -3300.0f;

// The drop points of the fares and races (x, z), each in the open: Central
// Station's forecourt and the harbour's apron, and for the places inside
// the grid (West Park too, on the street along its south side) the middle
// of the street beside them, halfway between two junctions, where a cab
// coming along the street either way runs onto it without turning off the
// carriageway or crossing the park's lawns.
struct DemoDropPoint {
    const char* name;
    float x;
    float z;
};
constexpr int32_t kDemoDropPoints = 7;
constexpr std::array<DemoDropPoint, kDemoDropPoints> kDemoDrops = {{
    {"Central Station", 0.0f, 3040.0f},
    {"Harbour", 0.0f, -3150.0f},
    {"Market Square", 1400.0f, -350.0f},
    {"West Park", -1750.0f, 700.0f},
    {"Old Town", -1050.0f, -700.0f},
    {"Canal Basin", 1750.0f, 1400.0f},
    {"City Hall", -350.0f, 700.0f},
}};

// The barges gliding along the canal and round the harbour: their model's
// half extents (a long low boat).
constexpr float kDemoBargeHalf[3] = {12.0f, 5.0f, 42.0f};

// The pedestrian graph runs round every block along its pavements, a node
// at each corner, none further than this from the next, but for a side
// whose middle is within a block's half width of a drop point (a fare put
// out there would be a few lengths from its drop point, round a corner,
// with a few seconds to get there) and for the canal's quays, which no
// road runs along.
constexpr float kDemoPavementStep = 500.0f;

// The special passenger Anna waits on Main Street's pavement by the start
// and is bound for Central Station; her cab stands beside the first spawn.
constexpr float kDemoAnnaAt[3] = {100.0f, kDemoKerbHeight, -100.0f};
constexpr float kDemoAnnaCab[3] = {240.0f, 0.0f, 20.0f};

// The names of the city's streets, each once, and how many of its
// junctions have traffic lights (every crossing of two through streets).
std::vector<std::string> dcDemoStreetNames();
int32_t dcDemoLitJunctions();

// The city seen from straight above at (x, z), 0xAARRGGBB: roofs, streets,
// water, grass or pavement; clear outside the world box.
uint32_t dcDemoCityTopColour(float x, float z);
// The colours of what no car drives through (roofs and walls, water) and
// of the trees a car knocks down, as the top colour gives them.
constexpr uint32_t kDemoRoofColour = 0xFF8C7864u;
constexpr uint32_t kDemoWaterColour = 0xFF285A96u;
constexpr uint32_t kDemoTreeColour = 0xFF2E5A28u;
// The posts of lamps, traffic lights, phone boxes and meters, which a car
// knocks down.
constexpr uint32_t kDemoPostColour = 0xFF303438u;
// The carriageways', the pavements' and the hills' beyond the ring.
constexpr uint32_t kDemoPavementColour = 0xFFB4A88Cu;
constexpr uint32_t kDemoRoadColour = 0xFF4E4E52u;
constexpr uint32_t kDemoHillColour = 0xFF6E8C4Cu;
