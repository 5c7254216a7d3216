/*
 * Carries out the game's console commands and finds the objects they act on. Registration hands a
 * layer pointers into one static table; a command that runs passes its own name and argument to
 * its work function. That function asks a lookup for its object, and the lookups build on each
 * other: the layer leads to the camera, the player or the sky, and the player to the car. A lookup
 * that fails logs the reason and gives null, so its callers just return. The edit state at the end
 * is shared by the commands that select something and those that change it.
 */
#include "game/layer/dcGameCommands.h"

#include "engine/core/MLP.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "game/layer/dcEntityCamera.h"
#include "game/world/dcFixedStep.h"
#include "game/layer/dcGameCommandKit.h"
#include "game/layer/dcGameLayer.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldCar.h"
#include "game/layer/dcWorldCharacter.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace dcGameCommandKit {

dcGameLayer* Layer(const char* command)
{
    dcGameLayer* layer = dcGameLayer::Get();
    if (!layer)
        dcLogger::Print(dcGetLogger(), "%s: no game layer", command);
    return layer;
}

dcEntityCamera* Camera(const char* command)
{
    dcGameLayer* layer = Layer(command);
    if (!layer)
        return nullptr;
    // Only this lookup's own failure is logged here; a missing layer was reported by Layer, so one
    // typed command gives one line.
    if (!layer->GetCamera())
        dcLogger::Print(dcGetLogger(), "%s: no game camera", command);
    return layer->GetCamera();
}

dcPlayer* LocalPlayer(const char* command)
{
    dcGameLayer* layer = Layer(command);
    if (!layer)
        return nullptr;
    // The game is checked before its localPlayer is read, as the layer can exist with no game
    // running.
    if (!layer->GetGame()) {
        dcLogger::Print(dcGetLogger(), "%s: no game", command);
        return nullptr;
    }
    if (!layer->GetGame()->localPlayer)
        dcLogger::Print(dcGetLogger(), "%s: no local player", command);
    return layer->GetGame()->localPlayer;
}

dcWorldCar* LocalCar(const char* command)
{
    dcPlayer* player = LocalPlayer(command);
    if (!player)
        return nullptr;
    dcWorldCar* car = player->GetCar();
    if (!car)
        dcLogger::Print(dcGetLogger(), "%s: the local player has no car", command);
    return car;
}

dcSky* Sky(const char* command)
{
    dcGameLayer* layer = Layer(command);
    if (!layer)
        return nullptr;
    dcSky* sky = layer->GetWorld().GetSky();
    if (!sky)
        dcLogger::Print(dcGetLogger(), "%s: no sky", command);
    return sky;
}

dcSkyLight* SelectedLight(const char* command)
{
    const int32_t selected = dcGetGameEdit().selectedLight;
    // The index runs from 0 to 2 but the message counts from 1: a selection of 3 is reported as
    // light 4. The check comes before the sky lookup because the index goes straight into the
    // lights array.
    if (selected < 0 || selected > 2) {
        dcLogger::Print(dcGetLogger(), "%s: there is no light %d", command, selected + 1);
        return nullptr;
    }
    dcSky* sky = Sky(command);
    return sky ? &sky->lighting.lights[selected] : nullptr;
}

dcCameraSlot* CarCameraSlot(const char* command)
{
    dcEntityCamera* camera = Camera(command);
    if (!camera)
        return nullptr;
    // The mode is the slot index, so it is checked before the car is asked: mode 9 passes, while
    // mode 10, the camera's own slot, is refused with a log line.
    if (camera->mode < 0 || camera->mode >= kCarCameraSlots) {
        dcLogger::Print(dcGetLogger(), "%s: camera mode %d has no car-camera slot", command, camera->mode);
        return nullptr;
    }
    dcWorldCar* car = LocalCar(command);
    if (!car)
        return nullptr;
    dcCameraSlot* slot = car->GetCameraSlot(camera->mode);
    if (!slot)
        dcLogger::Print(dcGetLogger(), "%s: the car has no slot %d", command, camera->mode);
    return slot;
}

