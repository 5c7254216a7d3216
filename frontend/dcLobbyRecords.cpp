/*
 * Describes each lobby message as a shape of named fields at byte offsets and puts the shapes on
 * the lists of the scene that receives them. Records the host sends go on the client scene's list,
 * records a client sends go on the server scene's, and those sent both ways go on both. The text
 * helpers at the end copy names and chat in and out of fixed fields without relying on a
 * terminator being there.
 */
#include "frontend/dcLobbyRecords.h"

#include "engine/core/dcClassInfo.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcNetHeader.h"
#include "engine/net/dcNetRecordShape.h"
#include "engine/net/dcServerScene.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// The same spellings are passed to the shape functions below, so a message that is renamed has to
// change in both places.
const int32_t dcMsgLogin = dcHashName("dcLogin");
const int32_t dcMsgLobbyConnect = dcHashName("dcLobbyConnectMessage");
const int32_t dcMsgPlayerMessage = dcHashName("dcPlayerMessage");
const int32_t dcMsgGameTypeMessage = dcHashName("dcGameTypeMessage");
const int32_t dcMsgLeaveMessage = dcHashName("dcLeaveMessage");
const int32_t dcMsgStartLoadMessage = dcHashName("dcStartLoadMessage");
const int32_t dcMsgPingMessage = dcHashName("dcPingMessage");
const int32_t dcMsgChatMessage = dcHashName("dcChatMessage");

dcNetRecordShape dcLoginShape()
{
    return dcNetRecordShape("dcLogin", sizeof(dcLoginRecord)).InstanceId("client", 0, false);
}

dcNetRecordShape dcLobbyConnectShape()
{
    return dcNetRecordShape("dcLobbyConnectMessage", sizeof(dcLobbyConnectRecord)).InstanceId("client", 0, false);
}

// The fields cover the 92 bytes without a gap: id at 0, name at 4, four colour floats at 68, 72,
// 76 and 80, car type at 84, and the new-player byte at 88 with its three unused bytes. The car
// type is given no range here.
dcNetRecordShape dcLobbyPlayerShape()
{
    using R = dcLobbyPlayerRecord;
    // A client that has not heard its id yet sends 0.
    return dcNetRecordShape("dcPlayerMessage", sizeof(R))
        .InstanceId("client", offsetof(R, clientId), true)
        .Text("name", offsetof(R, name), dcLobbyNameField)
        .FloatClamp("red", offsetof(R, colour), 0.0f, 1.0f)
        .FloatClamp("green", offsetof(R, colour) + 4, 0.0f, 1.0f)
        .FloatClamp("blue", offsetof(R, colour) + 8, 0.0f, 1.0f)
        .FloatClamp("alpha", offsetof(R, colour) + 12, 0.0f, 1.0f)
        .Int("car type", offsetof(R, carType))
        .Bytes("new player", offsetof(R, newPlayer), 4);
}

dcNetRecordShape dcGameTypeShape()
{
    using R = dcGameTypeRecord;
    // The game type is shown as it came ("3Rr0R" outside 0..3); the indices
    // pick from tables and are held to them.
    return dcNetRecordShape("dcGameTypeMessage", sizeof(R))
        .Bytes("unused", 0, 4)
        .Text("server name", offsetof(R, serverName), dcLobbyNameField)
        .Int("game type", offsetof(R, gameType))
        .IntClamp("minutes", offsetof(R, minutesIndex), 0, 29)
        .IntClamp("pedestrians", offsetof(R, pedestriansIndex), 0, 10)
        .IntClamp("percent", offsetof(R, percentIndex), 0, 10)
        .IntClamp("sky", offsetof(R, sky), 0, 3);
}

dcNetRecordShape dcLeaveShape()
{
    using R = dcLeaveRecord;
    // The host byte is taken together with the 67 unused bytes after it, so 4 + 68 covers the
    // whole 72-byte record.
    return dcNetRecordShape("dcLeaveMessage", sizeof(R))
        .InstanceId("client", offsetof(R, clientId), true)
        .Bytes("host", offsetof(R, host), 68);
}

dcNetRecordShape dcStartLoadShape()
{
    return dcNetRecordShape("dcStartLoadMessage", sizeof(dcStartLoadRecord)).InstanceId("first id", 0, false);
}

dcNetRecordShape dcPingShape()
{
    // A ping has no struct of its own; its one byte is the whole record.
    return dcNetRecordShape("dcPingMessage", 1).Bytes("zero", 0, 1);
}

dcNetRecordShape dcChatToHostShape()
{
    return dcNetRecordShape::TextOf("dcChatMessage", dcNetHeader::kMaxPayload);
}

// Shares its message name with the shape above. The direction decides which limit applies, because
// each of the two goes on a different scene's list.
dcNetRecordShape dcChatToClientsShape()
{
    return dcNetRecordShape::TextOf("dcChatMessage", dcLobbyChatLineLimit);
}

void dcAcceptLobbyRecords()
{
    // The initialiser of a local static runs once, on the first call, so later calls add no shape
    // a second time.
    static const bool done = [] {
        dcClientScene::AcceptRecord(dcLoginShape());
        dcClientScene::AcceptRecord(dcLobbyConnectShape());
        dcClientScene::AcceptRecord(dcLobbyPlayerShape());
        dcClientScene::AcceptRecord(dcGameTypeShape());
        dcClientScene::AcceptRecord(dcLeaveShape());
        dcClientScene::AcceptRecord(dcStartLoadShape());
        dcClientScene::AcceptRecord(dcPingShape());
        dcClientScene::AcceptRecord(dcChatToClientsShape());
        // Here the player record, the leave record and the longer chat shape are what clients send
        // to the host.
        dcServerScene::AcceptRecord(dcLobbyPlayerShape());
        dcServerScene::AcceptRecord(dcLeaveShape());
        dcServerScene::AcceptRecord(dcChatToHostShape());
        return true;
    }();
    (void)done;
}

void dcLobbyWriteField(char* field, int32_t bytes, const dcString& text)
{
    if (bytes <= 0)
        return;
    // Clearing the whole field first supplies the terminator and keeps old memory out of the
    // record that is sent. A 70-character name in a 64-byte field keeps 63 characters, and byte 63
    // stays zero.
    std::memset(field, 0, static_cast<size_t>(bytes));
    const size_t n = std::min(static_cast<size_t>(text.Length()), static_cast<size_t>(bytes - 1));
    if (n > 0)
        std::memcpy(field, text.c_str(), n);
}

namespace {

// Up to the first zero of the bytes, at most count of them.
dcString TextUpTo(const char* bytes, int32_t count)
{
    // Also catches a field of size 0, which arrives here as -1 and would become a huge length once
    // cast to size_t.
    if (!bytes || count <= 0)
        return dcString::MakeEmpty();
    const auto* end = static_cast<const char*>(std::memchr(bytes, 0, static_cast<size_t>(count)));
    // Without a zero in range the full count is the text.
    const size_t n = end ? static_cast<size_t>(end - bytes) : static_cast<size_t>(count);
    return dcString::FromBytes(bytes, static_cast<int32_t>(n));
}

} // namespace

dcString dcLobbyReadField(const char* field, int32_t bytes)
{
    // The field's last byte is its terminator's place, whatever it holds.
    return TextUpTo(field, bytes - 1);
}

dcString dcLobbyChatText(const void* payload, int32_t size, int32_t limit)
{
    // The payload's size bounds the read and the limit bounds the result: 300 bytes with a limit
    // of 256 give at most 256. No byte is set aside for a terminator, unlike in a name field.
    return TextUpTo(static_cast<const char*>(payload), std::min(size, limit));
}
