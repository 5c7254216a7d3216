// The sky of the running game: its mesh drawn around the camera in pass 0,
// the three lights and the fog, and the lens-flare direction, read from the
// sky folder ("Skies\<name>") and written back there by the tuning commands.
#pragma once

#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "game/world/dcSkyLight.h"

#include <cstdint>
#include <memory>

class dcCamera;
class dcMesh;
class ShaderVarBlock;

class dcSky {
public:
    // Reads the folder's "Flare.MCS" and "Lighting.MCS" and tests for
    // "CarLights.MCS"; the mesh "Models\Sky.DCM" finds its textures in the
    // folder. Without a flare file the lights are not read; a file cut short
    // keeps the defaults for what it lacks (with a log line). parent: the
    // world's shader variables (none in tests that draw nothing).
    dcSky(const dcString& folder, ShaderVarBlock* parent);
    ~dcSky();

    // The sky mesh for pass 0, scaled by 0.1 around the camera position.
    void Render(const dcCamera& camera);

    // Write "<folder>\Lighting.MCS" (version 1) and "<folder>\Flare.MCS";
    // false (with a log line) when the file cannot be created.
    bool SaveLighting() const;
    bool SaveFlare() const;

    const dcString& GetFolder() const { return m_folder; }
    dcMesh* GetMesh() const { return m_mesh.get(); }

    uint8_t flareOn = 0;
    dcVector3 flareDirection = {0.0f, 0.0f, 0.0f};
    // The lights and the fog.
    dcSkyLighting lighting;
    // Whether the folder holds "CarLights.MCS".
    uint8_t carLights = 0;

private:
    std::unique_ptr<dcMesh> m_mesh;
    dcString m_folder;
};
