/*
 * Checks how a resource factory turns a bare file name into a path and picks a decoder by
 * extension. The fixture writes loose files and one package, mounts the directory before the
 * package and registers two search folders, so a returned path shows which place won. Captured log
 * lines show which misses complain and which stay silent.
 */
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"
#include "tools/fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }
std::string Str(const dcString& s) { return std::string(s.c_str(), s.Length()); }

struct FactoryFixture : ::testing::Test {
    fixtures::WorkDir dir;
    ResourceFactory textures{"TextureFactory", "Texture"};

    void SetUp() override
    {
        // Mouse.DCT exists loose under Textures and packed under Menu, and Sky.DCT at the top and
        // under Textures, so each lookup has two candidates to choose between.
        ASSERT_TRUE(dir.Write("Textures\\Mouse.DCT", "t"));
        ASSERT_TRUE(dir.Write("Sky.DCT", "top"));
        ASSERT_TRUE(dir.Write("Textures\\Sky.DCT", "t"));
        ASSERT_TRUE(fixtures::WriteZip(dir.Path() + "/Data.DCP", {{"Menu/Mouse.DCT", "m", true}}));
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        textures.AddFolder("Textures");
        textures.AddFolder("Menu");
    }
};

TEST_F(FactoryFixture, FindFileOrder)
{
    fixtures::LogCapture log(1);
    // The folder added last is searched first; a folder hit comes back upper-cased.
    EXPECT_EQ(Str(textures.FindFile(S("Mouse.DCT"), true)), "MENU\\MOUSE.DCT");
    // A name that exists as given is returned as given.
    EXPECT_EQ(Str(textures.FindFile(S("sky.dct"), true)), "sky.dct");
    EXPECT_TRUE(log.Lines().empty());

    // With the flag false a miss gives an empty string and logs nothing; with true even an empty
    // name is reported, leaving nothing between ^1 and ^7.
    EXPECT_EQ(Str(textures.FindFile(S("Gone.DCT"), false)), "");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(Str(textures.FindFile(S(""), true)), "");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"TextureFactory: Texture ^1^7 not found!"}));
}

TEST_F(FactoryFixture, RemoveFolderTakesTheFirstEqualEntry)
{
    // A folder pushed twice (as a sky pushes its own) leaves the older entry
    // in place when removed once; the order of the rest is kept.
    textures.AddFolder("Textures");
    // The list is Textures, Menu, Textures here, so dropping the first entry leaves Menu,
    // Textures, and Textures is again searched first.
    EXPECT_TRUE(textures.RemoveFolder("Textures"));
    ASSERT_EQ(textures.Folders().Count(), 2);
    EXPECT_EQ(Str(textures.Folders()[0]), "Menu");
    EXPECT_EQ(Str(textures.Folders()[1]), "Textures");
    EXPECT_EQ(Str(textures.FindFile(S("Mouse.DCT"), false)), "TEXTURES\\MOUSE.DCT");
    EXPECT_TRUE(textures.RemoveFolder("Textures"));
    EXPECT_FALSE(textures.RemoveFolder("Textures"));
    ASSERT_EQ(textures.Folders().Count(), 1);
    EXPECT_EQ(Str(textures.Folders()[0]), "Menu");
}

TEST(ResourceFactory, FindDecoder)
{
    fixtures::LogCapture log(1);
    ResourceFactory sounds("SoundFactory", "Sound");
    EXPECT_EQ(sounds.FindDecoder(S("Audio\\Horn.wav")), nullptr);
    EXPECT_TRUE(log.Lines().empty()); // no decoders: no complaint

    ResourceDecoder wav, ogg;
    wav.AddExtension(".WAV");
    ogg.AddExtension(".OGG");
    sounds.AddDecoder(&wav);
    sounds.AddDecoder(&ogg);
    // Extensions match without regard to case: the decoder registered .WAV and the file ends in
    // .wav.
    EXPECT_EQ(sounds.FindDecoder(S("Audio\\Horn.wav")), &wav);
    EXPECT_EQ(sounds.FindDecoder(S("Audio\\Music\\A.Ogg")), &ogg);
    EXPECT_EQ(sounds.FindDecoder(S("Audio\\Horn.mp3")), nullptr);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"SoundFactory: Sound Audio\\Horn.mp3 cannot be decoded!"}));

    EXPECT_TRUE(dcString::EqualsChars(dcResourceFactory().GetFactoryName(), "ResourceFactory"));
    EXPECT_TRUE(dcString::EqualsChars(dcResourceFactory().GetTypeName(), "Resource"));
}

} // namespace
