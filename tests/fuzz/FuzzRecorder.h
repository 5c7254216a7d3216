// An entity for the network fuzz targets: it takes every message and copies
// what it is handed, as a real handler copies a record it keeps, so a
// payload that reaches past its frame is caught by the sanitizers.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/net/dcLanAnnouncement.h"
#include "engine/net/dcNetHeader.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzzkit {

class Recorder : public dcEntity {
public:
    dcString GetClassName() const override { return dcString::FromChars("FuzzRecorder"); }
    int32_t GetClassId() const override { return 0x46555a5a; }
    bool HandlesMessage(int32_t) const override { return true; }
    bool HandleMessage(int32_t id, void* payload, int32_t size, int32_t extra) override
    {
        ++messages;
        lastExtra = extra;
        if (id == dcMsgServerMessage && size == static_cast<int32_t>(sizeof(dcServerInfo))) {
            const auto* info = static_cast<const dcServerInfo*>(payload);
            name = info->serverName;
            address = info->address;
        } else if (size > 0) {
            bytes.resize(static_cast<size_t>(size));
            std::memcpy(bytes.data(), payload, bytes.size());
        }
        return true;
    }

    int32_t messages = 0;
    int32_t lastExtra = 0;
    std::vector<uint8_t> bytes;
    dcString name;
    dcString address;
};

} // namespace fuzzkit
