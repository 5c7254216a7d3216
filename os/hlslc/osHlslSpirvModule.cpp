// The editable SPIR-V module of the HLSL compiler: parsing with SPIRV-Tools
// (which tells which operands are ids), lookups and edits, writing back.
#include "os/hlslc/osHlslSpirvModule.h"

#include <glslang/SPIRV/spirv.hpp>
#include <spirv-tools/libspirv.h>

#include <algorithm>
#include <set>

namespace {

// The range test relies on SPIR-V numbering the core type opcodes consecutively from OpTypeVoid to
// OpTypeForwardPointer.
bool IsTypeOp(uint32_t op)
{
    return op >= spv::OpTypeVoid && op <= spv::OpTypeForwardPointer;
}

// Variables and undefs may also occur inside function bodies, so a match means "global" only for
// an instruction before FirstFunction. The callers scan from the start of the module and act on
// the first match.
bool IsGlobalDeclOp(uint32_t op)
{
    return IsTypeOp(op) || (op >= spv::OpConstantTrue && op <= spv::OpSpecConstantOp) || op == spv::OpVariable ||
           op == spv::OpUndef;
}

bool IsAnnotationOp(uint32_t op)
{
    return op == spv::OpDecorate || op == spv::OpMemberDecorate || op == spv::OpDecorationGroup ||
           op == spv::OpGroupDecorate || op == spv::OpGroupMemberDecorate || op == spv::OpDecorateId ||
           op == spv::OpDecorateStringGOOGLE || op == spv::OpMemberDecorateStringGOOGLE;
}

// Packs text the way SPIR-V stores literals: four bytes per word, lowest byte first, ending in a
// zero byte. Adding 4 before dividing leaves room for that zero: "abc" gives 7 / 4 = 1 word, while
// "abcd" gives 8 / 4 = 2 words, the second being all zero.
std::vector<uint32_t> StringWords(const std::string& s)
{
    std::vector<uint32_t> w((s.size() + 4) / 4, 0);
    for (size_t i = 0; i < s.size(); ++i) {
        // The cast to unsigned char stops a byte of 0x80 or above from sign-extending and setting
        // the higher bytes of the word.
        w[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(s[i])) << (8 * (i % 4));
    }
    return w;
}

// Called by spvBinaryParse once per instruction, in module order. It copies the words and uses the
// parser's operand kinds to record which of them are ids, which the raw words alone do not tell.
spv_result_t OnParsedInstruction(void* user, const spv_parsed_instruction_t* pi)
{
    osHlslSpirvModule* m = static_cast<osHlslSpirvModule*>(user);
    osHlslSpirvInst in;
    in.op = pi->opcode;
    in.w.assign(pi->words + 1, pi->words + pi->num_words);
    for (uint16_t k = 0; k < pi->num_operands; ++k) {
        const spv_parsed_operand_t& o = pi->operands[k];
        // Parser offsets count from the instruction's first word, which `w` leaves out, hence the
        // -1. For OpTypeVector the result id at offset 1 becomes w[0] and the component type at
        // offset 2 becomes w[1].
        const int32_t pos = static_cast<int32_t>(o.offset) - 1;
        switch (o.type) {
        case SPV_OPERAND_TYPE_TYPE_ID:
            in.typePos = pos;
            in.refs.push_back(static_cast<uint16_t>(pos));
            break;
        // The result id is kept out of `refs`; otherwise SortGlobals would see each declaration as
        // waiting for itself.
        case SPV_OPERAND_TYPE_RESULT_ID:
            in.resultPos = pos;
            break;
        case SPV_OPERAND_TYPE_ID:
        // Memory semantics and scopes have operand kinds of their own, but they are still ids of
        // constants and count as references.
        case SPV_OPERAND_TYPE_MEMORY_SEMANTICS_ID:
        case SPV_OPERAND_TYPE_SCOPE_ID:
            for (uint16_t j = 0; j < o.num_words; ++j) {
                in.refs.push_back(static_cast<uint16_t>(pos + j));
            }
            break;
        default:
            break;
        }
    }
    m->insts.push_back(std::move(in));
    return SPV_SUCCESS;
}

} // namespace

// Reads bytes from the lowest of each word up to the first zero byte, the reverse of StringWords.
// Text without a terminator ends with the vector.
std::string osHlslSpirvString(const std::vector<uint32_t>& w, size_t first, size_t* wordsUsed)
{
    std::string s;
    size_t k = first;
    for (; k < w.size(); ++k) {
        bool ended = false;
        for (int b = 0; b < 4; ++b) {
            const char c = static_cast<char>((w[k] >> (8 * b)) & 0xFF);
            if (c == 0) {
                ended = true;
                break;
            }
            s.push_back(c);
        }
        if (ended) {
            // The word holding the terminator counts as used, so "main" starting at word 1 spans
            // two words and the next operand is at word 3.
            ++k;
            break;
        }
    }
    if (wordsUsed) {
        *wordsUsed = k - first;
    }
    return s;
}