int32_t Int(const dcString& argument)
{
    // Text that does not start with a number gives 0, and trailing text is ignored: "12abc" gives
    // 12. Callers that cannot use 0 must check for it.
    return std::atoi(argument.c_str());
}

float Float(const dcString& argument)
{
    return static_cast<float>(std::atof(argument.c_str()));
}

} // namespace dcGameCommandKit

namespace {

using namespace dcGameCommandKit;

// Steps per second beyond this would stall a frame in steps (a frame runs up
// to a second's worth).
constexpr int32_t kMostStepsPerSecond = 1000;

void Teleport(const char* name, const dcString&)
{
    dcEntityCamera* camera = Camera(name);
    // LocalPlayer is skipped when there is no camera, which keeps the log to one line; a player
    // found here therefore also means that camera is not null.
    dcPlayer* player = camera ? LocalPlayer(name) : nullptr;
    if (!player)
        return;
    // In a car the car is moved and the function ends there, even when LocalCar finds none; the
    // figure is moved only for a player on foot.
    if (player->inCar) {
        if (dcWorldCar* car = LocalCar(name))
            car->MoveTo(camera->GetPosition());
        return;
    }
    // The cast gives null both for a player with no character and for a character of another
    // class, so one check covers both.
    auto* figure = dynamic_cast<dcWorldCharacter*>(player->GetCharacter());
    if (!figure) {
        dcLogger::Print(dcGetLogger(), "%s: the local player has no figure on foot", name);
        return;
    }
    figure->SetPosition(camera->GetPosition());
}

void CamLoc(const char* name, const dcString&)
{
    dcEntityCamera* camera = Camera(name);
    if (!camera)
        return;
    const dcVector3& p = camera->GetPosition();
    // These are the four parts of a quaternion, not angles; a camera that is not turned logs 0.00,
    // 0.00, 0.00, 1.00.
    const dcQuaternion& q = camera->GetOrientation();
    dcLogger::Print(dcGetLogger(), "Pos = %.2f, %.2f, %.2f", p.x, p.y, p.z);
    dcLogger::Print(dcGetLogger(), "Rot = %.2f, %.2f, %.2f, %.2f", q.x, q.y, q.z, q.w);
}

void SetGravity(const char* name, const dcString& argument)
{
    // The argument is the downward pull, hence the minus sign: "9.8" sets y to -9.8, and a
    // negative argument pulls upward. Text that is not a number reads as 0 and turns gravity off.
    if (dcGameLayer* layer = Layer(name))
        layer->GetWorld().GetPhysicsWorld().SetGravity({0.0f, -Float(argument), 0.0f});
}

void SetFreeCam(const char* name, const dcString&)
{
    // Flips the switch and ignores the argument. The camera's ReadKeys looks at it when X is
    // pressed; a camera already in the free mode stays there until another mode is chosen.
    if (dcGameLayer* layer = Layer(name))
        layer->FreeCamera() = layer->FreeCamera() ? 0 : 1;
}

void Boost(const char* name, const dcString&)
{
    if (dcWorldCar* car = LocalCar(name))
        car->FillBoost();
}

void FindTexture(const char* name, const dcString& argument)
{
    dcGameLayer* layer = Layer(name);
    if (!layer)
        return;
    // The argument is const, so the upper-casing is done on a string of its own.
    dcString upper = dcString::FromBytes(argument.c_str(), argument.Length());
    upper.ToUpper();
    std::vector<dcString>& list = layer->GetWorld().GetRender().HighlightTextures();
    // The same name typed twice undoes itself, whatever its case: "road" adds ROAD and "Road" then
    // removes it. A name is thus in the list at most once through this command.
    auto it = std::find(list.begin(), list.end(), upper);
    if (it != list.end())
        list.erase(it);
    else
        list.push_back(upper);
}

void SetStepSize(const char* name, const dcString& argument)
{
    const int32_t steps = Int(argument);
    // The lower bound also catches text that is not a number, which Int reads as 0. A refused
    // value leaves the current rate as it was.
    if (steps < 1 || steps > kMostStepsPerSecond) {
        dcLogger::Print(dcGetLogger(), "%s: %d steps per second refused; 1 to %d are allowed", name, steps,
                        kMostStepsPerSecond);
        return;
    }
    dcStepsPerSecond() = static_cast<float>(steps);
}

void EntityDump(const char* name, const dcString&)
{
    dcGameLayer* layer = Layer(name);
    if (!layer)
        return;
    if (!layer->GetScene()) {
        dcLogger::Print(dcGetLogger(), "%s: no game scene", name);
        return;
    }
    layer->GetScene()->DumpEntities();
}

void ShowNodes(const char* name, const dcString& argument)
{
    // The present state goes in with the argument, and the answer is stored as 1 or 0.
    if (dcGameLayer* layer = Layer(name))
        layer->GetWorld().showNodes = dcParseSwitch(argument, layer->GetWorld().showNodes != 0) ? 1 : 0;
}

// The commands hold no state of their own, so one set serves every layer;
// the layer does not own its commands.
std::vector<dcGameCommand>& Commands()
{
    // Built at the first call and kept until the program ends. Layers are given the addresses of
    // these elements, so the vector must not grow or shrink after registration: a reallocation
    // would leave those pointers dangling. Where several names share a function, the function
    // tells them apart by the name, so the spelling here must match what it compares; CarCamSet
    // takes a name it does not know as the attached switch.
    static std::vector<dcGameCommand> commands = {
        // The seven that are program-wide objects of their own.
        {"FOGRANGE", FogRange},
        {"FOGR", FogColour},
        {"FOGG", FogColour},
        {"FOGB", FogColour},
        {"FOGINT", FogIntensity},
        {"BOOST", Boost},
        {"ENTITYDUMP", EntityDump},
        // Those the layer makes.
        {"FINDTEXTURE", FindTexture},
        {"SETSTEPSIZE", SetStepSize},
        {"LENSFLARE", LensFlare},
        {"FLARESAVE", FlareSave},
        {"SETGRAVITY", SetGravity},
        {"SETFREECAM", SetFreeCam},
        {"CARCAMEDIT", CarCamEdit},
        {"CARCAMSETLERP", CarCamSet},
        {"CARCAMSETVIEWCAR", CarCamSet},
        {"CARCAMSETATTACHED", CarCamSet},
        {"SAVECARCAM", SaveCarCam},
        {"LIGHTEDIT", LightEdit},
        {"SETLIGHT", SetLight},
        {"AMBIENTR", LightColour},
        {"AMBIENTG", LightColour},
        {"AMBIENTB", LightColour},
        {"DIFFUSER", LightColour},
        {"DIFFUSEG", LightColour},
        {"DIFFUSEB", LightColour},
        {"SPECULARR", LightColour},
        {"SPECULARG", LightColour},
        {"SPECULARB", LightColour},
        {"SETINT", SetIntensity},
        {"SAVELIGHT", SaveLight},
        {"TELEPORT", Teleport},
        {"CAMLOC", CamLoc},
        {"SHOWNODES", ShowNodes},
    };
    return commands;
}

} // namespace

dcGameEditState& dcGetGameEdit()
{
    // One state for the whole program, made at the first call; the reference lets callers change
    // it in place, as CarCamEdit does.
    static dcGameEditState state;
    return state;
}

void dcRegisterGameCommands(MLP& layer)
{
    // The loop variable must stay a reference: with a copy, the layer would be given the address
    // of an object that is gone after each pass.
    for (dcGameCommand& command : Commands())
        layer.AddCommand(&command);
}
