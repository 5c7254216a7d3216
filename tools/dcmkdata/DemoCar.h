// The demo's player cars: the yellow cab "Vehicles\DEMO.TXC" and the other
// cabs the cab level's showroom offers, each with its folder (the body's
// stages with the mount nodes, wheels, wreck, doors, ten camera slots and
// engine sounds); the crash, fire and bullet-hit sounds every car plays,
// and the cars' language values (keys 50000 on).
#pragma once

#include "tools/dcmkdata/DemoCarBodies.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/TxcWriter.h"
#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The name the yellow cab's file gives it: the lobby and the score table
// show it.
constexpr const char* kDemoCabName = "Yellow Cab";
// How fast the cars' chase view turns after the car (its slot's turn rate):
// quick enough that the car never seems to point away from where the view
// looks after a short turn.
constexpr float kDemoChaseTurnRate = 0.75f;

struct dcDemoPlayerCar {
    const char* file; // the type's file name under Vehicles, upper case
    const char* name; // the name its file gives it
    dcDemoBody body;
};

// The yellow cab's body.
dcDemoBody dcDemoCabBody();
// The cabs the cab levels offer, the yellow cab first.
const std::vector<dcDemoPlayerCar>& dcDemoPlayerCars();
// Their file names as a level's list of allowed cars ("DEMO_...").
std::string dcDemoCabChoice();

// The yellow cab's definition; the same handling under another name with
// another body's wheels and lamps.
fixtures::TxcCar dcDemoCarHandling();
fixtures::TxcCar dcDemoCarHandling(const dcDemoBody& body, const char* name);

// Every member of one player car: its definition and its folder, the
// chassis stages carrying the mount nodes and `extraPoints`.
std::vector<fixtures::ZipMember> dcDemoPlayerCarMembers(const std::string& file, const char* name,
                                                        const dcDemoBody& body,
                                                        const std::vector<fixtures::DcmPoint>& extraPoints);

// Appends the cars' package members and their English texts.
void dcAppendDemoCar(std::vector<fixtures::ZipMember>& members, std::vector<std::pair<int32_t, std::string>>& texts);