bool osHlslSpirvModule::Parse(const std::vector<uint32_t>& words, std::string& error)
{
    if (words.size() < 5) {
        error = "empty SPIR-V";
        return false;
    }
    // The header is kept as read. Its fourth word is the id bound, which is above every id in use,
    // so NewId can hand it out and raise it.
    std::copy(words.begin(), words.begin() + 5, m_header);
    spv_context context = spvContextCreate(SPV_ENV_UNIVERSAL_1_3);
    spv_diagnostic diagnostic = nullptr;
    const spv_result_t r =
        spvBinaryParse(context, this, words.data(), words.size(), nullptr, OnParsedInstruction, &diagnostic);
    // After a failure `insts` can still hold the instructions delivered before the error, so the
    // module is usable only when this returns true.
    if (r != SPV_SUCCESS) {
        error = diagnostic && diagnostic->error ? diagnostic->error : "SPIR-V parse failed";
    }
    // The message has been copied into `error` by now, because destroying the diagnostic frees its
    // text.
    spvDiagnosticDestroy(diagnostic);
    spvContextDestroy(context);
    m_dirty = true;
    return r == SPV_SUCCESS;
}

// Writes only `insts`, so Flush has to run first or ids returned by FindOrAdd would have no
// declaration in the output. The header already carries the bound raised by NewId.
std::vector<uint32_t> osHlslSpirvModule::Words() const
{
    std::vector<uint32_t> out(m_header, m_header + 5);
    for (const Inst& in : insts) {
        // The high half of the first word is the length including that word, the low half the
        // opcode. A float type with w = {id, 32} has length 3 and opcode 22, giving 0x00030016.
        // Rebuilding it here lets edits resize `w` freely.
        out.push_back(static_cast<uint32_t>((in.w.size() + 1) << 16) | in.op);
        out.insert(out.end(), in.w.begin(), in.w.end());
    }
    return out;
}

// Repeatedly takes the first declaration whose references have all been emitted. With A using C,
// the order A, B, C becomes B, C, A. Pending declarations are not seen, so call Flush before this.
void osHlslSpirvModule::SortGlobals()
{
    size_t first = 0;
    while (first < insts.size() && !IsGlobalDeclOp(insts[first].op)) {
        ++first;
    }
    const size_t end = FirstFunction();
    // Also covers a module whose first match lies inside a function body, past the end of the
    // global section.
    if (first >= end) {
        return;
    }
    std::vector<Inst> section(insts.begin() + first, insts.begin() + end);
    std::set<uint32_t> defined;
    for (const Inst& in : section) {
        defined.insert(in.Result());
    }
    std::set<uint32_t> emitted;
    std::vector<Inst> sorted;
    std::vector<bool> done(section.size(), false);
    while (sorted.size() < section.size()) {
        bool progress = false;
        for (size_t i = 0; i < section.size(); ++i) {
            if (done[i]) {
                continue;
            }
            bool ready = true;
            for (uint16_t p : section[i].refs) {
                const uint32_t id = section[i].w[p];
                // Only ids declared in this section are waited for; one defined elsewhere, such as
                // an extended instruction set import, would never be emitted here.
                if (defined.count(id) && !emitted.count(id)) {
                    ready = false;
                    break;
                }
            }
            if (ready) {
                done[i] = true;
                emitted.insert(section[i].Result());
                sorted.push_back(section[i]);
                progress = true;
                break; // restart so the original order wins wherever it can
            }
        }
        if (!progress) {
            return; // a cycle cannot happen in valid input; leave it as it is
        }
    }
    // `sorted` is a permutation of the section, so it fits exactly over the old range and nothing
    // after it moves.
    std::copy(sorted.begin(), sorted.end(), insts.begin() + first);
    Touch();
}

int32_t osHlslSpirvModule::DefIndex(uint32_t id)
{
    Reindex();
    auto it = m_def.find(id);
    return it == m_def.end() ? -1 : static_cast<int32_t>(it->second);
}

// A result pointing into `insts` is good only until that vector is next inserted into or erased
// from; one pointing into `pending` lasts until Flush.
const osHlslSpirvInst* osHlslSpirvModule::Def(uint32_t id)
{
    const int32_t i = DefIndex(id);
    if (i >= 0) {
        return &insts[i];
    }
    for (const Inst& in : pending) {
        if (in.Result() == id) {
            return &in;
        }
    }
    return nullptr;
}

size_t osHlslSpirvModule::FirstFunction() const
{
    for (size_t i = 0; i < insts.size(); ++i) {
        if (insts[i].op == spv::OpFunction) {
            return i;
        }
    }
    // Without a function the global section runs to the end, so Flush appends there and the range
    // loops need no special case.
    return insts.size();
}

