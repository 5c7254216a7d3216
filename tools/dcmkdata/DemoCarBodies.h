// The bodies of the demo's cars, built from a few numbers each: a saloon,
// hatchback, van, truck or bus shape with wheel arches, windows, bumpers,
// lamps at the car type's light points and, where asked, a taxi's roof
// sign, a chequered stripe or a police light bar. The player's cars, the
// police car and the traffic fleet use them, with the pictures they name.
#pragma once

#include "tools/dcmkdata/DemoShapes.h"
#include "tools/fixtures/ZipWriter.h"

#include <functional>
#include <string>
#include <vector>

enum class dcDemoShape { Saloon, Hatchback, Van, Truck, Bus };

// Measures in the body's own frame: the front is -z, the ground y = 0.
struct dcDemoBody {
    dcDemoShape shape = dcDemoShape::Saloon;
    float halfWidth = 9.0f;
    float nose = -22.0f;     // z of the front bumper's face
    float tail = 22.0f;      // z of the rear bumper's face
    float sill = 4.5f;       // bottom of the body
    float belt = 10.0f;      // top of the lower body, where the windows start
    float roof = 12.5f;      // top of the roof
    float axle[2] = {-13.0f, 14.0f}; // front and back axle z
    float wheelRadius = 4.0f;
    float lampY = 9.0f;      // height of the head and tail lamps' middles
    float headX = 6.0f;      // their distance from the middle
    float tailX = 7.0f;
    // Its pictures: the paint (a 2-colour livery may lay a stripe over it)
    // and the cargo box's or second colour's.
    std::string paint;
    std::string second;
    // A band along the sides under the windows (the cab's chequers), none
    // when empty.
    std::string stripe;
    bool taxiSign = false;
    bool lightBar = false;
};

// Appends the body's solids to the builder; without `detail`, only the
// big solids (the far mesh).
void dcBuildDemoBody(demoshape::Builder& b, const dcDemoBody& body, bool detail);
// The body's mesh file (y moved by `lift`, front at +z when `frontPlusZ`),
// its textures renamed by `retexture` (a dented stage, a wreck) and
// squashed to `squash` of its height.
std::string dcDemoBodyFile(const dcDemoBody& body, bool detail, float lift, bool frontPlusZ, float squash,
                           const std::function<std::string(const std::string&)>& retexture = {});
// The light bar's red and blue lamps as the points "COP_RED" and
// "COP_BLUE" (the second point of each sets its glow's size), with the body
// moved up by `lift`.
std::vector<fixtures::DcmPoint> dcDemoLightBarPoints(const dcDemoBody& body, float lift);
// The pictures every body shares (glass, trim, lamps, plates, the taxi
// sign, the chequers, the light bar's lenses, the wreck) and a paint: a
// plain colour and its dented, darker stage.
void dcAppendDemoBodyPictures(std::vector<fixtures::ZipMember>& members);
void dcAppendDemoPaint(std::vector<fixtures::ZipMember>& members, const std::string& name, uint32_t argb);
// The name of a paint's dented stage.
std::string dcDemoDented(const std::string& texture);
// The cab's chequered band.
constexpr const char* kDemoChequerPicture = "CarChequer.DCT";
// The picture every part of a burnt wreck shows.
constexpr const char* kDemoWreckPicture = "CarWreck.DCT";
