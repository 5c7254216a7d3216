/*
 * Turns a game-type code into a game-mode object and supplies the load screen's makers for traffic
 * and trams. dcMakeGame has dcChooseGame fill an order, finds the maker for the order's class and
 * calls it with that order. Two tables indexed by dcGameClass hold the makers, and one set from
 * outside wins over the built-in one. Both tables and the list of class names must keep the order
 * of the enum. The population makers live in a single shared struct, which stays empty until
 * dcInstallPopulationMakers fills it.
 */
#include "game/modes/dcGameFactory.h"

#include "engine/core/dcLogger.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcMPCaptureGame.h"
#include "game/modes/dcMPDMGame.h"
#include "game/modes/dcMPRacerGame.h"
#include "game/modes/dcVurnCruisingGame.h"
#include "game/modes/dcVurnGame.h"
#include "game/modes/dcVurnSpecialGame.h"
#include "game/population/dcTraffic.h"
#include "game/population/dcTrams.h"

#include <cstring>

namespace {

constexpr int32_t kCruisingCode = 21;
constexpr int32_t kFirstMultiplayerCode = 30;
constexpr int32_t kLastCode = 33;

// The unnamed order is there only to give every instance the dcGameMaker signature, so that it
// fits the table.
template <typename T> dcGame* Make(const dcGameOrder&)
{
    return new T;
}

dcGame* MakeCapture(const dcGameOrder& order)
{
    if (order.host)
        return new dcMPCaptureGame_S;
    return new dcMPCaptureGame_C;
}

dcGame* MakeDeathmatch(const dcGameOrder& order)
{
    if (order.host)
        return new dcMPDMGame_S;
    return new dcMPDMGame_C;
}

// The variant goes to the host's form alone; the client's is built without it.
dcGame* MakeRace(const dcGameOrder& order)
{
    if (order.host)
        return new dcMPRacerGame_S(order.raceVariant);
    return new dcMPRacerGame_C;
}

// The classes built so far; each mode puts its maker here as it arrives.
dcGameMaker g_builtIn[static_cast<int32_t>(dcGameClass::Count)] = {
    Make<dcVurnGame>,
    Make<dcVurnSpecialGame>,
    Make<dcVurnCruisingGame>,
    MakeRace,
    MakeCapture,
    MakeDeathmatch,
};

// Makers set from outside the table (tests, later modules).
dcGameMaker g_set[static_cast<int32_t>(dcGameClass::Count)] = {};

// The index is not checked, so the kind must be a real class and never Count.
const char* ClassName(dcGameClass kind)
{
    static const char* const names[] = {"dcVurnGame",    "dcVurnSpecialGame", "dcVurnCruisingGame",
                                        "dcMPRacerGame", "dcMPCaptureGame",   "dcMPDMGame"};
    return names[static_cast<int32_t>(kind)];
}

bool IsLevelType(int32_t code, const char* type)
{
    // Code 5, for example, reads key 9990000 + 500 + 1 = 9990501. A missing text matches no type,
    // so such a level becomes the cab game.
    const dcString* text = dcGetEngine()->GetText(9990000 + 100 * code + 1);
    return text && std::strcmp(text->c_str(), type) == 0;
}

} // namespace

bool dcChooseGame(int32_t code, bool host, dcGameOrder* order, int32_t* gameKind)
{
    // Only the upper end is tested here; it also keeps the index into the four-entry table below
    // within range.
    if (code > kLastCode)
        return false;
    dcGameOrder o;
    o.host = host;
    o.code = code;
    if (code >= kFirstMultiplayerCode) {
        // Code 31 gives kind 1, a race of variant 1; code 33 gives kind 3, the deathmatch.
        const int32_t kind = code - kFirstMultiplayerCode;
        static const dcGameClass classes[] = {dcGameClass::Race, dcGameClass::Race, dcGameClass::Capture,
                                              dcGameClass::Deathmatch};
        o.kind = classes[kind];
        o.raceVariant = kind == 1 ? 1 : 0;
        if (gameKind)
            *gameKind = kind;
    } else if (code == kCruisingCode) {
        o.kind = dcGameClass::Cruising;
    } else {
        // Any level type but these two plays the cab game.
        o.kind = IsLevelType(code, "SPECIALPED") ? dcGameClass::Special : dcGameClass::Cab;
    }
    // The order is filled in a local first because the caller may pass null for it.
    if (order)
        *order = o;
    return true;
}

dcGameMaker dcGetGameMaker(dcGameClass kind)
{
    const int32_t i = static_cast<int32_t>(kind);
    if (i < 0 || i >= static_cast<int32_t>(dcGameClass::Count))
        return nullptr;
    return g_set[i] ? g_set[i] : g_builtIn[i];
}

void dcSetGameMaker(dcGameClass kind, dcGameMaker maker)
{
    const int32_t i = static_cast<int32_t>(kind);
    if (i >= 0 && i < static_cast<int32_t>(dcGameClass::Count))
        g_set[i] = maker;
}

dcGame* dcMakeGame(int32_t code, bool host, int32_t* gameKind)
{
    dcGameOrder order;
    if (!dcChooseGame(code, host, &order, gameKind)) {
        dcLogger::Print(dcGetLogger(), "Game type %d: no game object", code);
        return nullptr;
    }
    dcGameMaker maker = dcGetGameMaker(order.kind);
    // A maker that returns null is treated like a missing one: a warning and no game object.
    dcGame* game = maker ? maker(order) : nullptr;
    if (!game)
        dcLogger::Warning(dcGetLogger(), "Game type %d: no %s yet; loading without a game object", code,
                          ClassName(order.kind));
    return game;
}

dcPopulationMakers& dcGetPopulationMakers()
{
    static dcPopulationMakers makers;
    return makers;
}

void dcInstallPopulationMakers()
{
    // This is a reference to the shared struct, so the assignments below take effect for everyone
    // who reads it; installing twice merely assigns the same functions again.
    dcPopulationMakers& makers = dcGetPopulationMakers();
    makers.makeTraffic = [](bool client) -> dcEntity* {
        if (client)
            return new dcTraffic_C;
        return new dcTraffic_S;
    };
    makers.makeTrams = [](bool client) -> dcEntity* {
        if (client)
            return new dcTrams_C;
        return new dcTrams_S;
    };
    makers.setDensity = [](dcEntity* manager, float density) {
        if (auto* fleet = dynamic_cast<dcFleetManager*>(manager))
            fleet->density = density;
    };
    makers.start = [](dcEntity* manager) {
        if (auto* fleet = dynamic_cast<dcFleetManager*>(manager))
            fleet->Populate();
    };
    // Only dcTraffic_S starts in slices, so it is tried first and its own answer is returned.
    // Every other manager is populated whole and reports true, as does null, so that the load step
    // is not repeated for it.
    makers.startFor = [](dcEntity* manager, float seconds) {
        if (auto* traffic = dynamic_cast<dcTraffic_S*>(manager))
            return traffic->PopulateFor(seconds);
        if (auto* traffic = dynamic_cast<dcTraffic*>(manager))
            traffic->Populate();
        if (auto* trams = dynamic_cast<dcTrams*>(manager))
            trams->Populate();
        return true;
    };
}
