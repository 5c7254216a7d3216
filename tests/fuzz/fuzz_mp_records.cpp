// The multiplayer games' network records: the first byte picks the record
// (bits 0-3, modulo the twelve: "dcCreatePlayerMessage",
// "dcPedKilledMessage", "dcCarKilledMessage", "dcPlayerKilledMessage",
// "dcClientPing", "dcServerPing", "dcPlayerDisconnected",
// "dcCarDrownedMessage", "dcCarDriedMessage", "dcEndGameMessage" and the
// race's "dcNewPointMessage" and "dcScoreMessage"), the side it reaches (bit
// 4: the host's game, else a client's), the way it comes (bit 5: through the
// network scene of that side, as a peer's record does, or straight to the
// game), on the host whether it comes from the client of the car it names
// (bit 6) and on the client whether the local car is in a canal first (bit
// 7); the rest is its payload with the size it arrived with. Each side plays
// a separate race over two drop points (MPFuzzKit.h); one step of each game
// follows. What comes through a scene leaves every game sound.
#include "game/modes/dcMPRacerGame.h"
#include "tests/fuzz/MPFuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    mpfuzz::Match<dcMPRacerGame_S, dcMPRacerGame_C> match([] { return new dcMPRacerGame_S(0); });
    const int32_t ids[] = {dcMsgCreatePlayerMessage, dcMsgPedKilledMessage,   dcMsgCarKilledMessage,
                           dcMsgPlayerKilledMessage, dcMsgClientPing,         dcMsgServerPing,
                           dcMsgPlayerDisconnected,  dcMsgCarDrownedMessage,  dcMsgCarDriedMessage,
                           dcMsgEndGameMessage,      dcMsgNewPointMessage,    dcMsgScoreMessage};
    fuzzkit::Payload payload(data, size);
    void* bytes = payload.Bytes();
    const int32_t count = payload.Count();
    const bool toHost = (data[0] & 16) != 0;
    const bool throughScene = (data[0] & 32) != 0;
    if (!toHost && (data[0] & 128)) {
        dcMPCarRecord drowned{mpfuzz::kCars[0]};
        match.Deliver(false, false, dcMsgCarDrownedMessage, &drowned, sizeof(drowned), 0);
    }
    match.Deliver(toHost, throughScene, ids[(data[0] & 15) % 12], bytes, count,
                  (data[0] & 64) ? mpfuzz::kDriver : mpfuzz::kOther);
    if (!match.Step() && throughScene)
        std::abort();
    return 0;
}
