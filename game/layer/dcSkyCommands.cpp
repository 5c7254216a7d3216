// The commands that tune the current sky: its three lights, the fog and the
// lens flare, and that save them into the sky's folder.
#include "engine/core/dcLogger.h"
#include "game/layer/dcGameCommandKit.h"
#include "game/layer/dcGameCommands.h"
#include "game/world/dcSky.h"

#include <cstring>

namespace {

// The channel a colour command's last letter names: R, G or B.
float* Channel(dcColor& colour, const char* name)
{
    // The pointer leads into the caller's colour, so writing through it changes the sky directly.
    // An empty name or another last letter, lower case included, gives null.
    const size_t n = std::strlen(name);
    switch (n ? name[n - 1] : 0) {
    case 'R': return &colour.r;
    case 'G': return &colour.g;
    case 'B': return &colour.b;
    default: return nullptr;
    }
}

} // namespace

namespace dcGameCommandKit {

void FogRange(const char* name, const dcString& argument)
{
    if (dcSky* sky = Sky(name))
        sky->lighting.fogRange = Float(argument);
}

void FogColour(const char* name, const dcString& argument)
{
    dcSky* sky = Sky(name);
    // Null covers both a missing sky and a name without a channel letter. The argument runs from 0
    // to 255 and is stored from 0 to 1, so 51 becomes 0.2.
    if (float* channel = sky ? Channel(sky->lighting.fogColour, name) : nullptr)
        *channel = Float(argument) / 255.0f;
}

void FogIntensity(const char* name, const dcString& argument)
{
    if (dcSky* sky = Sky(name))
        sky->lighting.fogIntensity = Float(argument);
}

// Turning the flare on lets dcGamePasses pass the sky's flareDirection to the effects, unless
// light editing supplies a selected light's direction.
void LensFlare(const char* name, const dcString&)
{
    if (dcSky* sky = Sky(name)) {
        sky->flareOn = 1;
        dcGetGameEdit().flareEdit = 1;
    }
}

void FlareSave(const char* name, const dcString&)
{
    if (dcSky* sky = Sky(name))
        sky->SaveFlare();
}

// Needs no sky: it only sets the flag that dcGamePasses reads after the last pass, where the flare
// then follows the selected light.
void LightEdit(const char*, const dcString&)
{
    dcGetGameEdit().lightEdit = 1;
}

void SetLight(const char* name, const dcString& argument)
{
    const int32_t n = Int(argument);
    // Refused before anything is stored, so the earlier selection stands.
    if (n > 3) {
        dcLogger::Print(dcGetLogger(), "%s: there are 3 lights; %d refused", name, n);
        return;
    }
    // Commands count lights from 1, the array from 0: 3 selects index 2, while 1, 0 and negative
    // numbers all select index 0.
    const int32_t selected = n - 1 > 0 ? n - 1 : 0;
    dcGetGameEdit().selectedLight = selected;
    // Asked after the selection is stored, so the new choice remains even when no light comes back
    // and nothing is printed.
    const dcSkyLight* light = SelectedLight(name);
    if (!light)
        return;
    const int32_t number = selected + 1;
    const dcColor& a = light->ambient;
    const dcColor& d = light->diffuse;
    const dcColor& s = light->specular;
    // Stored values are scaled back to the 0 to 255 the commands take: a light set to 128 holds
    // about 0.502 and prints 128.
    dcLogger::Print(dcGetLogger(), "Light %d Intensity: %.0f", number, light->intensity * 255.0f);
    dcLogger::Print(dcGetLogger(), "Light %d Ambient: %.0f, %.0f, %.0f", number, a.r * 255.0f, a.g * 255.0f,
                    a.b * 255.0f);
    dcLogger::Print(dcGetLogger(), "Light %d Diffuse: %.0f, %.0f, %.0f", number, d.r * 255.0f, d.g * 255.0f,
                    d.b * 255.0f);
    dcLogger::Print(dcGetLogger(), "Light %d Specular: %.0f, %.0f, %.0f", number, s.r * 255.0f, s.g * 255.0f,
                    s.b * 255.0f);
}

void LightColour(const char* name, const dcString& argument)
{
    dcSkyLight* light = SelectedLight(name);
    if (!light)
        return;
    // The start of the command's name picks the colour and its last letter the channel. Any name
    // that starts with neither AMBIENT nor DIFFUSE means specular, so a new command routed here
    // needs a fitting prefix.
    dcColor* colour = std::strncmp(name, "AMBIENT", 7) == 0   ? &light->ambient
                      : std::strncmp(name, "DIFFUSE", 7) == 0 ? &light->diffuse
                                                              : &light->specular;
    if (float* channel = Channel(*colour, name))
        *channel = static_cast<float>(Int(argument)) / 255.0f;
}

void SetIntensity(const char* name, const dcString& argument)
{
    // Whole numbers only, as in LightColour; the cast to float comes before the division, so 128
    // does not become 0.
    if (dcSkyLight* light = SelectedLight(name))
        light->intensity = static_cast<float>(Int(argument)) / 255.0f;
}

void SaveLight(const char* name, const dcString&)
{
    if (dcSky* sky = Sky(name))
        sky->SaveLighting();
}

} // namespace dcGameCommandKit
