/*
 * Builds the city model once, turns it into package members and writes its music to disk. TheCity
 * runs the writers for streets, blocks, landmarks, props and graphs over a single world file, in a
 * fixed order because some steps need what earlier ones return, and keeps the result for later
 * callers. dcWriteDemoCity serialises that file, derives the visibility cells from the same model
 * and adds the surfaces and the flash sound. The sounds are computed from sine waves, so no
 * recordings are needed.
 */
#include "tools/dcmkdata/DemoCity.h"

#include "tools/dcmkdata/DemoCityLandmarks.h"
#include "tools/dcmkdata/DemoCityLayout.h"
#include "tools/dcmkdata/DemoCityModel.h"
#include "tools/dcmkdata/DemoCityStreets.h"
#include "tools/dcmkdata/DemoCityTextures.h"
#include "tools/dcmkdata/DemoHud.h"

#include "tools/fixtures/OggWriter.h"
#include "tools/fixtures/WavWriter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using fixtures::Vec3;
using fixtures::ZipMember;

// A note of `seconds` at the frequency, with a soft attack and decay, at
// 22,050 Hz.
void AddNote(std::vector<int16_t>& samples, float frequency, float seconds, float level)
{
    // Half a second gives 11,025 samples. Time restarts at zero for each note, so each one begins
    // from silence.
    const int32_t rate = 22050;
    const int32_t count = static_cast<int32_t>(seconds * rate);
    for (int32_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        // The attack reaches full level after 1/20 s, and the decay has brought a half-second note
        // down to about 0.47 at its end.
        const float envelope = std::min(1.0f, t * 20.0f) * std::exp(-t * 1.5f);
        const float v = std::sin(6.2831853f * frequency * t) + 0.3f * std::sin(6.2831853f * 2.0f * frequency * t);
        // The two sines add up to at most 1.3, and 0.7 brings that to 0.91, so a level up to 1
        // stays within 16 bits.
        samples.push_back(static_cast<int16_t>(32767.0f * level * envelope * v * 0.7f));
    }
}

// A short tune over the notes, each half a second.
std::string Tune(const std::vector<float>& notes)
{
    // The notes are laid end to end in one mono buffer: eight of them make 88,200 samples, four
    // seconds.
    std::vector<int16_t> samples;
    for (float f : notes)
        AddNote(samples, f, 0.5f, 0.4f);
    return fixtures::MakeOgg(samples, 1, 22050, 0.3f);
}

// The camera's flash: a bright click and a whine dying away.
std::string Flash()
{
    std::vector<int16_t> samples;
    const int32_t rate = 22050;
    for (int32_t i = 0; i < rate / 3; ++i) {
        const float t = static_cast<float>(i) / rate;
        // The click is noise that comes out the same on each run: over the first 200 samples,
        // about 9 ms, the remainder takes each value from 0 to 199 once in scrambled order, giving
        // -1.00 to 0.99.
        const float click = i < 200 ? ((i * 7919) % 200 - 100) / 100.0f : 0.0f;
        // The phase is quadratic in t, so the pitch falls by 8000 Hz a second: from 3000 Hz to
        // about 333 Hz at the end, where the decay leaves 5% of the level.
        const float whine = std::sin(6.2831853f * (3000.0f - 4000.0f * t) * t) * std::exp(-t * 9.0f);
        // Click and whine can add up to nearly 2. The clamp holds the sum to full scale before it
        // is halved.
        samples.push_back(static_cast<int16_t>(32767.0f * 0.5f * std::max(-1.0f, std::min(1.0f, click + whine))));
    }
    return fixtures::MakeWav16(samples, 1, rate);
}

