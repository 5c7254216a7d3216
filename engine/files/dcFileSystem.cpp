/*
 * Keeps one ordered list of file systems and puts name queries to them in mount order. Existence,
 * open and find calls stop at the first one that answers, while the folder listing merges the
 * answers of all. Queries share the lock; mounting and clearing take it alone.
 */
#include "engine/files/dcFileSystem.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <strings.h>
#include <vector>

namespace {

std::vector<dcFileSystem*>& Mounts()
{
    // Allocated once and not destroyed at exit, so the list still exists while other static
    // objects are torn down.
    static auto* mounts = new std::vector<dcFileSystem*>;
    return *mounts;
}

// A loader may read on a worker thread while the main thread reads too:
// the list is walked under a shared hold, and a mount or unmount waits
// until no walk is under way, so no file system goes while it answers.
std::shared_mutex& MountLock()
{
    static auto* lock = new std::shared_mutex;
    return *lock;
}

using Walk = std::shared_lock<std::shared_mutex>;
using Change = std::unique_lock<std::shared_mutex>;

} // namespace

void dcMountFileSystem(dcFileSystem* fs)
{
    Change hold(MountLock());
    if (fs)
        Mounts().push_back(fs);
}

void dcUnmountAll()
{
    Change hold(MountLock());
    for (dcFileSystem* fs : Mounts())
        delete fs;
    Mounts().clear();
}

int32_t dcMountCount()
{
    Walk hold(MountLock());
    return static_cast<int32_t>(Mounts().size());
}

bool dcFileExists(const dcString& name)
{
    Walk hold(MountLock());
    for (dcFileSystem* fs : Mounts())
        if (fs->Exists(name))
            return true;
    return false;
}

bool dcFileExistsForRead(const dcString& name)
{
    Walk hold(MountLock());
    for (dcFileSystem* fs : Mounts())
        if (fs->ExistsForRead(name))
            return true;
    return false;
}

dcFile* dcOpenFile(const dcString& name)
{
    Walk hold(MountLock());
    for (dcFileSystem* fs : Mounts())
        if (dcFile* f = fs->Open(name))
            return f;
    return new dcNullFile(name);
}

bool dcFindFiles(dcStringArray& out, const dcString& pattern, bool keepDir, bool sort)
{
    Walk hold(MountLock());
    for (dcFileSystem* fs : Mounts())
        if (fs->Find(out, pattern, keepDir, sort))
            return true;
    return false;
}

dcStringArray dcListFiles(const dcString& pattern)
{
    dcStringArray list;
    // No hold is taken here, because dcFindFiles takes it and one thread must not lock a
    // shared_mutex twice.
    dcFindFiles(list, pattern, false, true);
    return list;
}

dcStringArray dcListFolders(const dcString& folder)
{
    dcStringArray list;
    Walk hold(MountLock());
    for (dcFileSystem* fs : Mounts()) {
        // A fresh list for each file system: one may report success by the list not being empty,
        // so names left from an earlier one would count as its own.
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
    // An empty list has no names[0] to take the address of, and one name needs no sorting.
    if (names.Count() < 2)
        return;
    dcString* first = &names[0];
    std::stable_sort(first, first + names.Count(), dcStringLess());
}
