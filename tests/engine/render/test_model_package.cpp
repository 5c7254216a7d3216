// Model files (.DCM meshes, .DCSK skeletons) as package members whose
// archive declares far more bytes than they hold, as a damaged package can:
// a count or length that fits the declared size but not the real bytes is
// rejected without first allocating what it asks for.
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/dcMeshData.h"
#include "engine/render/dcSkeleton.h"
#include "tools/fixtures/ByteWriter.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/WorkDir.h"
#include "tools/fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>

namespace {

using fixtures::ByteWriter;

// Peak resident memory of the process so far, in MiB.
long PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

TEST(ModelPackage, CountsBeyondTheBytesAMemberHoldsAllocateNothing)
{
    const std::string header = fixtures::WriteDcmHeader(3, 4);
    // One part with one element and one stream of `vertices` x 12 bytes.
    auto part = [](int32_t vertices) {
        return ByteWriter().Int(1).Int(1).Short(0).Short(0).Char(fixtures::kDcmFloat3).Char(0).Char(0).Char(0)
            .Int(vertices).Int(1).Char(0).Int(12).Bytes();
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In rising order of what each would allocate up front, so that each
    // would raise the peak on its own.
    const Case cases[] = {
        {"Shader.DCM", header + ByteWriter().Int(0).Int(1).Int(300000000).Bytes()},
        {"Value.DCM", header + ByteWriter().Int(0).Int(1).String("Box.DCS").Int(1).String("Alpha").Int(2)
                                   .Int(600000000).Bytes()},
        {"Stream.DCM", header + part(100000000)},
        {"Indices.DCM", header + part(0) + ByteWriter().Int(400000000).Bytes()},
        {"Roots.DCSK", ByteWriter().Text("DC2").Int(0).Int(4).Int(0).Int(100000000).Bytes()},
        {"Children.DCSK", ByteWriter().Text("DC2").Int(0).Int(4).Int(0).Int(1).String("Root").Int(200000000).Bytes()},
        {"Parts.DCM", header + ByteWriter().Int(100000000).Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::WorkDir dir;
        ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP", {{c.name, c.bytes, false}}));
        const std::string zip = fixtures::ReadWholeFile(dir.Path() + "/Data.DCP");
        ASSERT_TRUE(
            fixtures::WriteWholeFile(dir.Path() + "/Data.DCP", fixtures::DeclareFirstMemberSize(zip, 0x7FFFFFF0u)));
        dcMountFileSystem(new dcPackageFileSystem(dcString::FromChars("Data.DCP")));
        const dcString name = dcString::FromChars(c.name);

        const long before = PeakMiB();
        if (dcString::EndsWith(name, dcString::FromChars(".DCM"))) {
            dcMeshData mesh(name);
            mesh.Load();
            EXPECT_TRUE(mesh.IsEmpty());
        } else {
            dcSkeleton skeleton(name, nullptr);
            EXPECT_EQ(skeleton.GetBoneCount(), 0);
        }
        EXPECT_LT(PeakMiB() - before, 256);
    }
}

} // namespace
