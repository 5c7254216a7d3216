// LAN announcements: the input as a received datagram, cut to what the
// client's receive buffer holds, read the way the discovery step reads it
// and dispatched to a client scene's default receiver. What was read must
// write back to the same 144 bytes.
#include "engine/net/dcClientScene.h"
#include "engine/net/dcLanAnnouncement.h"
#include "engine/net/dcNetHeader.h"
#include "tests/fuzz/FuzzAnnouncement.h"
#include "tests/fuzz/FuzzKit.h"
#include "tests/fuzz/FuzzRecorder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::Init();
    fuzzkit::Datagram datagram;
    dcServerAnnouncement announcement;
    if (!fuzzkit::ReadAnnouncement(data, size, &datagram, &announcement))
        return 0;
    uint8_t written[dcServerAnnouncement::kSize];
    announcement.Write(written);
    if (std::memcmp(written, datagram.bytes, sizeof(written)) != 0)
        std::abort();

    const uint8_t sender[4] = {127, data[0], data[1], data[2]};
    dcServerInfo info;
    announcement.ToInfo(dcFormatAddress(sender), &info);
    if (info.serverName.Length() > dcServerAnnouncement::kMaxNameLength + 1)
        std::abort();
    dcClientScene scene;
    fuzzkit::Recorder receiver;
    scene.SetDefaultReceiver(&receiver);
    scene.Dispatch(dcNetClientReceiver, dcMsgServerMessage, &info, sizeof(info));
    if (receiver.messages != 1 || !(receiver.name == info.serverName))
        std::abort();

    // The lobby's fill of its own record goes out as a datagram again.
    dcServerAnnouncement again;
    again.Fill(info, info.serverId, info.port);
    again.Write(written);
    return 0;
}
