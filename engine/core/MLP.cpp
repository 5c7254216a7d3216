#include "engine/core/MLP.h"

MLP::MLP() : m_name(dcString::FromChars("Unknown MLP")) {}

MLP::~MLP()
{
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
