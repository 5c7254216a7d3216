/*
 * Keeps each MLP's console commands by name, and one program-wide list of keepers that are told
 * when an MLP is deleted. Commands are borrowed: removing one erases its entry and deletes
 * nothing. Keepers are borrowed too, and have to be removed before they die.
 */
#include "engine/core/MLP.h"

#include <algorithm>
#include <vector>

namespace {

// Never destroyed: an MLP may be deleted at exit.
std::vector<MLPKeeper*>& Keepers()
{
    static auto* keepers = new std::vector<MLPKeeper*>;
    return *keepers;
}

} // namespace

MLP::MLP() : m_name(dcString::FromChars("Unknown MLP")) {}

MLP::~MLP()
{
    // A copy: a keeper told may come or go meanwhile.
    const std::vector<MLPKeeper*> keepers = Keepers();
    // The derived part is already gone here, so a keeper should use the pointer only to recognise
    // the MLP.
    for (MLPKeeper* keeper : keepers)
        keeper->OnMLPDeleted(this);
    m_name = dcString::FromChars("Destroyed MLP");
    m_name.Release();
    m_commands.clear();
}

void MLP::AddCommand(dcConsoleCommand* command)
{
    if (command)
        m_commands.emplace(command->GetName(), command);
}

int32_t MLP::RemoveCommand(const dcString& name)
{
    return static_cast<int32_t>(m_commands.erase(name));
}

bool MLP::ExecuteCommand(const dcString& name, const dcString& argument)
{
    auto it = m_commands.find(name);
    if (it == m_commands.end())
        return false;
    it->second->Execute(argument);
    return true;
}

void MLP::AddKeeper(MLPKeeper* keeper)
{
    if (keeper && std::find(Keepers().begin(), Keepers().end(), keeper) == Keepers().end())
        Keepers().push_back(keeper);
}

void MLP::RemoveKeeper(MLPKeeper* keeper)
{
    std::erase(Keepers(), keeper);
}
