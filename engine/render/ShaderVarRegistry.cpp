/*
 * Gives each distinct shader-variable name a small integer id and counts its uses, in one
 * program-wide table. The lookups by name and by id are linear scans, and a name not found is
 * appended with the next id. The counter behind the ids only rises, so a name that was dropped and
 * is registered again comes back under a new id.
 */
#include "engine/render/ShaderVarRegistry.h"

#include <vector>

namespace {

struct Entry {
    dcString name;
    int32_t id;
    int32_t uses;
};

struct Table {
    std::vector<Entry> entries;
    int32_t nextId = 0;
};

Table& TheTable()
{
    static Table table;
    return table;
}

// The pointer goes into the vector, so it holds only until the next Append or erase.
Entry* Find(const dcString& name)
{
    for (Entry& e : TheTable().entries)
        if (dcString::Equals(e.name, name))
            return &e;
    return nullptr;
}

Entry* Append(const dcString& name)
{
    Table& t = TheTable();
    // The table keeps a copy of its own, so a caller changing its string in
    // place cannot rename an entry.
    t.entries.push_back({dcString::FromBytes(name.c_str(), name.Length()), t.nextId++, 1});
    return &t.entries.back();
}

} // namespace

int32_t ShaderVarRegistry::GetId(const dcString& name)
{
    if (name.IsEmpty())
        return -1;
    Entry* e = Find(name);
    return e ? e->id : Append(name)->id;
}

dcString ShaderVarRegistry::NameOf(int32_t id)
{
    for (const Entry& e : TheTable().entries)
        if (e.id == id)
            return e.name;
    return dcString::MakeEmpty();
}

int32_t ShaderVarRegistry::AddUse(const dcString& name)
{
    if (name.IsEmpty())
        return -1;
    Entry* e = Find(name);
    if (!e)
        e = Append(name);
    // A name first seen here ends at 2: 1 from Append plus this use.
    ++e->uses;
    return e->id;
}

void ShaderVarRegistry::DropUse(int32_t id)
{
    std::vector<Entry>& entries = TheTable().entries;
    for (size_t i = 0; i < entries.size();) {
        // The id test comes first, so entries with other ids keep their count.
        if (entries[i].id == id && --entries[i].uses <= 0) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            // Erasing moves the next entry into slot i, so i must not advance.
            continue;
        }
        ++i;
    }
}

int32_t ShaderVarRegistry::UseCount(int32_t id)
{
    for (const Entry& e : TheTable().entries)
        if (e.id == id)
            return e.uses;
    return 0;
}
