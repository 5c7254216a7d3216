/*
 * Builds small AVI files in memory with the fixtures, opens them through osMovie and checks the
 * pictures and sound that come out. The pictures are drawn by a known rule, so a decoded pixel can
 * be compared with the colour expected for its index. Pictures are pulled with NextFrame until it
 * returns false. Sound gathers inside the movie, either on the way through the pictures or through
 * DecodeAllAudio, until TakeAudio empties it. The last test feeds in broken copies of a good file
 * and limits what may come out.
 */
#include "os/osMovie.h"
#include "tools/fixtures/AviWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Copies by iterator range, so zero bytes inside the AVI data are kept; a copy through a C string
// would stop at the first one.
std::shared_ptr<const std::vector<uint8_t>> Bytes(const std::string& s)
{
    return std::make_shared<const std::vector<uint8_t>>(s.begin(), s.end());
}

// Each channel of a within `tolerance` of b's.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFFu);
        const int cb = static_cast<int>((b >> shift) & 0xFFu);
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

std::string TestMovie(const fixtures::AviSpec& spec, const std::vector<int16_t>& sound)
{
    return fixtures::MakeAvi(
        spec, [&](int32_t i, std::vector<uint32_t>& p) { fixtures::AviTestPicture(spec, i, p); }, sound);
}

TEST(Movie, DecodesOurPicturesInOrderAndRightWayUp)
{
    fixtures::AviSpec spec;
    spec.frames = 8;
    const std::string avi = TestMovie(spec, fixtures::AviSquareWave(spec.sampleRate, 1, 50, 8000));
    ASSERT_FALSE(avi.empty());
    std::string error;
    std::unique_ptr<osMovie> movie(osMovie::Open(Bytes(avi), &error));
    ASSERT_NE(movie, nullptr) << error;
    EXPECT_TRUE(movie->HasVideo());
    EXPECT_TRUE(movie->HasAudio());
    EXPECT_EQ(movie->Width(), 64);
    EXPECT_EQ(movie->Height(), 48);

    osMovieFrame frame;
    int32_t count = 0;
    while (movie->NextFrame(frame)) {
        ASSERT_EQ(frame.width, 64);
        ASSERT_EQ(frame.height, 48);
        ASSERT_EQ(frame.pixels.size(), 64u * 48u);
        // Ten pictures a second: picture 0 is due at 0 s and picture 7 at 0.7 s.
        EXPECT_NEAR(frame.seconds, count * 0.1, 1e-6);
        // Samples column 32 of rows 10 and 40, one in the coloured part and one in the white part.
        // A picture decoded upside down would show source row 7 at row 40, so the white check
        // would fail. The tolerance of 12 per channel leaves room for lossy coding.
        const uint32_t top = frame.pixels[10 * 64 + 32];
        const uint32_t bottom = frame.pixels[40 * 64 + 32];
        EXPECT_TRUE(Near(top, fixtures::AviFrameColour(count), 12)) << count << " " << std::hex << top;
        EXPECT_TRUE(Near(bottom, 0xFFFFFFFFu, 12)) << count << " " << std::hex << bottom;
        ++count;
    }
    EXPECT_EQ(count, 8) << "the last pictures come out of the decoder at the end of the file";
    EXPECT_GT(movie->TakeAudio().size(), 0u) << "the sound met on the way is kept";

    // A reader of the pictures alone decodes no sound.
    std::unique_ptr<osMovie> pictures(osMovie::Open(Bytes(avi), nullptr));
    // Set before the first NextFrame, so that no sound has been gathered when TakeAudio is checked
    // at the end.
    pictures->SetKeepAudio(false);
    int32_t again = 0;
    while (pictures->NextFrame(frame))
        ++again;
    EXPECT_EQ(again, 8);
    EXPECT_TRUE(pictures->TakeAudio().empty());
}

