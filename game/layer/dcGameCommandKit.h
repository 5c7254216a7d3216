// What the game commands share: the one command class (a name and the work
// it does) and the lookups of what a command acts on. Each lookup logs why a
// command is skipped ("SAVELIGHT: no sky") and answers null, since the
// commands may be typed before a game, its camera, its player or its sky
// exist.
#pragma once

#include "engine/core/dcConsoleCommand.h"
#include "engine/core/dcString.h"

#include <cstdint>

class dcEntityCamera;
class dcGameLayer;
class dcPlayer;
class dcSky;
class dcWorldCar;
struct dcCameraSlot;
struct dcSkyLight;

class dcGameCommand : public dcConsoleCommand {
public:
    using Work = void (*)(const char* name, const dcString& argument);

    dcGameCommand(const char* name, Work work) : dcConsoleCommand(name), m_work(work) {}

    void Execute(const dcString& argument) override { m_work(GetName().c_str(), argument); }

private:
    Work m_work;
};

namespace dcGameCommandKit {

dcGameLayer* Layer(const char* command);
dcEntityCamera* Camera(const char* command);
dcPlayer* LocalPlayer(const char* command);
// The local player's car.
dcWorldCar* LocalCar(const char* command);
dcSky* Sky(const char* command);
// The sky light the light commands change.
dcSkyLight* SelectedLight(const char* command);
// Slot [camera mode] of the local player's car type: only modes 0..9 have one.
dcCameraSlot* CarCameraSlot(const char* command);

// The argument as C's atoi and atof read it.
int32_t Int(const dcString& argument);
float Float(const dcString& argument);

// The work of the sky commands (dcSkyCommands.cpp). The colour commands
// take their colour and channel from the command's name (AMBIENTG: the
// ambient colour's green).
void FogRange(const char* name, const dcString& argument);
void FogColour(const char* name, const dcString& argument);
void FogIntensity(const char* name, const dcString& argument);
void LensFlare(const char* name, const dcString& argument);
void FlareSave(const char* name, const dcString& argument);
void LightEdit(const char* name, const dcString& argument);
void SetLight(const char* name, const dcString& argument);
void LightColour(const char* name, const dcString& argument);
void SetIntensity(const char* name, const dcString& argument);
void SaveLight(const char* name, const dcString& argument);

// The work of the car-camera commands (dcCarCameraCommands.cpp);
// CARCAMSETLERP, CARCAMSETVIEWCAR and CARCAMSETATTACHED share CarCamSet.
void CarCamEdit(const char* name, const dcString& argument);
void CarCamSet(const char* name, const dcString& argument);
void SaveCarCam(const char* name, const dcString& argument);

} // namespace dcGameCommandKit
