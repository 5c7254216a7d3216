// The package (ZIP): the input written as "Data.DCP" in the process's
// temporary folder and mounted behind the memory file system, as the game
// mounts it behind the working directory. Every member it indexes is read
// through in pieces, sought backward and forward and read again; members
// of the kinds the engine reads without a device (language tables, wave
// files, meshes, skeletons, clips) also go through their readers, which
// must hold to what the member really delivers, whatever size the archive
// declares for it.
#include "engine/files/dcLanguage.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcMeshData.h"
#include "engine/render/dcSkeleton.h"
#include "engine/sound/dcWavSound.h"
#include "tests/fuzz/FuzzKit.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Inflating is cheap to ask for and dear to give: a member is read this far.
constexpr int32_t kMaxBytesPerMember = 256 * 1024;
// Each member opens the archive again; more only repeat the same reads.
constexpr int32_t kMaxMembers = 64;

void ReadMember(dcFile& file)
{
    char buffer[4096];
    int32_t total = 0;
    static const int32_t kPieces[] = {1, 4096, 3, 1000};
    for (int32_t i = 0; total < kMaxBytesPerMember; ++i) {
        const int32_t got = file.Read(buffer, kPieces[i % 4]);
        if (got < 0 || got > kPieces[i % 4])
            std::abort();
        if (got == 0)
            break;
        total += got;
    }
    file.Seek(-total / 2);
    file.Seek(7);
    file.Remaining();
    file.ReadInt();
    file.ReadString();
    file.Seek(-file.Tell());
    file.Read(buffer, sizeof buffer);
}

bool EndsWith(const dcString& name, const char* ending)
{
    return dcString::EndsWith(name, dcString::FromChars(ending));
}

// The reader the engine would give the member, when it needs no device.
void ReadAsGame(const dcString& name)
{
    if (EndsWith(name, ".DCL")) {
        dcLanguageMap keys;
        dcLanguage table(name, &keys);
    } else if (EndsWith(name, ".WAV")) {
        dcWavSound sound(name);
        char buffer[4096];
        for (int32_t i = 0; i < 16 && sound.Read(buffer, sizeof buffer) > 0; ++i) {
        }
    } else if (EndsWith(name, ".DCM")) {
        dcMeshData mesh(name);
        mesh.Load();
    } else if (EndsWith(name, ".DCSK")) {
        dcSkeleton skeleton(name, nullptr);
    } else if (EndsWith(name, ".DCA")) {
        dcAnimation clip(name, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzkit::Init();
    const std::string path = fuzzkit::WriteTemp("Data.DCP", data, size);
    if (path.empty())
        return 0;
    dcPackageFileSystem package(dcString::FromChars(path.c_str()));
    fuzzkit::SetBehind(&package);
    const dcStringArray names = package.MemberNames();
    for (int32_t i = 0; i < names.Count() && i < kMaxMembers; ++i) {
        const dcString& name = names[i];
        if (!package.ExistsForRead(name))
            std::abort();
        std::unique_ptr<dcFile> file(package.Open(name));
        if (file)
            ReadMember(*file);
        ReadAsGame(name);
    }
    dcStringArray found;
    package.Find(found, dcString::FromChars("*.*"), true, true);
    package.Find(found, dcString::FromChars("MISC\\*.DC?"), false, true);
    fuzzkit::SetBehind(nullptr);
    return 0;
}