// 22,050 Hz mono in the file comes out as 44,100 Hz stereo: twice the
// sample frames, both channels alike, the square wave's level kept.
TEST(Movie, SoundComesOutAsStereoAtTheMixRate)
{
    fixtures::AviSpec spec;
    spec.frames = 10; // one second
    const std::string avi = TestMovie(spec, fixtures::AviSquareWave(spec.sampleRate, 1, 490, 8000));
    std::unique_ptr<osMovie> movie(osMovie::Open(Bytes(avi), nullptr));
    ASSERT_NE(movie, nullptr);
    movie->DecodeAllAudio(1000000);
    const std::vector<int16_t> pcm = movie->TakeAudio();
    // The samples are interleaved left and right, so half the count is the number of sample
    // frames. One second should give 44,100 of them, with 64 either way for the resampler's ends.
    ASSERT_NEAR(static_cast<double>(pcm.size()) / 2.0, 44100.0, 64.0);
    int32_t high = 0;
    int32_t low = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        ASSERT_EQ(pcm[i], pcm[i + 1]);
        // Adds 1 for a sample near the +8000 or -8000 level. An even split would be 22,050 each,
        // so the floor of 20,000 leaves about 2,000 on each side for samples caught between the
        // levels.
        high += pcm[i] > 7000;
        low += pcm[i] < -7000;
    }
    // Half the time at each level, less the edges the resampler smooths.
    EXPECT_GT(high, 20000);
    EXPECT_GT(low, 20000);
    EXPECT_TRUE(movie->TakeAudio().empty()) << "taken sound is forgotten";

    // The cap bounds what is kept however long the sound.
    std::unique_ptr<osMovie> capped(osMovie::Open(Bytes(avi), nullptr));
    capped->DecodeAllAudio(1000);
    // The cap counts sample frames, not values: 1,000 frames of two channels make 2,000 values.
    EXPECT_EQ(capped->TakeAudio().size(), 2000u);
}

TEST(Movie, SoundlessMovieAndPicturesWithoutSound)
{
    fixtures::AviSpec spec;
    spec.channels = 0;
    spec.frames = 3;
    std::unique_ptr<osMovie> movie(osMovie::Open(Bytes(TestMovie(spec, {})), nullptr));
    ASSERT_NE(movie, nullptr);
    EXPECT_FALSE(movie->HasAudio());
    osMovieFrame frame;
    int32_t count = 0;
    while (movie->NextFrame(frame))
        ++count;
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(movie->TakeAudio().empty());
}

// Damaged files: refused whole when nothing can be read, otherwise the
// pictures before the damage come out and the rest ends quietly.
TEST(Movie, DamagedFiles)
{
    fixtures::AviSpec spec;
    spec.frames = 10;
    const std::string avi = TestMovie(spec, fixtures::AviSquareWave(spec.sampleRate, 1, 50, 8000));
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        int32_t minFrames;
    };
    std::string bent = avi;
    // Overwrites 64 bytes from the midpoint on, leaving the headers and the earlier pictures
    // whole, so at least one picture must still decode.
    for (size_t i = avi.size() / 2; i < avi.size() / 2 + 64 && i < bent.size(); ++i)
        bent[i] = static_cast<char>(0xA5);
    // The picture stream's header claims 100,000 x 100,000 pixels.
    std::string huge = avi;
    // The first strf chunk describes the pictures. After its 4-byte tag and 4-byte size comes the
    // bitmap header, whose own size field takes 4 more, so width lies at +12 and height at +16.
    // Both are stored low byte first: 100,000 is 0x186A0, written as A0 86 01 00.
    const size_t strf = huge.find("strf");
    ASSERT_NE(strf, std::string::npos);
    for (size_t field : {strf + 12, strf + 16})
        for (size_t b = 0; b < 4; ++b)
            huge[field + b] = static_cast<char>((100000u >> (8 * b)) & 0xFFu);
    const Case cases[] = {
        {"empty", "", false, 0},
        {"not an AVI", std::string(4096, 'x'), false, 0},
        {"header only", avi.substr(0, 12), false, 0},
        {"cut in half", avi.substr(0, avi.size() / 2), true, 1},
        {"bent in the middle", bent, true, 1},
        {"claims a huge picture", huge, true, 0},
    };
    // A case that opens need not give pictures: the huge one has a minimum of 0, and whatever it
    // does give must keep within osMovieMaxSide.
    for (const Case& c : cases) {
        std::string error;
        std::unique_ptr<osMovie> movie(osMovie::Open(Bytes(c.bytes), &error));
        EXPECT_EQ(movie != nullptr, c.opens) << c.name << ": " << error;
        if (!movie)
            continue;
        osMovieFrame frame;
        int32_t count = 0;
        // The limit of 100 ends the loop if a damaged file keeps yielding pictures; the check for
        // at most 10 then fails instead of the test hanging.
        while (movie->NextFrame(frame) && count < 100) {
            EXPECT_LE(frame.width, osMovieMaxSide) << c.name;
            EXPECT_LE(frame.height, osMovieMaxSide) << c.name;
            EXPECT_EQ(frame.pixels.size(), static_cast<size_t>(frame.width) * frame.height) << c.name;
            ++count;
        }
        EXPECT_GE(count, c.minFrames) << c.name;
        EXPECT_LE(count, 10) << c.name;
        // Nothing is compared here: decoding the sound of a damaged file just has to return.
        movie->DecodeAllAudio(1000000);
    }
}

} // namespace
