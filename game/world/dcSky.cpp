#include "game/world/dcSky.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMatrix.h"
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcWriteFile.h"
#include "engine/render/dcMesh.h"

#include <cstring>
#include <memory>

namespace {

// The flare file's int32: written as this, never read.
constexpr int32_t kFlareTag = 0x10000000;

static_assert(sizeof(dcVector3) == 12 && sizeof(dcColor) == 16, "the sky files hold plain floats");

// A sky file opens with "DC2" and holds at least 10 bytes; null otherwise.
std::unique_ptr<dcFile> OpenSkyFile(const dcString& name)
{
    std::unique_ptr<dcFile> file(dcOpenFile(name));
    char magic[3] = {0, 0, 0};
    if (file->size < 10 || file->Read(magic, 3) != 3 || std::memcmp(magic, "DC2", 3) != 0)
        return nullptr;
    return file;
}

// Reads size bytes into place when the file still holds them; otherwise
// logs that the file ends early and leaves place as it was.
bool ReadWhole(dcFile& file, void* place, int32_t size)
{
    if (file.Remaining() < size) {
        dcLogger::Print(dcGetLogger(), "%s is cut short at byte %d; the sky keeps its defaults from there",
                        file.name.c_str(), file.Tell());
        return false;
    }
    file.Read(place, size);
    return true;
}

} // namespace

dcSky::dcSky(const dcString& folder, ShaderVarBlock* parent) : m_folder(folder)
{
    // The sky mesh's textures lie in the sky's own folder.
    dcTextureFactory().AddFolder(folder.c_str());
    m_mesh = std::make_unique<dcMesh>(dcString::FromChars("Models\\Sky.DCM"));
    dcTextureFactory().RemoveFolder(folder.c_str());
    if (parent)
        m_mesh->SetParent(parent);

    std::unique_ptr<dcFile> flare = OpenSkyFile(dcFormat("%s\\Flare.MCS", folder.c_str()));
    if (!flare) {
        // Without a flare file the lights are not read either.
        flareOn = 0;
        flareDirection = {0.0f, 0.0f, -1.0f};
        return;
    }
    flareOn = 1;
    flare->ReadInt();
    ReadWhole(*flare, &flareDirection, 12);
    flare.reset();

    std::unique_ptr<dcFile> file = OpenSkyFile(dcFormat("%s\\Lighting.MCS", folder.c_str()));
    if (!file)
        return;
    const int32_t version = file->ReadInt();
    // Whole records only: a light or a fog value the file lacks keeps its default.
    bool whole = true;
    for (dcSkyLight& light : lighting.lights) {
        dcSkyLight read;
        if (!(whole = ReadWhole(*file, &read, sizeof(read))))
            break;
        light = read;
    }
    if (whole && version == 1 && ReadWhole(*file, &lighting.fogRange, 4) && ReadWhole(*file, &lighting.fogColour, 16))
        ReadWhole(*file, &lighting.fogIntensity, 4);
    file.reset();

    carLights = dcFileExists(dcFormat("%s\\CarLights.MCS", folder.c_str())) ? 1 : 0;
}

dcSky::~dcSky() = default;

void dcSky::Render(const dcCamera& camera)
{
    if (!m_mesh)
        return;
    dcMatrix world = dcMatrixIdentity;
    world(0, 0) = world(1, 1) = world(2, 2) = 0.1f;
    const dcVector3& at = camera.GetPosition();
    world(3, 0) = at.x;
    world(3, 1) = at.y;
    world(3, 2) = at.z;
    m_mesh->Draw(world, 0);
}

// Writes "<folder>\<file>" with the writer; false (logged, the old file
// kept) when it cannot be saved whole.
template <typename Writer>
static bool WriteSkyFile(const dcString& folder, const char* file, Writer write)
{
    const dcString name = dcFormat("%s\\%s", folder.c_str(), file);
    dcWriteFile out(name);
    if (!out.IsOpen()) {
        dcLogger::Print(dcGetLogger(), "Cannot write %s", name.c_str());
        return false;
    }
    out.Write("DC2", 3);
    write(out);
    return out.Close();
}

bool dcSky::SaveLighting() const
{
    return WriteSkyFile(m_folder, "Lighting.MCS", [this](dcWriteFile& out) {
        out.WriteInt(1);
        for (const dcSkyLight& light : lighting.lights)
            out.Write(&light, sizeof(light));
        out.WriteFloat(lighting.fogRange);
        out.Write(&lighting.fogColour, 16);
        out.WriteFloat(lighting.fogIntensity);
    });
}

bool dcSky::SaveFlare() const
{
    return WriteSkyFile(m_folder, "Flare.MCS", [this](dcWriteFile& out) {
        out.WriteInt(kFlareTag);
        out.Write(&flareDirection, 12);
    });
}
