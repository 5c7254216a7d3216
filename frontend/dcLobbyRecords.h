// The records the lobbies of a multiplayer game exchange before it starts:
// their layouts, message ids and shapes (which the network scenes hold every
// received one to), and the bounded copies of their text fields. Used by the
// lobby screen (dcVurnMPLobby), its tests and its fuzz target.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>

class dcNetRecordShape;

extern const int32_t dcMsgLogin;              // "dcLogin"
extern const int32_t dcMsgLobbyConnect;       // "dcLobbyConnectMessage"
extern const int32_t dcMsgPlayerMessage;      // "dcPlayerMessage"
extern const int32_t dcMsgGameTypeMessage;    // "dcGameTypeMessage"
extern const int32_t dcMsgLeaveMessage;       // "dcLeaveMessage"
extern const int32_t dcMsgStartLoadMessage;   // "dcStartLoadMessage"
extern const int32_t dcMsgPingMessage;        // "dcPingMessage"
extern const int32_t dcMsgChatMessage;        // "dcChatMessage"

// A name field: 63 characters and the terminating zero.
constexpr int32_t dcLobbyNameField = 64;
// The players a host announces and takes.
constexpr int32_t dcLobbyMaxPlayers = 8;
// The typed chat text a host relays, before it puts the sender's name in
// front; a client's longer line is cut to it.
constexpr int32_t dcLobbyChatLimit = 128;
// The longest chat line a host sends (name, ": ", text, or a notice).
constexpr int32_t dcLobbyChatLineLimit = 256;
// The status text of the announcement's lobby block, terminator included.
constexpr int32_t dcLobbyStatusField = 16;

// "dcLogin", host to one client: the id the host gave it.
struct dcLoginRecord {
    int32_t clientId;
};
static_assert(sizeof(dcLoginRecord) == 4, "dcLogin is 4 bytes");

// "dcLobbyConnectMessage", host to clients: a player is in the lobby.
struct dcLobbyConnectRecord {
    int32_t clientId;
};
static_assert(sizeof(dcLobbyConnectRecord) == 4, "dcLobbyConnectMessage is 4 bytes");

// "dcPlayerMessage", both ways.
struct dcLobbyPlayerRecord {
    int32_t clientId;
    char name[dcLobbyNameField];
    float colour[4];
    int32_t carType;
    uint8_t newPlayer;
    uint8_t unused[3];
};
static_assert(sizeof(dcLobbyPlayerRecord) == 92, "dcPlayerMessage is 92 bytes");

// "dcGameTypeMessage", host to clients: the settings.
struct dcGameTypeRecord {
    int32_t unused;
    char serverName[dcLobbyNameField];
    int32_t gameType;
    int32_t minutesIndex;
    int32_t pedestriansIndex;
    int32_t percentIndex;
    int32_t sky;
};
static_assert(sizeof(dcGameTypeRecord) == 88, "dcGameTypeMessage is 88 bytes");

// "dcLeaveMessage", both ways.
struct dcLeaveRecord {
    int32_t clientId;
    uint8_t host;
    uint8_t unused[67];
};
static_assert(sizeof(dcLeaveRecord) == 72, "dcLeaveMessage is 72 bytes");

// "dcStartLoadMessage", host to clients: the id every load screen takes.
struct dcStartLoadRecord {
    int32_t firstId;
};
static_assert(sizeof(dcStartLoadRecord) == 4, "dcStartLoadMessage is 4 bytes");

// The shapes; dcAcceptLobbyRecords puts them on the scenes' lists once.
dcNetRecordShape dcLoginShape();
dcNetRecordShape dcLobbyConnectShape();
dcNetRecordShape dcLobbyPlayerShape();
dcNetRecordShape dcGameTypeShape();
dcNetRecordShape dcLeaveShape();
dcNetRecordShape dcStartLoadShape();
dcNetRecordShape dcPingShape();
// A client's chat may be of any length (the host cuts it); the host's lines
// are at most dcLobbyChatLineLimit bytes.
dcNetRecordShape dcChatToHostShape();
dcNetRecordShape dcChatToClientsShape();
void dcAcceptLobbyRecords();

// The text into a field of `bytes`: at most bytes - 1 characters, the rest
// zero, so it is always terminated.
void dcLobbyWriteField(char* field, int32_t bytes, const dcString& text);
// The text of a field, up to its first zero and at most bytes - 1
// characters: never past its end, even when the zero is missing.
dcString dcLobbyReadField(const char* field, int32_t bytes);
// A chat payload as text: up to its first zero, at most limit bytes.
dcString dcLobbyChatText(const void* payload, int32_t size, int32_t limit);
