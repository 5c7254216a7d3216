/*
 * Describes the multiplayer messages field by field, so that a received record can be held to its
 * shape, and derives their ids from their names. Shapes of more than one field take their offsets
 * from the record structs, so a field moved there moves in the shape too. dcAcceptMPRecords then
 * hands the shapes to the client or the server scene, according to who receives them.
 */
#include "game/modes/dcMPRecords.h"

#include "engine/core/dcClassInfo.h"
#include "engine/net/dcClientScene.h"
#include "engine/net/dcServerScene.h"

#include <cstddef>
#include <cstring>

// An id follows from its name's spelling, so sender and receiver must hash the same text.
const int32_t dcMsgCreatePlayerMessage = dcHashName("dcCreatePlayerMessage");
const int32_t dcMsgPedKilledMessage = dcHashName("dcPedKilledMessage");
const int32_t dcMsgCarKilledMessage = dcHashName("dcCarKilledMessage");
const int32_t dcMsgPlayerKilledMessage = dcHashName("dcPlayerKilledMessage");
const int32_t dcMsgClientPing = dcHashName("dcClientPing");
const int32_t dcMsgServerPing = dcHashName("dcServerPing");
const int32_t dcMsgPlayerDisconnected = dcHashName("dcPlayerDisconnected");
const int32_t dcMsgCarDrownedMessage = dcHashName("dcCarDrownedMessage");
const int32_t dcMsgCarDriedMessage = dcHashName("dcCarDriedMessage");
const int32_t dcMsgEndGameMessage = dcHashName("dcEndGameMessage");

void dcCreatePlayerRecord::SetName(const char* text)
{
    // Clearing the whole field first supplies the terminator and wipes the tail of a longer
    // earlier name. A null text therefore leaves an empty name.
    std::memset(name, 0, sizeof(name));
    if (!text)
        return;
    // A longer name is cut; its last byte stays the terminator.
    const size_t length = strnlen(text, sizeof(name) - 1);
    std::memcpy(name, text, length);
}

dcString dcCreatePlayerRecord::GetName() const
{
    // The search stops after 63 bytes, so a field filled without a terminator still gives a
    // bounded name.
    return dcString::FromBytes(name, static_cast<int32_t>(strnlen(name, sizeof(name) - 1)));
}

dcNetRecordShape dcCreatePlayerShape()
{
    using R = dcCreatePlayerRecord;
    // The fields add up to the 132 bytes: 12 up to the client id, 64 of name, 16 of colour, 12 of
    // type and ids, 12 of position, 16 of rotation. The colour is a single float[4], hence the
    // steps of 4 bytes.
    return dcNetRecordShape("dcCreatePlayerMessage", sizeof(R))
        .IntRange("player count", offsetof(R, playerCount), 1, dcMPMaxPlayers)
        .Bytes("unread", offsetof(R, unread), 4)
        .InstanceId("client", offsetof(R, clientId), false)
        .Bytes("name", offsetof(R, name), R::kNameBytes)
        .FloatClamp("red", offsetof(R, colour), 0.0f, 1.0f)
        .FloatClamp("green", offsetof(R, colour) + 4, 0.0f, 1.0f)
        .FloatClamp("blue", offsetof(R, colour) + 8, 0.0f, 1.0f)
        .FloatClamp("alpha", offsetof(R, colour) + 12, 0.0f, 1.0f)
        // Type ids are name hashes: any value names a type or none (a
        // random type then).
        .Int("car type", offsetof(R, carType))
        .InstanceId("player", offsetof(R, playerId), false)
        .InstanceId("car", offsetof(R, carId), false)
        .Position("position", offsetof(R, position))
        .Rotation("rotation", offsetof(R, rotation));
}

dcNetRecordShape dcPlayerKilledShape()
{
    using R = dcPlayerKilledRecord;
    return dcNetRecordShape("dcPlayerKilledMessage", sizeof(R))
        .InstanceId("killed", offsetof(R, killed), false)
        .InstanceId("killer", offsetof(R, killer), true);
}

dcNetRecordShape dcClientPingShape()
{
    // Offset 0 is carId, the only field of dcMPCarRecord; the other car shapes rely on this too.
    return dcNetRecordShape("dcClientPing", sizeof(dcMPCarRecord)).InstanceId("car", 0, false);
}

dcNetRecordShape dcServerPingShape()
{
    return dcNetRecordShape("dcServerPing", sizeof(dcMPCarRecord)).Bytes("unread", 0, 4);
}

dcNetRecordShape dcPlayerDisconnectedShape()
{
    return dcNetRecordShape("dcPlayerDisconnected", sizeof(dcMPCarRecord)).InstanceId("car", 0, false);
}

dcNetRecordShape dcCarDrownedShape()
{
    return dcNetRecordShape("dcCarDrownedMessage", sizeof(dcMPCarRecord)).InstanceId("car", 0, false);
}

dcNetRecordShape dcCarDriedShape()
{
    return dcNetRecordShape("dcCarDriedMessage", sizeof(dcMPCarRecord)).InstanceId("car", 0, false);
}

dcNetRecordShape dcEndGameShape()
{
    return dcNetRecordShape("dcEndGameMessage", 1).Bytes("unread", 0, 1);
}

void dcAcceptMPRecords()
{
    static const bool done = [] {
        // A new message from the host needs its shape in this list, one from the clients a call on
        // the server scene below.
        for (const dcNetRecordShape& shape :
             {dcCreatePlayerShape(), dcPlayerKilledShape(), dcServerPingShape(), dcPlayerDisconnectedShape(),
              dcCarDrownedShape(), dcEndGameShape()})
            dcClientScene::AcceptRecord(shape);
        dcServerScene::AcceptRecord(dcClientPingShape());
        dcServerScene::AcceptRecord(dcCarDriedShape());
        return true;
    }();
    (void)done;
}
