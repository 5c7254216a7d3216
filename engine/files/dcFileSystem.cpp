#include "engine/files/dcFileSystem.h"

#include <algorithm>
#include <strings.h>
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

dcStringArray dcListFolders(const dcString& folder)
{
    dcStringArray list;
    for (dcFileSystem* fs : Mounts()) {
        dcStringArray found;
        if (!fs->FindFolders(found, folder))
            continue;
        for (int32_t i = 0; i < found.Count(); ++i) {
            bool known = false;
            for (int32_t j = 0; j < list.Count() && !known; ++j)
                known = strcasecmp(list[j].c_str(), found[i].c_str()) == 0;
            if (!known)
                list.Add(found[i]);
        }
    }
    dcSortNames(list);
    return list;
}

void dcSortNames(dcStringArray& names)
{
    if (names.Count() < 2)
        return;
    dcString* first = &names[0];
    std::stable_sort(first, first + names.Count(), dcStringLess());
}
