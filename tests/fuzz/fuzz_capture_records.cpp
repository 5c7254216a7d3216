// The capture game's network records: the first byte picks the record (bits
// 0-3, modulo the eleven: "dcCaptureCreate", "dcCaptureEnterCar",
// "dcCaptureLeaveCar", "dcCapturePlace", "dcCaptureRespawn",
// "dcCaptureUpdate", "dcCaptureDriveCar", "dcCaptureScore",
// "dcCaptureSwitch", "dcCaptureState", "dcCaptureSet"), the side it reaches
// (bit 4: the host's game, else a client's), the way it comes (bit 5:
// through the network scene of that side, as a peer's record does, or
// straight to the game), on the host whether it comes from the client of
// the holder's car (bit 6) and on the client whether its passenger was made
// first (bit 7); the rest is its payload with the size it arrived with.
// Each side plays the capture game with two players (MPFuzzKit.h), the host
// with its passenger; one step of each game follows. What comes through a
// scene leaves every game sound and every distance finite.
#include "game/modes/dcMPCaptureGame.h"
#include "tests/fuzz/MPFuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    mpfuzz::Match<dcMPCaptureGame_S, dcMPCaptureGame_C> match([] { return new dcMPCaptureGame_S; });
    const int32_t ids[] = {dcMsgCaptureCreate,  dcMsgCaptureEnterCar, dcMsgCaptureLeaveCar, dcMsgCapturePlace,
                           dcMsgCaptureRespawn, dcMsgCaptureUpdate,   dcMsgCaptureDriveCar, dcMsgCaptureScore,
                           dcMsgCaptureSwitch,  dcMsgCaptureState,    dcMsgCaptureSet};
    fuzzkit::Payload payload(data, size);
    void* bytes = payload.Bytes();
    const int32_t count = payload.Count();
    const bool toHost = (data[0] & 16) != 0;
    const bool throughScene = (data[0] & 32) != 0;
    if (!toHost && (data[0] & 128)) {
        dcCaptureCreateRecord create{mpfuzz::kCars[0], 0};
        match.Deliver(false, false, dcMsgCaptureCreate, &create, sizeof(create), 0);
    }
    match.Deliver(toHost, throughScene, ids[(data[0] & 15) % 11], bytes, count,
                  (data[0] & 64) ? mpfuzz::kDriver : mpfuzz::kOther);
    if (!match.Step() && throughScene)
        std::abort();
    return 0;
}
