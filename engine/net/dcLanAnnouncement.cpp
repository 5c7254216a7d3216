/*
 * Carries a host's server description across the local network as one flat datagram. The sending
 * side calls Fill to copy a dcServerInfo into the record, then Write to lay it out as bytes; the
 * receiving side calls Read to take the bytes apart, then ToInfo to rebuild a dcServerInfo. Write
 * and Read must keep the same offsets: 16 bytes of integers, 64 of name from 16, 64 of block from
 * 80, which makes 144.
 */
#include "engine/net/dcLanAnnouncement.h"

#include "engine/net/dcNetHeader.h"

#include <cstring>

void dcServerAnnouncement::Fill(const dcServerInfo& info, int32_t id, int32_t serverPort)
{
    magic = info.magic;
    version = info.version;
    serverId = id;
    port = serverPort;
    // Cleared before the copy, so that whatever follows the name is zero even when the record is
    // filled a second time with a shorter one.
    std::memset(serverName, 0, sizeof(serverName));
    int32_t n = info.serverName.Length();
    if (n > kMaxNameLength)
        n = kMaxNameLength;
    std::memcpy(serverName, info.serverName.c_str(), static_cast<size_t>(n));
    std::memcpy(block, info.block, sizeof(block));
}

void dcServerAnnouncement::Write(uint8_t* out) const
{
    dcNetWriteInt(out, magic);
    dcNetWriteInt(out + 4, version);
    dcNetWriteInt(out + 8, serverId);
    dcNetWriteInt(out + 12, port);
    std::memcpy(out + 16, serverName, kNameField);
    std::memcpy(out + 80, block, dcServerInfo::kBlockSize);
}

bool dcServerAnnouncement::Read(const uint8_t* in, int32_t length, dcServerAnnouncement* out)
{
    if (!in || !out || length < kSize)
        return false;
    out->magic = dcNetReadInt(in);
    out->version = dcNetReadInt(in + 4);
    out->serverId = dcNetReadInt(in + 8);
    out->port = dcNetReadInt(in + 12);
    std::memcpy(out->serverName, in + 16, kNameField);
    std::memcpy(out->block, in + 80, dcServerInfo::kBlockSize);
    return true;
}

void dcServerAnnouncement::ToInfo(const dcString& senderAddress, dcServerInfo* out) const
{
    out->magic = magic;
    out->version = version;
    out->serverId = serverId;
    // The datagram has no address field, so the caller supplies the one it received from.
    out->address = senderAddress;
    out->port = port;
    // A sender that fills the whole field without a zero still ends here.
    out->serverName = dcString::FromBytes(serverName, static_cast<int32_t>(strnlen(serverName, kNameField)));
    std::memcpy(out->block, block, sizeof(block));
}

dcString dcFormatAddress(const uint8_t ip[4])
{
    return dcFormat("%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
}
