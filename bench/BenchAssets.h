// What the drawing benchmarks share to find their assets: short dcString
// literals and adding a resource folder only once.
#pragma once

#include "engine/core/dcString.h"
#include "engine/files/ResourceFactory.h"

#include <cstring>

namespace bench {

inline dcString S(const char* s)
{
    return dcString::FromChars(s);
}

inline void AddFolderOnce(ResourceFactory& factory, const char* folder)
{
    for (const dcString& f : factory.Folders())
        if (std::strcmp(f.c_str(), folder) == 0)
            return;
    factory.AddFolder(folder);
}

} // namespace bench