// The named places: sounds and music spots, drop points, the player's
// start and the special pedestrians' places.
void Locators(fixtures::DcwFile& f)
{
    const auto add = [&](const std::string& name, const Vec3& a, const Vec3& b) { f.locators.push_back({name, a, b}); };
    const float g = kDemoKerbHeight;
    add("SOUND_Fountain", {-1400.0f, 5.0f, 1400.0f}, {-1400.0f, 5.0f, 1550.0f});
    add("SOUND_Gulls", {0.0f, 20.0f, -3100.0f}, {0.0f, 20.0f, -2700.0f});
    add("SOUNDTAPE_Jazz", {-1000.0f, 0.0f, -900.0f}, {-1000.0f, 0.0f, -300.0f});
    add("SOUNDTAPE_Harbour", {600.0f, 0.0f, -3000.0f}, {600.0f, 0.0f, -2400.0f});
    // Over Main Street: the load names it after the street.
    add("DROPPOINT ", {-500.0f, 5.0f, 0.0f}, {-500.0f, 5.0f, 0.0f});
    add("DROPPOINT Station", {-450.0f, 5.0f, 3040.0f}, {-450.0f, 5.0f, 3040.0f});
    add("HOOKER_01", {-250.0f, g, 110.0f}, {-230.0f, g, 110.0f});
    add("HOOKER_02", {250.0f, g, -110.0f}, {230.0f, g, -110.0f});
    add("TERRORIST_GOOD_01", {320.0f, g, -110.0f}, {340.0f, g, -110.0f});
    // The copies share one name and differ in place. Both points move by the same step, so the
    // direction between them stays the same along the row.
    for (int32_t k = 0; k < kDemoSpawnRow; ++k) {
        const float back = kDemoSpawnRowStep * static_cast<float>(k);
        add("SPAWN_1", {kDemoSpawn[0] + back, kDemoSpawn[1], kDemoSpawn[2]},
            {kDemoSpawnLookAt[0] + back, kDemoSpawnLookAt[1], kDemoSpawnLookAt[2]});
    }
    for (size_t i = 0; i < kDemoDrops.size(); ++i) {
        const DemoDropPoint& d = kDemoDrops[i];
        add("DROPPOINT_" + std::to_string(i + 1) + " " + d.name, {d.x, 5.0f, d.z}, {d.x, 5.0f, d.z});
    }
    // Anna waits on Main Street's pavement by the start; her cab stands in
    // the westbound lane beside the first spawn, facing west as it does.
    add("SPECIALPED_ANNA", {kDemoAnnaAt[0], kDemoAnnaAt[1], kDemoAnnaAt[2]}, {kDemoAnnaAt[0], g, -20.0f});
    // The name below is fixed text, so the first entry of kDemoDrops has to stay Central Station.
    const DemoDropPoint& station = kDemoDrops[0];
    add("SPECIALDESTINATION_ANNA_Central Station", {station.x, 5.0f, station.z}, {station.x, 5.0f, station.z});
    for (int32_t k = 0; k < kDemoSpawnRow; ++k) {
        const float back = kDemoSpawnRowStep * static_cast<float>(k);
        add("SPECIALSPAWN_ANNA_1", {kDemoAnnaCab[0] + back, kDemoAnnaCab[1], kDemoAnnaCab[2]},
            {kDemoAnnaCab[0] + back + 20.0f, kDemoAnnaCab[1], kDemoAnnaCab[2]});
    }
}

// An error in making the folders is not reported by itself. It shows when the stream then fails to
// open, since writing to a failed stream leaves it failed and the result is false.
bool WriteDiskFile(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

namespace democity {

const CityModel& TheCity()
{
    // Built on the first call and shared from then on, so callers get the same object and must not
    // expect a fresh city.
    static const CityModel model = [] {
        CityModel m;
        fixtures::DcwFile& f = m.file;
        f.elements = fixtures::DcwWorldElements();
        f.boxCentre = {0.0f, 0.0f, 0.0f};
        f.boxHalfExtents = {kDemoCityHalf, 1200.0f, kDemoCityHalf};
        CityWriter w(f);
        WriteStreets(w);
        WriteBlocks(w, m.built);
        WriteLandmarks(w, m.built);
        // Props: the lamps and the rest first, the traffic lamps after
        // them, the pick-up stands last.
        const std::vector<LampSpot> lamps = WriteRoadGraph(f);
        WriteStreetLights(w);
        WriteLandmarkProps(w);
        // Needs the spots WriteRoadGraph returned, so the road graph has to be written before
        // this.
        WriteTrafficLamps(w, lamps);
        WritePickUpStands(w);
        WriteRails(f);
        WritePedGraph(f);
        WriteWaterways(f);
        Locators(f);
        // Taken after the last step that writes through w.
        m.staticBounds = w.StaticBounds();
        return m;
    }();
    return model;
}

} // namespace democity

bool dcWriteDemoCity(const std::string& folder, std::vector<ZipMember>& members)
{
    const democity::CityModel& city = democity::TheCity();
    // Serialised once, because both map members carry the same bytes.
    const std::string bytes = city.file.Bytes();
    members.push_back({"Maps/World.DCW", bytes, true});
    members.push_back({"Maps/Test.DCW", bytes, true});
    members.push_back({"Misc/World.DCV", democity::CityCells(city), true});
    dcAppendDemoCitySurfaces(members);
    members.push_back({"Audio/Flash.WAV", Flash(), true});
    // Ogg tracks are opened straight from disk, not from the package.
    const struct {
        const char* path;
        std::vector<float> notes;
    } tracks[] = {
        {"/Audio/Music/Jazz/Jazz1.ogg", {220.0f, 277.2f, 329.6f, 392.0f, 329.6f, 277.2f, 246.9f, 220.0f}},
        {"/Audio/Music/Jazz/Jazz2.ogg", {196.0f, 246.9f, 293.7f, 349.2f, 293.7f, 246.9f}},
        {"/Audio/Music/Harbour/Harbour1.ogg", {130.8f, 164.8f, 196.0f, 261.6f, 196.0f, 164.8f}},
    };
    // An empty encoding counts as a failure, like a failed write. On false, the members above are
    // already in the list and earlier tracks may already be on disk.
    for (const auto& t : tracks) {
        const std::string ogg = Tune(t.notes);
        if (ogg.empty() || !WriteDiskFile(folder + t.path, ogg))
            return false;
    }
    return true;
}
