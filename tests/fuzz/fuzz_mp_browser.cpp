// The join/host screen's list: the input as a received datagram, read as
// the discovery step reads it and delivered through a client scene to the
// screen, whose row texts are then made from the lobby's block as the list
// draws them. An announcement is one entry, however its fields are filled.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcLanAnnouncement.h"
#include "engine/net/dcNetHeader.h"
#include "frontend/dcVurnMPScreen.h"
#include "tests/fuzz/FuzzAnnouncement.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::Init();
    fuzzkit::Datagram datagram;
    dcServerAnnouncement announcement;
    if (!fuzzkit::ReadAnnouncement(data, size, &datagram, &announcement))
        return 0;
    const uint8_t sender[4] = {127, 0, 0, 1};
    dcServerInfo info;
    announcement.ToInfo(dcFormatAddress(sender), &info);

    dcVurnMPScreen screen;
    dcClientScene scene;
    scene.SetDefaultReceiver(&screen);
    // Twice: the second refreshes the first entry.
    for (int i = 0; i < 2; ++i)
        scene.Dispatch(dcNetClientReceiver, dcMsgServerMessage, &info, sizeof(info));
    if (screen.Entries().size() != 1)
        std::abort();
    const std::vector<dcString> texts = dcVurnMPScreen::RowTexts(screen.Entries()[0].info);
    // The status column never holds more than its field.
    if (texts.size() != 5 || texts[1].Length() > 16)
        std::abort();
    return 0;
}