std::string osHlslSpirvModule::Name(uint32_t id) const
{
    for (const Inst& in : insts) {
        if (in.op == spv::OpName && in.w[0] == id) {
            return osHlslSpirvString(in.w, 1);
        }
    }
    return std::string();
}

std::string osHlslSpirvModule::MemberName(uint32_t id, uint32_t member) const
{
    for (const Inst& in : insts) {
        if (in.op == spv::OpMemberName && in.w[0] == id && in.w[1] == member) {
            return osHlslSpirvString(in.w, 2);
        }
    }
    return std::string();
}

// Replacing an existing name keeps every instruction at its index, so the id map stays valid; only
// the insertion below needs Touch.
void osHlslSpirvModule::SetName(uint32_t id, const std::string& name)
{
    std::vector<uint32_t> w{id};
    const std::vector<uint32_t> s = StringWords(name);
    w.insert(w.end(), s.begin(), s.end());
    for (Inst& in : insts) {
        if (in.op == spv::OpName && in.w[0] == id) {
            in.w = w;
            return;
        }
    }
    Inst in;
    in.op = spv::OpName;
    in.w = w;
    in.refs = {0};
    size_t pos = 0;
    // SPIR-V orders debug names before annotations, and those before types. Stopping at the first
    // of any of them keeps the new name in its section.
    while (pos < insts.size() && (insts[pos].op != spv::OpName && !IsAnnotationOp(insts[pos].op) &&
                                  !IsGlobalDeclOp(insts[pos].op))) {
        ++pos;
    }
    insts.insert(insts.begin() + pos, in);
    Touch();
}

bool osHlslSpirvModule::Decoration(uint32_t id, uint32_t decoration, uint32_t* value) const
{
    for (const Inst& in : insts) {
        if (in.op == spv::OpDecorate && in.w[0] == id && in.w[1] == decoration) {
            // A decoration without a literal reports 0, so the return value is what tells it from
            // a real 0. `value` is left alone when nothing matches.
            if (value) {
                *value = in.w.size() > 2 ? in.w[2] : 0;
            }
            return true;
        }
    }
    return false;
}

bool osHlslSpirvModule::MemberDecoration(uint32_t id, uint32_t member, uint32_t decoration) const
{
    for (const Inst& in : insts) {
        if (in.op == spv::OpMemberDecorate && in.w[0] == id && in.w[1] == member && in.w[2] == decoration) {
            return true;
        }
    }
    return false;
}

std::string osHlslSpirvModule::Semantic(uint32_t id) const
{
    for (const Inst& in : insts) {
        if (in.op == spv::OpDecorateStringGOOGLE && in.w[0] == id && in.w[1] == spv::DecorationHlslSemanticGOOGLE) {
            return osHlslSpirvString(in.w, 2);
        }
    }
    return std::string();
}

void osHlslSpirvModule::SetDecoration(uint32_t id, uint32_t decoration, uint32_t value)
{
    for (Inst& in : insts) {
        if (in.op == spv::OpDecorate && in.w[0] == id && in.w[1] == decoration) {
            // Forces exactly one literal, whether the decoration had none or several.
            in.w.resize(3);
            in.w[2] = value;
            return;
        }
    }
    Inst in;
    in.op = spv::OpDecorate;
    in.w = {id, decoration, value};
    // Only the target is an id; the decoration and its value are plain numbers.
    in.refs = {0};
    InsertAnnotation(in);
}

void osHlslSpirvModule::RemoveDecoration(uint32_t id, uint32_t decoration)
{
    insts.erase(std::remove_if(insts.begin(), insts.end(),
                               [&](const Inst& in) {
                                   return in.op == spv::OpDecorate && in.w[0] == id && in.w[1] == decoration;
                               }),
                insts.end());
    Touch();
}

void osHlslSpirvModule::SetMemberDecoration(uint32_t id, uint32_t member, uint32_t decoration, uint32_t value)
{
    for (Inst& in : insts) {
        if (in.op == spv::OpMemberDecorate && in.w[0] == id && in.w[1] == member && in.w[2] == decoration) {
            in.w.resize(4);
            in.w[3] = value;
            return;
        }
    }
    Inst in;
    in.op = spv::OpMemberDecorate;
    in.w = {id, member, decoration, value};
    in.refs = {0};
    InsertAnnotation(in);
}

