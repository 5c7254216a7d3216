// The package "Data.DCP": a ZIP archive read with minizip. Its member names
// are indexed once at mount, upper-cased with backslashes; every opened
// member holds its own archive handle, so members can be read side by side.
#pragma once

#include "engine/files/dcFileSystem.h"

#include <cstdint>
#include <map>

class dcPackageFileSystem : public dcFileSystem {
public:
    // Where a member's entry stands in the archive's central directory.
    struct Position {
        uint64_t directoryOffset;
        uint64_t index;
    };

    // Mounts the package at `name` relative to the working directory. A
    // missing or unreadable package leaves the index empty.
    explicit dcPackageFileSystem(const dcString& name);

    bool ExistsForRead(const dcString& name) override;
    bool ExistsForWrite(const dcString&) override { return false; }
    dcFile* Open(const dcString& name) override;
    bool Find(dcStringArray& out, const dcString& pattern, bool keepDir, bool sort) override;
    bool FindFolders(dcStringArray& out, const dcString& folder) override;

    int32_t MemberCount() const { return static_cast<int32_t>(m_members.size()); }
    // Every indexed name, in index order.
    dcStringArray MemberNames() const;
    // Splits an upper-cased name into folder (with its last backslash), base
    // (with its last dot) and extension.
    static void SplitName(const dcString& name, dcString& folder, dcString& base, dcString& ext);
    // The package's wildcard rule for one part of a name.
    static bool MatchPart(const dcString& pattern, const dcString& name);

private:
    dcString m_name;
    // The full path of the package, fixed at mount.
    dcString m_path;
    std::map<dcString, Position, dcStringLess> m_members;
};

// One member of the package as a read stream.
class dcPackageFile : public dcFile {
public:
    dcPackageFile(const dcString& name, const char* archivePath,
                  const dcPackageFileSystem::Position& position);
    ~dcPackageFile() override;

    int32_t Tell() override;
    // Forward by inflating and dropping bytes; backward by reopening the
    // member and skipping to the target.
    void Seek(int32_t offset) override;
    // The bytes delivered; 0 (and the stream marked failed) when the member
    // cannot be inflated.
    int32_t Read(void* buffer, int32_t count) override;

private:
    bool Skip(int32_t n);

    void* m_zip = nullptr;
    bool m_open = false;
};
