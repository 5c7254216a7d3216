/*
 * Puts 32-bit integers into bytes, lowest byte first, and builds the 12-byte frame header from
 * three of them at offsets 0, 4 and 8. Shifting instead of copying memory gives the same bytes on
 * any machine, at any alignment.
 */
#include "engine/net/dcNetHeader.h"

#include "engine/core/dcClassInfo.h"

const int32_t dcMsgServerMessage = dcHashName("dcServerMessage");
const int32_t dcMsgConnectMessage = dcHashName("dcConnectMessage");
const int32_t dcMsgDisconnectMessage = dcHashName("dcDisconnectMessage");

void dcNetWriteInt(uint8_t* out, int32_t value)
{
    // Unsigned, so that a negative value splits into plain bits: -2 goes out as FE FF FF FF.
    const auto v = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

int32_t dcNetReadInt(const uint8_t* in)
{
    const uint32_t v = static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8)
        | (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
    return static_cast<int32_t>(v);
}

void dcNetHeader::Write(uint8_t* out) const
{
    dcNetWriteInt(out, target);
    dcNetWriteInt(out + 4, messageId);
    dcNetWriteInt(out + 8, length);
}

dcNetHeader dcNetHeader::Read(const uint8_t* in)
{
    dcNetHeader h;
    h.target = dcNetReadInt(in);
    h.messageId = dcNetReadInt(in + 4);
    // Taken as it came; testing it with IsValidLength is left to the caller.
    h.length = dcNetReadInt(in + 8);
    return h;
}
