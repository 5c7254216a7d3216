// A top-level state of the program (menu screen, load screen, in-game layer,
// the console and the engine itself). The engine activates, stacks and fades
// MLPs and offers them every typed console command.
#pragma once

#include "engine/core/dcConsoleCommand.h"
#include "engine/core/dcString.h"

#include <cstdint>
#include <map>

class MLP;

// Told of every MLP as it is deleted: whoever keeps MLPs by pointer beyond
// their owners' reach (the engine's stack and active one) lets it go.
class MLPKeeper {
public:
    virtual void OnMLPDeleted(const MLP* mlp) = 0;

protected:
    ~MLPKeeper() = default;
};

class MLP {
public:
    enum Flags : uint32_t {
        RefusesEngineInput = 1u << 0,
        UpdatesWhileStacked = 1u << 1,
    };

    MLP();
    virtual ~MLP();
    MLP(const MLP&) = delete;
    MLP& operator=(const MLP&) = delete;

    virtual void Input() {}
    virtual void Update() {}
    virtual void Render() {}
    virtual void Enter() {}
    virtual void Leave() {}
    virtual void OnPop() {}

    // Main thread only, as MLPs are.
    static void AddKeeper(MLPKeeper* keeper);
    static void RemoveKeeper(MLPKeeper* keeper);

    // Keeps the first command of a name; a later one of the same name is not stored.
    void AddCommand(dcConsoleCommand* command);
    // Returns how many entries were erased (0 or 1); the command is not deleted.
    int32_t RemoveCommand(const dcString& name);
    // Runs the command of that exact name; false when there is none.
    bool ExecuteCommand(const dcString& name, const dcString& argument);
    bool HasCommand(const dcString& name) const { return m_commands.count(name) != 0; }

    const dcString& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = dcString::FromChars(name); }

    bool RefusesInput() const { return (m_flags & RefusesEngineInput) != 0; }
    bool KeepsUpdatingWhileStacked() const { return (m_flags & UpdatesWhileStacked) != 0; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags & (RefusesEngineInput | UpdatesWhileStacked); }

    // Seconds spent active since the last activation.
    float time = 0.0f;
    // 0 when a fade-in starts; 1 or more once fully faded in.
    float transition = 0.0f;

protected:
    dcString m_name;
    uint32_t m_flags = 0;

private:
    std::map<dcString, dcConsoleCommand*, dcStringLess> m_commands;
};
