// The frame of every record that crosses the network: a 12-byte header that
// addresses one entity by instance id, then the record itself. Written and
// read by the socket transports; little-endian on the wire, no padding.
#pragma once

#include <cstdint>

struct dcNetHeader {
    // Instance id of the receiving entity, or a reserved id: 0 the host's
    // default receiver, 1 a client's, 2 never handed out.
    int32_t target = 0;
    // dcHashName of the message name.
    int32_t messageId = 0;
    // Bytes of the whole frame, header included (payload size + 12).
    int32_t length = 0;

    static constexpr int32_t kSize = 12;
    // The receive buffers hold one whole frame at most.
    static constexpr int32_t kMaxFrame = 65536;
    static constexpr int32_t kMaxPayload = kMaxFrame - kSize;

    void Write(uint8_t* out) const;
    static dcNetHeader Read(const uint8_t* in);
    // A length a receiver can hold: 12 to 65,536.
    static bool IsValidLength(int32_t length) { return length >= kSize && length <= kMaxFrame; }
};

// Reserved targets.
constexpr int32_t dcNetHostReceiver = 0;
constexpr int32_t dcNetClientReceiver = 1;
// The first id the network scenes hand out.
constexpr int32_t dcNetFirstId = 3;

// Little-endian integers at any alignment.
void dcNetWriteInt(uint8_t* out, int32_t value);
int32_t dcNetReadInt(const uint8_t* in);

// The transport's own events, delivered through the scenes, never sent:
// "dcServerMessage" (payload dcServerInfo), "dcConnectMessage" and
// "dcDisconnectMessage" (payload int32 client id).
extern const int32_t dcMsgServerMessage;
extern const int32_t dcMsgConnectMessage;
extern const int32_t dcMsgDisconnectMessage;
