// The game factory of the load screen: which game-mode class a game-type
// code asks for, and the makers of those classes. Each mode's class puts
// its maker into the factory's table as it is built (dcGameFactory.cpp);
// until then a code that asks for it loads without a game object.
#pragma once

#include <cstdint>

class dcEntity;
class dcGame;

enum class dcGameClass : int32_t {
    Cab,        // a "VURN" level, and any level of an unknown type
    Special,    // a "SPECIALPED" level
    Cruising,   // code 21
    Race,       // codes 30 and 31
    Capture,    // code 32
    Deathmatch, // code 33
    Count
};

// What a maker is asked to make.
struct dcGameOrder {
    dcGameClass kind = dcGameClass::Cab;
    // The host form (the game layer runs a network server), else the client
    // form; the single-player classes ignore it.
    bool host = false;
    // The race's variant: 0 for code 30, 1 for code 31.
    int32_t raceVariant = 0;
    // The game-type code.
    int32_t code = 0;
};

using dcGameMaker = dcGame* (*)(const dcGameOrder& order);

// The class a code asks for. False for a code above 33, which names none.
// gameKind is set for the multiplayer codes (30..33 give 0..3) and left
// alone otherwise. A level's type is language key 9990000 + 100 x code + 1.
bool dcChooseGame(int32_t code, bool host, dcGameOrder* order, int32_t* gameKind);

// The maker of a class; null while the class does not exist. Setting one
// replaces the table's (null puts the table's back).
dcGameMaker dcGetGameMaker(dcGameClass kind);
void dcSetGameMaker(dcGameClass kind, dcGameMaker maker);

// The game object for the code, or null (with a log line) when the code
// names none or its class has no maker yet. gameKind as dcChooseGame.
dcGame* dcMakeGame(int32_t code, bool host, int32_t* gameKind);

// The traffic and tram managers, made by the load screen through these
// makers: the game installs them (dcInstallPopulationMakers), and a load
// without a maker goes without that manager. A client's managers stay out
// of every scene until the host names their ids.
struct dcPopulationMakers {
    dcEntity* (*makeTraffic)(bool client) = nullptr;
    dcEntity* (*makeTrams)(bool client) = nullptr;
    // The manager's share of its pool, 0..1, set before it starts.
    void (*setDensity)(dcEntity* manager, float density) = nullptr;
    // Its start (the load screen's last load step).
    void (*start)(dcEntity* manager) = nullptr;
    // The start in slices of about `seconds` each, so that the load screen
    // keeps drawing: true once started; the load step is run again the
    // next frame until then. Without it the start is made whole.
    bool (*startFor)(dcEntity* manager, float seconds) = nullptr;
};

dcPopulationMakers& dcGetPopulationMakers();
// The real managers' makers: the traffic's simulating form, or its client
// form on a network client; the density and the start of whichever
// manager is handed over.
void dcInstallPopulationMakers();
