// The working directory as a file system: names are paths relative to it,
// matched against the disk case-insensitively.
#pragma once

#include "engine/files/dcFileSystem.h"

class dcDirectoryFileSystem : public dcFileSystem {
public:
    bool ExistsForRead(const dcString& name) override;
    // Whether a file of the name could be written; an existing file is not touched.
    bool ExistsForWrite(const dcString& name) override;
    dcFile* Open(const dcString& name) override;
    bool Find(dcStringArray& out, const dcString& pattern, bool keepDir, bool sort) override;
    bool FindFolders(dcStringArray& out, const dcString& folder) override;
};
