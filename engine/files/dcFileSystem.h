// The ordered list of mounted file systems that every asset read goes
// through: the working directory first, then the package "Data.DCP", so a
// loose file shadows a package member of the same name.
#pragma once

#include "engine/core/dcString.h"
#include "engine/core/dcStringArray.h"
#include "engine/files/dcFile.h"

class dcFileSystem {
public:
    virtual ~dcFileSystem() = default;

    virtual bool Exists(const dcString& name) { return ExistsForRead(name); }
    virtual bool ExistsForRead(const dcString& name) = 0;
    virtual bool ExistsForWrite(const dcString& name) = 0;
    // A new stream owned by the caller, or null when this file system
    // cannot supply the name.
    virtual dcFile* Open(const dcString& name) = 0;
    virtual void Close(dcFile* file) { delete file; }
    // Appends the names matching the pattern; true when this file system
    // answered, which stops the search of the mount list.
    virtual bool Find(dcStringArray& out, const dcString& pattern, bool keepDir, bool sort) = 0;
    // Appends the names of the folders directly inside `folder` (no
    // wildcards); a package has no folder entries, so it takes them from
    // its member paths. False when this file system has none.
    virtual bool FindFolders(dcStringArray&, const dcString&) { return false; }
};

// Adds a file system at the end of the mount list; the list owns it for the
// life of the process.
void dcMountFileSystem(dcFileSystem* fs);
// Forgets every mounted file system (deleting them); for tests and shutdown.
void dcUnmountAll();
int32_t dcMountCount();

bool dcFileExists(const dcString& name);
bool dcFileExistsForRead(const dcString& name);
// Never null: a name no file system has opens as a null file of size -1.
dcFile* dcOpenFile(const dcString& name);
bool dcFindFiles(dcStringArray& out, const dcString& pattern, bool keepDir, bool sort);
// Names without folder, sorted.
dcStringArray dcListFiles(const dcString& pattern);
// The folders directly inside `folder` in every mounted file system, each
// name once (compared without case, the first mount's spelling kept), sorted.
dcStringArray dcListFolders(const dcString& folder);

// Byte-wise ascending order, a name before any longer name it begins;
// equal names keep their order.
void dcSortNames(dcStringArray& names);