// Looks through the global section and then `pending`, so repeated requests before a Flush share
// one id. This matters because SPIR-V forbids declaring the same non-aggregate type twice.
uint32_t osHlslSpirvModule::FindOrAdd(uint32_t op, const std::vector<uint32_t>& operands, bool hasType,
                       const std::vector<uint16_t>& refPositions)
{
    const size_t end = FirstFunction();
    for (size_t i = 0; i < end + pending.size(); ++i) {
        // One index runs over both lists: with `end` at 10, i = 12 reads pending[2].
        const Inst& in = i < end ? insts[i] : pending[i - end];
        if (in.op != op) {
            continue;
        }
        // The result id is dropped before comparing, as it differs between otherwise equal
        // declarations. A constant stored as {type, id, bits} compares as {type, bits}.
        std::vector<uint32_t> rest;
        if (hasType) {
            rest.push_back(in.w[0]);
            rest.insert(rest.end(), in.w.begin() + 2, in.w.end());
        } else {
            rest.assign(in.w.begin() + 1, in.w.end());
        }
        if (rest == operands) {
            return in.Result();
        }
    }
    Inst in;
    in.op = op;
    const uint32_t id = NewId();
    if (hasType) {
        // With `hasType` set, `operands` must not be empty: its first entry is the result type,
        // which SPIR-V places before the result id.
        in.w.push_back(operands[0]);
        in.w.push_back(id);
        in.w.insert(in.w.end(), operands.begin() + 1, operands.end());
        in.typePos = 0;
        in.resultPos = 1;
    } else {
        in.w.push_back(id);
        in.w.insert(in.w.end(), operands.begin(), operands.end());
        in.resultPos = 0;
    }
    for (uint16_t p : refPositions) {
        // Shifts operand positions past the inserted result id. For a typed composite 0, 1, 2
        // become words 0, 2, 3; without a type each position moves up by one.
        in.refs.push_back(static_cast<uint16_t>(hasType ? (p == 0 ? 0 : p + 1) : p + 1));
    }
    pending.push_back(in);
    return id;
}

// Placed last, new declarations follow the older ones they use. An older declaration edited to use
// a new id now precedes it, which SortGlobals puts right.
void osHlslSpirvModule::Flush()
{
    insts.insert(insts.begin() + static_cast<std::ptrdiff_t>(FirstFunction()), pending.begin(), pending.end());
    pending.clear();
    Touch();
}

uint32_t osHlslSpirvModule::VectorType(uint32_t component, uint32_t count)
{
    return count <= 1 ? component : FindOrAdd(spv::OpTypeVector, {component, count}, false, {0});
}

uint32_t osHlslSpirvModule::PointerType(uint32_t storage, uint32_t pointee)
{
    // The storage class is a literal, so only operand 1, the pointee, is marked as an id.
    return FindOrAdd(spv::OpTypePointer, {storage, pointee}, false, {1});
}

// `count` must equal the component count of `vectorType`; nothing here checks it. For 3 the
// operands are the type and three copies of the scalar, all four marked as ids.
uint32_t osHlslSpirvModule::Splat(uint32_t vectorType, uint32_t scalarConstant, uint32_t count)
{
    if (count <= 1) {
        return scalarConstant;
    }
    std::vector<uint32_t> ops{vectorType};
    std::vector<uint16_t> refs{0};
    for (uint32_t i = 0; i < count; ++i) {
        ops.push_back(scalarConstant);
        refs.push_back(static_cast<uint16_t>(i + 1));
    }
    return FindOrAdd(spv::OpConstantComposite, ops, true, refs);
}

// Rebuilds the id map only after a Touch, so a run of lookups between edits costs one pass over
// the module.
void osHlslSpirvModule::Reindex()
{
    if (!m_dirty) {
        return;
    }
    m_def.clear();
    for (size_t i = 0; i < insts.size(); ++i) {
        const uint32_t r = insts[i].Result();
        // Zero means the instruction has no result; SPIR-V never uses it as an id.
        if (r) {
            m_def[r] = i;
        }
    }
    m_dirty = false;
}

// Inserting just before the first global declaration puts the new entry after the existing
// annotations, where the SPIR-V layout requires it.
void osHlslSpirvModule::InsertAnnotation(const Inst& in)
{
    size_t pos = 0;
    while (pos < insts.size() && !IsGlobalDeclOp(insts[pos].op)) {
        ++pos;
    }
    insts.insert(insts.begin() + pos, in);
    Touch();
}

uint32_t osHlslSpirvModule::FloatType()
{
    return FindOrAdd(spv::OpTypeFloat, {32}, false, {});
}

uint32_t osHlslSpirvModule::UintType()
{
    // The second operand is the signedness, 0 for unsigned, so a signed 32-bit type does not
    // match.
    return FindOrAdd(spv::OpTypeInt, {32, 0}, false, {});
}

// `bits` is the raw pattern of a type at most 32 bits wide: 1.0f is passed as 0x3F800000.
uint32_t osHlslSpirvModule::Constant(uint32_t type, uint32_t bits)
{
    return FindOrAdd(spv::OpConstant, {type, bits}, true, {0});
}

uint32_t osHlslSpirvModule::BoolType()
{
    return FindOrAdd(spv::OpTypeBool, {}, false, {});
}
