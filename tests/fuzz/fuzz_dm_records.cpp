// The deathmatch's network records: the first byte picks the record (bit 0:
// "dcDMInitMessage" or "dcEntityKilled"), the side it reaches (bit 4: the
// host's game, else a client's) and the way it comes (bit 5: through the
// network scene of that side, as a peer's record does, or straight to the
// game), on the host whether it comes from the client of a player's car
// (bit 6); the rest is its payload with the size it arrived with. Each side
// plays the deathmatch with two players (MPFuzzKit.h); one step of each
// game follows. What comes through a scene leaves every game sound.
#include "game/modes/dcMPDMGame.h"
#include "game/script/dcScriptMessages.h"
#include "tests/fuzz/MPFuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    mpfuzz::Match<dcMPDMGame_S, dcMPDMGame_C> match([] { return new dcMPDMGame_S; });
    const int32_t ids[] = {dcMsgDMInit, dcMsgEntityKilled};
    fuzzkit::Payload payload(data, size);
    void* bytes = payload.Bytes();
    const int32_t count = payload.Count();
    const bool toHost = (data[0] & 16) != 0;
    const bool throughScene = (data[0] & 32) != 0;
    match.Deliver(toHost, throughScene, ids[data[0] & 1], bytes, count,
                  (data[0] & 64) ? mpfuzz::kDriver : mpfuzz::kOther);
    if (!match.Step() && throughScene)
        std::abort();
    return 0;
}
