#include "engine/files/dcFileSystem.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<dcFileSystem*>& Mounts()
{
    static auto* mounts = new std::vector<dcFileSystem*>;
    return *mounts;
}

} // namespace

void dcMountFileSystem(dcFileSystem* fs)
{
    if (fs)
        Mounts().push_back(fs);
}

void dcUnmountAll()
{
    for (dcFileSystem* fs : Mounts())
        delete fs;
    Mounts().clear();
}

int32_t dcMountCount()
{
    return static_cast<int32_t>(Mounts().size());
}

bool dcFileExists(const dcString& name)
{
    for (dcFileSystem* fs : Mounts())
        if (fs->Exists(name))
            return true;
    return false;
}

bool dcFileExistsForRead(const dcString& name)
{
    for (dcFileSystem* fs : Mounts())
        if (fs->ExistsForRead(name))
            return true;
    return false;
}

dcFile* dcOpenFile(const dcString& name)
{
    for (dcFileSystem* fs : Mounts())
        if (dcFile* f = fs->Open(name))
            return f;
    return new dcNullFile(name);
}

bool dcFindFiles(dcStringArray& out, const dcString& pattern, bool keepDir, bool sort)
{
    for (dcFileSystem* fs : Mounts())
        if (fs->Find(out, pattern, keepDir, sort))
            return true;
    return false;
}

dcStringArray dcListFiles(const dcString& pattern)
{
    dcStringArray list;
    dcFindFiles(list, pattern, false, true);
    return list;
}

void dcSortNames(dcStringArray& names)
{
    if (names.Count() < 2)
        return;
    dcString* first = &names[0];
    std::stable_sort(first, first + names.Count(), dcStringLess());
}
