// The give functions: a special of one class from its free list, in the
// car's scene under the given instance id, installed on the car. The
// special commands, the pick-ups, the deathmatch and a client's car (from
// the host's "dcCarSetSpecial") all give specials this way.
#pragma once

#include <cstdint>

class dcCar;
class dcVurnBrake;
class dcVurnFat;
class dcVurnGravity;
class dcVurnJump;
class dcVurnRock;
class dcVurnRocket;
class dcVurnSpecial;

// Each returns the installed special, unlocked; null without a car or when
// the car refuses it (its special is locked): the refused one goes straight
// back to its free list and out of the scene.
dcVurnBrake* dcGiveSpecialBrake(dcCar* car, int32_t id);
dcVurnFat* dcGiveSpecialFat(dcCar* car, int32_t id);
dcVurnGravity* dcGiveSpecialGravity(dcCar* car, int32_t id);
dcVurnJump* dcGiveSpecialJump(dcCar* car, int32_t id);
dcVurnRock* dcGiveSpecialRock(dcCar* car, int32_t id);
dcVurnRocket* dcGiveSpecialRocket(dcCar* car, int32_t id);

// The special of a class id ("dcVurnBrake" ... "dcVurnRocket"); null for
// any other.
dcVurnSpecial* dcGiveSpecialOfClass(dcCar* car, int32_t classId, int32_t id);

// Points the car's hooks for specials here (attach, the client's maker,
// class id, receiver, lock). Also done when the program starts.
void dcInstallSpecials();
