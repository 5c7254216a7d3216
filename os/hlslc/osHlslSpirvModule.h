// A SPIR-V module held as a list of instructions that can be edited and
// written back: lookups by id, names and decorations, and new types and
// constants declared where they belong. Used by the HLSL compiler's register
// layout (osHlslSpirv.cpp) only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

// One instruction: its opcode and operand words (the first word, count and
// opcode, is rebuilt on output), where its result type and result id sit,
// and which operand words are ids it reads.
struct osHlslSpirvInst {
    uint32_t op = 0;
    std::vector<uint32_t> w;
    int32_t typePos = -1;
    int32_t resultPos = -1;
    std::vector<uint16_t> refs;

    uint32_t Type() const { return typePos >= 0 ? w[typePos] : 0; }
    uint32_t Result() const { return resultPos >= 0 ? w[resultPos] : 0; }
};

// The text of a literal string operand starting at word `first`; `wordsUsed`
// gets the words it spans.
std::string osHlslSpirvString(const std::vector<uint32_t>& w, size_t first, size_t* wordsUsed = nullptr);

class osHlslSpirvModule {
public:
    using Inst = osHlslSpirvInst;

    bool Parse(const std::vector<uint32_t>& words, std::string& error);
    std::vector<uint32_t> Words() const;

    std::vector<Inst> insts;
    // Declarations made during the edit, placed by Flush; a deque keeps
    // pointers to them valid.
    std::deque<Inst> pending;

    uint32_t NewId() { return m_header[3]++; }
    // Call after changing `insts` directly.
    void Touch() { m_dirty = true; }

    // Index of the instruction that defines `id`, or -1 (also for pending ones).
    int32_t DefIndex(uint32_t id);
    // The instruction that defines `id`, pending ones included; null if none.
    const Inst* Def(uint32_t id);
    // Index of the first function; the global section ends there.
    size_t FirstFunction() const;

    std::string Name(uint32_t id) const;
    std::string MemberName(uint32_t id, uint32_t member) const;
    void SetName(uint32_t id, const std::string& name);
    // The HLSL semantic an id is decorated with, or empty.
    std::string Semantic(uint32_t id) const;

    // Whether `id` has the decoration; `value` gets its first literal.
    bool Decoration(uint32_t id, uint32_t decoration, uint32_t* value = nullptr) const;
    bool MemberDecoration(uint32_t id, uint32_t member, uint32_t decoration) const;
    void SetDecoration(uint32_t id, uint32_t decoration, uint32_t value);
    void RemoveDecoration(uint32_t id, uint32_t decoration);
    void SetMemberDecoration(uint32_t id, uint32_t member, uint32_t decoration, uint32_t value);

    // A type or constant with these operands (the result type first when it
    // has one, then what follows the result id); a new one goes to `pending`
    // when there is none yet. `refPositions` index `operands`.
    uint32_t FindOrAdd(uint32_t op, const std::vector<uint32_t>& operands, bool hasType,
                       const std::vector<uint16_t>& refPositions);
    uint32_t FloatType();
    uint32_t BoolType();
    uint32_t UintType();
    // `component` itself for a count of 1.
    uint32_t VectorType(uint32_t component, uint32_t count);
    uint32_t PointerType(uint32_t storage, uint32_t pointee);
    uint32_t Constant(uint32_t type, uint32_t bits);
    // A composite of `count` copies of a scalar constant; the scalar for 1.
    uint32_t Splat(uint32_t vectorType, uint32_t scalarConstant, uint32_t count);

    // Moves the pending declarations to the end of the global section.
    void Flush();
    // Puts the global declarations in an order where each follows what it uses.
    void SortGlobals();

private:
    void Reindex();
    void InsertAnnotation(const Inst& in);

    uint32_t m_header[5] = {};
    std::unordered_map<uint32_t, size_t> m_def;
    bool m_dirty = true;
};
