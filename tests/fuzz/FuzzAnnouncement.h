// The fuzz input as a received LAN announcement: cut to what the client's
// receive buffer holds and read the way the discovery step reads it.
#pragma once

#include "engine/net/dcLanAnnouncement.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzkit {

struct Datagram {
    uint8_t bytes[dcServerAnnouncement::kSize] = {};
    int32_t length = 0;
};

// False when the datagram is too short to be an announcement.
inline bool ReadAnnouncement(const uint8_t* data, size_t size, Datagram* datagram, dcServerAnnouncement* out)
{
    datagram->length = size < sizeof(datagram->bytes) ? static_cast<int32_t>(size) : dcServerAnnouncement::kSize;
    if (datagram->length > 0)
        std::memcpy(datagram->bytes, data, static_cast<size_t>(datagram->length));
    return dcServerAnnouncement::Read(datagram->bytes, datagram->length, out);
}

} // namespace fuzzkit
