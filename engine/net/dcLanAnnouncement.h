// How hosts on the local network find each other: the server description the
// lobby fills (dcServerInfo) and the UDP datagram that carries it
// (dcServerAnnouncement). Built by dcSocketServer, read by dcSocketClient.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>

// The payload of "dcServerMessage", passed in memory only, with its own size
// as the payload size. The strings are released with the record.
struct dcServerInfo {
    static constexpr int32_t kBlockSize = 64;

    int32_t magic = 0;
    int32_t version = 0;
    // The announcing server's random number, drawn at each start.
    int32_t serverId = 0;
    // Dotted IPv4 text of the sender; filled by the receiving side.
    dcString address;
    int32_t port = 0;
    dcString serverName;
    // The lobby's own bytes, carried unchanged.
    uint8_t block[kBlockSize] = {};
};

// The 144-byte datagram; integers little-endian.
struct dcServerAnnouncement {
    static constexpr int32_t kSize = 144;
    static constexpr int32_t kNameField = 64;
    // The name field keeps its terminating zero.
    static constexpr int32_t kMaxNameLength = kNameField - 1;

    int32_t magic = 0;
    int32_t version = 0;
    int32_t serverId = 0;
    int32_t port = 0;
    // Always zero-terminated; the rest of the field is zero.
    char serverName[kNameField] = {};
    uint8_t block[dcServerInfo::kBlockSize] = {};

    // Takes magic, version, name and block from the filled record, id and
    // port from the server. A name longer than 63 characters is cut.
    void Fill(const dcServerInfo& info, int32_t id, int32_t serverPort);
    void Write(uint8_t* out) const;
    // False for a datagram shorter than 144 bytes, whose fields would not
    // all be there; bytes past 144 are not looked at. The name is read up to
    // its zero, at most the whole field.
    static bool Read(const uint8_t* in, int32_t length, dcServerAnnouncement* out);
    // The record the client's default receiver is handed.
    void ToInfo(const dcString& senderAddress, dcServerInfo* out) const;
};

// "%d.%d.%d.%d" of four address bytes in network order.
dcString dcFormatAddress(const uint8_t ip[4]);
