// The register layout of an HLSL program, done on the SPIR-V the front end
// made: constants get the original hardware's 16-byte registers (explicit
// register(cN) first, the rest packed in declaration order), int and bool
// constants become floats converted where they are read, samplers get their
// units, and the stage interface becomes private variables that the GLSL
// writer connects by semantic.
#include "os/hlslc/osHlslInternal.h"
#include "os/hlslc/osHlslSpirvModule.h"

#include <glslang/SPIRV/spirv.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {

// Lays out one shader through a single Layouter, whose Run calls four passes in a fixed order and
// stops at the first that fails. FindGlobals sorts the module's variables into constant block,
// samplers and stage interface; LayConstants places the constants and rewrites their reads;
// AssignSamplers needs those registers to build the combined constant table; PrivatiseInterface
// handles inputs and outputs. The passes share the member and variable lists and queue new types
// in the module, which Run flushes and sorts at the end. A failure adds its text to the log, and
// the caller's words are replaced only on success.
constexpr int32_t kRegisterBytes = 16;

using Inst = osHlslSpirvInst;
using Module = osHlslSpirvModule;

// Works on references, so the module, profile, front-end info, layout and log must outlive it. One
// object serves one Run: the lists below fill up as the passes go and are not cleared.
class Layouter {
public:
    Layouter(Module& m, const osHlslProfile& profile, const osHlslFrontInfo& front, osHlslLayout& layout,
             std::string& log)
        : m_m(m), m_profile(profile), m_front(front), m_layout(layout), m_log(log)
    {
    }

    bool Run();

private:
    // One member of the constant block, at the same index as in the block's SPIR-V struct; access
    // chains rely on that index to find it.
    struct Member {
        uint32_t type = 0;
        std::string name;
        bool rowMajor = false;
        bool used = false;
        // Stays 0 for a member the program does not read, since such members are neither checked
        // nor placed.
        int32_t registers = 0;
        // First register of the member. -1 means not placed yet, which is how the packing pass
        // tells the rest from the explicitly placed ones.
        int32_t reg = -1;
        // Points into the front end's constant list, not owned; null when that list has no entry
        // of this name.
        const osHlslDecl* decl = nullptr;
        // Set once the type has been swapped for its float twin; ConvertReads rewrites only chains
        // that reach such members.
        bool twin = false;
    };
    // What ConvertReads knows about a pointer into a converted constant: the float type now behind
    // it, and the number type the source declared, which the SPIR-V type no longer tells.
    struct TwinPtr {
        uint32_t pointee = 0; // the float type behind the pointer
        osHlslScalar scalar = osHlslScalar::Int;
    };

    // Returns false in each case, so a pass can log and leave with one return statement.
    bool Fail(const std::string& text)
    {
        m_log += text;
        m_log += "\n";
        return false;
    }

    bool FindGlobals();
    bool LayConstants();
    bool AssignSamplers();
    bool PrivatiseInterface();

    int32_t Registers(uint32_t type, bool rowMajor);
    void LayType(uint32_t type, bool rowMajor);
    uint32_t TwinOf(uint32_t type, int32_t registersPerElement);
    bool ConvertReads();
    uint32_t ConstantValue(uint32_t id);
    uint32_t Walk(uint32_t pointee, const Inst& chain, size_t firstIndex);
    void Describe(osHlslConstant& c, uint32_t type, bool rowMajor, int32_t reg, osHlslScalar scalar);

    Module& m_m;
    const osHlslProfile& m_profile;
    const osHlslFrontInfo& m_front;
    osHlslLayout& m_layout;
    std::string& m_log;

    // Id of the block variable. 0 means the program has no constant block, which works as a marker
    // because 0 is not a valid SPIR-V id.
    uint32_t m_blockVar = 0;
    uint32_t m_blockType = 0;
    std::vector<Member> m_members;
    std::vector<uint32_t> m_samplerVars;
    std::vector<uint32_t> m_ioVars;
    // Keyed by the result id of an access chain. A chain enters the map when ConvertReads retypes
    // it, so later chains and loads built on it can be recognised.
    std::map<uint32_t, TwinPtr> m_twinPtrs;
};

// The result points into the list and is valid as long as the list is unchanged. Callers must
// handle null, which stands for a name the front end did not report.
const osHlslDecl* FindDecl(const std::vector<osHlslDecl>& list, const std::string& name)
{
    for (const osHlslDecl& d : list) {
        if (d.name == name) {
            return &d;
        }
    }
    return nullptr;
}

bool Layouter::FindGlobals()
{
    // SPIR-V puts module-scope variables before the first function, so the scan can stop there and
    // does not meet function locals.
    const size_t end = m_m.FirstFunction();
    for (size_t i = 0; i < end; ++i) {
        const Inst& in = m_m.insts[i];
        if (in.op != spv::OpVariable) {
            continue;
        }
        const uint32_t storage = in.w[2];
        const Inst* ptr = m_m.Def(in.w[0]);
        // A pointer type holds its result id, storage class and target type in that order, so word
        // 2 is the type behind the variable.
        const uint32_t pointee = ptr ? ptr->w[2] : 0;
        if (storage == spv::StorageClassUniform || storage == spv::StorageClassStorageBuffer ||
            storage == spv::StorageClassPushConstant) {
            const std::string name = m_m.Name(pointee);
            // One block named $Global is accepted. A second block fails even under that name,
            // because the later passes keep a single block variable and member list.
            if (name != "$Global" || m_blockVar) {
                return Fail("constant buffer \"" + name + "\" is not supported; declare constants at global scope");
            }
            m_blockVar = in.Result();
            m_blockType = pointee;
        } else if (storage == spv::StorageClassUniformConstant) {
            m_samplerVars.push_back(in.Result());
        } else if (storage == spv::StorageClassInput || storage == spv::StorageClassOutput) {
            m_ioVars.push_back(in.Result());
        }
    }
    return true;
}

// Counts the 16-byte registers a type fills, recursing through arrays and structs, or gives -1
// when it has no layout here. Scalars and vectors take a whole register however few components
// they have. The count must agree with the strides and offsets LayType writes, as both walk the
// same types.
int32_t Layouter::Registers(uint32_t type, bool rowMajor)
{
    const Inst* t = m_m.Def(type);
    if (!t) {
        return -1;
    }
    switch (t->op) {
    case spv::OpTypeFloat:
    case spv::OpTypeInt:
    case spv::OpTypeBool:
    case spv::OpTypeVector:
        return 1;
    case spv::OpTypeMatrix: {
        // Each register holds one vector as it lies in memory: the rows of a
        // row-major SPIR-V matrix, which is how column_major HLSL arrives.
        const Inst* column = m_m.Def(t->w[1]);
        const int32_t rows = column && column->op == spv::OpTypeVector ? static_cast<int32_t>(column->w[2]) : 1;
        // A SPIR-V matrix of 4 columns of 3-component vectors takes 3 registers when row-major and
        // 4 otherwise.
        return rowMajor ? rows : static_cast<int32_t>(t->w[2]);
    }
    case spv::OpTypeArray: {
        const int32_t length = static_cast<int32_t>(ConstantValue(t->w[2]));
        const int32_t each = Registers(t->w[1], rowMajor);
        // A length of 0 also covers a length that is not a plain constant, since ConstantValue
        // gives 0 for it. An array of 5 elements of 3 registers takes 15, with no shortening for
        // the last element.
        return each < 0 || length <= 0 ? -1 : length * each;
    }
    case spv::OpTypeStruct: {
        int32_t total = 0;
        const uint32_t id = t->w[0];
        const std::vector<uint32_t> members(t->w.begin() + 1, t->w.end());
        for (size_t k = 0; k < members.size(); ++k) {
            // A struct member follows its own row-major decoration, not the flag passed in for the
            // struct.
            const int32_t r =
                Registers(members[k], m_m.MemberDecoration(id, static_cast<uint32_t>(k), spv::DecorationRowMajor));
            if (r < 0) {
                return -1;
            }
            total += r;
        }
        return total;
    }
    default:
        return -1;
    }
}

// Strides and member offsets inside a type, one register per vector.
void Layouter::LayType(uint32_t type, bool rowMajor)
{
    const Inst* t = m_m.Def(type);
    if (!t) {
        return;
    }
    if (t->op == spv::OpTypeArray) {
        const uint32_t element = t->w[1];
        // The stride is whole registers even for small elements: a float array steps by 16 bytes,
        // and an array of 3-register matrices by 48.
        m_m.SetDecoration(type, spv::DecorationArrayStride,
                          static_cast<uint32_t>(kRegisterBytes * Registers(element, rowMajor)));
        LayType(element, rowMajor);
    } else if (t->op == spv::OpTypeStruct) {
        const std::vector<uint32_t> members(t->w.begin() + 1, t->w.end());
        // Offsets restart at 0 inside the struct because SPIR-V member offsets are relative to it.
        // Members of 1, 3 and 1 registers land at bytes 0, 16 and 64.
        int32_t reg = 0;
        for (size_t k = 0; k < members.size(); ++k) {
            const uint32_t index = static_cast<uint32_t>(k);
            const bool memberRowMajor = m_m.MemberDecoration(type, index, spv::DecorationRowMajor);
            m_m.SetMemberDecoration(type, index, spv::DecorationOffset, static_cast<uint32_t>(reg * kRegisterBytes));
            // The decoration is rewritten only where it already exists, so members without a
            // matrix do not gain one.
            if (m_m.MemberDecoration(type, index, spv::DecorationMatrixStride)) {
                m_m.SetMemberDecoration(type, index, spv::DecorationMatrixStride, kRegisterBytes);
            }
            LayType(members[k], memberRowMajor);
            reg += Registers(members[k], memberRowMajor);
        }
    }
}

// Reads the low word of a plain constant. Anything else gives 0, which looks the same as a true
// zero, so callers either treat 0 as an error, as for array lengths, or use it for struct indices,
// which SPIR-V requires to be constants.
uint32_t Layouter::ConstantValue(uint32_t id)
{
    const Inst* c = m_m.Def(id);
    if (!c || c->op != spv::OpConstant || c->w.size() < 3) {
        return 0;
    }
    return c->w[2];
}

// The float type that stands for an int, uint or bool type in the register
// file; the type itself when it holds floats already.
uint32_t Layouter::TwinOf(uint32_t type, int32_t registersPerElement)
{
    const Inst* t = m_m.Def(type);
    if (!t) {
        return type;
    }
    // Recurses to the component type and rebuilds outwards, so an array of 3-component int vectors
    // becomes an array of 3-component float vectors. Getting the same id back is the caller's sign
    // that nothing needs converting. Structs and matrices come back unchanged.
    switch (t->op) {
    case spv::OpTypeInt:
    case spv::OpTypeBool:
        return m_m.FloatType();
    case spv::OpTypeVector: {
        const uint32_t count = t->w[2];
        const uint32_t component = t->w[1];
        const uint32_t twin = TwinOf(component, 1);
        return twin == component ? type : m_m.VectorType(twin, count);
    }
    case spv::OpTypeArray: {
        const uint32_t element = t->w[1];
        const uint32_t length = t->w[2];
        const uint32_t twin = TwinOf(element, 1);
        if (twin == element) {
            return type;
        }
        // A new array type: an equal one elsewhere may carry no stride.
        Inst in;
        in.op = spv::OpTypeArray;
        const uint32_t id = m_m.NewId();
        in.w = {id, twin, length};
        in.resultPos = 0;
        // Word positions that hold ids: the element type and the length. The length id is reused,
        // so the twin has as many elements as the original.
        in.refs = {1, 2};
        m_m.pending.push_back(in);
        m_m.SetDecoration(id, spv::DecorationArrayStride, static_cast<uint32_t>(kRegisterBytes * registersPerElement));
        return id;
    }
    default:
        return type;
    }
}

bool Layouter::LayConstants()
{
    if (!m_blockVar) {
        return true;
    }
    const Inst* st = m_m.Def(m_blockType);
    if (!st || st->op != spv::OpTypeStruct) {
        return Fail("the constant block is malformed");
    }
    // Copied, because the struct's own words are changed further down when a member gets its twin
    // type.
    const std::vector<uint32_t> types(st->w.begin() + 1, st->w.end());
    m_members.resize(types.size());
    for (size_t k = 0; k < types.size(); ++k) {
        Member& mb = m_members[k];
        mb.type = types[k];
        mb.name = m_m.MemberName(m_blockType, static_cast<uint32_t>(k));
        mb.rowMajor = m_m.MemberDecoration(m_blockType, static_cast<uint32_t>(k), spv::DecorationRowMajor);
        mb.decl = FindDecl(m_front.constants, mb.name);
    }

    // Which members the program reads.
    const size_t fnStart = m_m.FirstFunction();
    // Only instructions inside functions count as reads; names and decorations of the block come
    // earlier in the module and must not keep a constant alive.
    for (size_t i = fnStart; i < m_m.insts.size(); ++i) {
        const Inst& in = m_m.insts[i];
        for (uint16_t p : in.refs) {
            if (in.w[p] != m_blockVar) {
                continue;
            }
            // An access chain based on the block names the member in its first index, so just that
            // member is marked. Any other use, such as loading the whole block, could reach every
            // member, so all of them are kept.
            if ((in.op == spv::OpAccessChain || in.op == spv::OpInBoundsAccessChain) && p == 2 && in.w.size() > 3) {
                const uint32_t member = ConstantValue(in.w[3]);
                if (member < m_members.size()) {
                    m_members[member].used = true;
                }
            } else {
                for (Member& mb : m_members) {
                    mb.used = true;
                }
            }
        }
    }

    // Register counts, then the explicit registers, then the rest.
    const int32_t fileSize = m_profile.floatRegisters;
    std::vector<bool> taken(static_cast<size_t>(std::max(fileSize, 1)), false);
    // Unused members are skipped before the type checks, so an unsupported type that is declared
    // but not read does not fail the program.
    for (Member& mb : m_members) {
        if (!mb.used) {
            continue;
        }
        if (mb.decl && mb.decl->intInStruct) {
            return Fail("constant " + mb.name + ": structures with int or bool members are not supported");
        }
        if (mb.decl && mb.decl->scalar == osHlslScalar::Other) {
            return Fail("constant " + mb.name + ": type is not supported");
        }
        mb.registers = Registers(mb.type, mb.rowMajor);
        if (mb.registers <= 0) {
            return Fail("constant " + mb.name + ": type is not supported");
        }
    }
    // Explicit registers go first, so a constant declared earlier without a register cannot take a
    // place that a later one asks for.
    for (Member& mb : m_members) {
        if (!mb.used || !mb.decl || mb.decl->explicitRegister < 0) {
            continue;
        }
        const int32_t r = mb.decl->explicitRegister;
        // This bound also keeps the index into taken within range in the loop below.
        if (r + mb.registers > fileSize) {
            return Fail("constant " + mb.name + " at c" + std::to_string(r) + " needs " +
                        std::to_string(mb.registers) + " registers; the profile has " + std::to_string(fileSize));
        }
        for (int32_t k = r; k < r + mb.registers; ++k) {
            if (taken[k]) {
                return Fail("constant " + mb.name + " overlaps another constant at c" + std::to_string(k));
            }
            taken[k] = true;
        }
        mb.reg = r;
    }
    // First fit from c0 for each remaining member, in block order. Since the search restarts at
    // c0, a small constant can still fill a gap that a larger one before it had to skip.
    for (Member& mb : m_members) {
        if (!mb.used || mb.reg >= 0) {
            continue;
        }
        int32_t start = -1;
        for (int32_t r = 0; r + mb.registers <= fileSize && start < 0; ++r) {
            bool free = true;
            for (int32_t k = r; k < r + mb.registers; ++k) {
                if (taken[k]) {
                    free = false;
                    // The loop's own increment then steps past the taken register. With c2 taken
                    // and 3 registers needed, the try at c0 fails at k = 2, r becomes 3, and c3 to
                    // c5 are tried next.
                    r = k; // resume after the taken register
                    break;
                }
            }
            if (free) {
                start = r;
            }
        }
        if (start < 0) {
            return Fail("constant " + mb.name + " does not fit in the " + std::to_string(fileSize) +
                        " constant registers of the profile");
        }
        for (int32_t k = start; k < start + mb.registers; ++k) {
            taken[k] = true;
        }
        mb.reg = start;
    }

    // Numbers other than floats become floats in the register file.
    for (size_t k = 0; k < m_members.size(); ++k) {
        Member& mb = m_members[k];
        if (!mb.used) {
            continue;
        }
        const Inst* t = m_m.Def(mb.type);
        // The stride needs the registers of one element, not of the whole array: for an int array
        // of 4 the element takes 1 register, so the twin gets a stride of 16 bytes.
        const uint32_t element = t && t->op == spv::OpTypeArray ? t->w[1] : mb.type;
        const uint32_t twin = TwinOf(mb.type, Registers(element, mb.rowMajor));
        if (twin != mb.type) {
            mb.twin = true;
            mb.type = twin;
            // The block's struct now holds the float type.
            const int32_t si = m_m.DefIndex(m_blockType);
            // Word 0 of the struct is its own id, so member k sits at word 1 + k. The twin takes
            // the same number of registers, which keeps the placement made above valid.
            m_m.insts[si].w[1 + k] = twin;
        }
    }

    // Offsets: every used member at its register; the unused ones are never
    // read and sit at 0.
    for (size_t k = 0; k < m_members.size(); ++k) {
        Member& mb = m_members[k];
        const uint32_t index = static_cast<uint32_t>(k);
        m_m.SetMemberDecoration(m_blockType, index, spv::DecorationOffset,
                                static_cast<uint32_t>(mb.used ? mb.reg * kRegisterBytes : 0));
        if (m_m.MemberDecoration(m_blockType, index, spv::DecorationMatrixStride)) {
            m_m.SetMemberDecoration(m_blockType, index, spv::DecorationMatrixStride, kRegisterBytes);
        }
        if (mb.used) {
            // Runs after the twin types are in place, so strides are written to the types the
            // block now holds.
            LayType(mb.type, mb.rowMajor);
            // One past the highest register in use, gaps included: a 3-register constant at c4
            // makes this at least 7.
            m_layout.registersUsed = std::max(m_layout.registersUsed, mb.reg + mb.registers);
        }
    }
    m_layout.hasRegisterBlock = std::any_of(m_members.begin(), m_members.end(), [](const Member& mb) { return mb.used; });
    // Must come last, since it follows access chains through the member types as they are after
    // the swap.
    return ConvertReads();
}

// Type reached by following an access chain's indices from `pointee`.
uint32_t Layouter::Walk(uint32_t pointee, const Inst& chain, size_t firstIndex)
{
    // Each index steps one level down, and firstIndex skips those already resolved. Two indices
    // into an array of float vectors lead to the vector and then to float; with no index left the
    // pointee itself comes back. A result of 0 reports a type that cannot be indexed or a bad
    // member.
    uint32_t type = pointee;
    for (size_t k = firstIndex; k < chain.w.size(); ++k) {
        const Inst* t = m_m.Def(type);
        if (!t) {
            return 0;
        }
        if (t->op == spv::OpTypeArray || t->op == spv::OpTypeVector || t->op == spv::OpTypeMatrix) {
            type = t->w[1];
        } else if (t->op == spv::OpTypeStruct) {
            const uint32_t member = ConstantValue(chain.w[k]);
            // The words hold the struct's id and then its members, so a struct of 3 members has 4
            // words and index 3 is the first one refused.
            if (member + 1 >= t->w.size()) {
                return 0;
            }
            type = t->w[1 + member];
        } else {
            return 0;
        }
    }
    return type;
}

// Reads of int, uint and bool constants load the float and convert it.
bool Layouter::ConvertReads()
{
    if (std::none_of(m_members.begin(), m_members.end(), [](const Member& mb) { return mb.twin; })) {
        return true;
    }
    // One forward pass is enough, because a chain stands before the loads and further chains that
    // use its result, so its map entry exists by the time they are met.
    for (size_t i = m_m.FirstFunction(); i < m_m.insts.size(); ++i) {
        Inst& in = m_m.insts[i];
        const bool chain = in.op == spv::OpAccessChain || in.op == spv::OpInBoundsAccessChain;
        if (chain && in.w.size() > 3 && in.w[2] == m_blockVar) {
            const uint32_t member = ConstantValue(in.w[3]);
            if (member >= m_members.size() || !m_members[member].twin) {
                continue;
            }
            const Member& mb = m_members[member];
            // Word 3 chose the member, so the walk starts from the member's type at word 4.
            const uint32_t pointee = Walk(mb.type, in, 4);
            if (!pointee) {
                return Fail("constant " + mb.name + ": unsupported access");
            }
            TwinPtr tp;
            tp.pointee = pointee;
            tp.scalar = mb.decl ? mb.decl->scalar : osHlslScalar::Int;
            // The chain's result type must name the float type, or it would no longer match what
            // the retyped block holds at that place.
            in.w[0] = m_m.PointerType(spv::StorageClassUniform, pointee);
            m_twinPtrs[in.Result()] = tp;
            continue;
        }
        // A chain built on an earlier converted chain. Its indices start at word 3, as there is no
        // block member to choose, and it inherits the declared number type.
        if (chain && in.w.size() > 2 && m_twinPtrs.count(in.w[2])) {
            const TwinPtr base = m_twinPtrs[in.w[2]];
            const uint32_t pointee = Walk(base.pointee, in, 3);
            if (!pointee) {
                return Fail("unsupported access to an int or bool constant");
            }
            TwinPtr tp = base;
            tp.pointee = pointee;
            in.w[0] = m_m.PointerType(spv::StorageClassUniform, pointee);
            m_twinPtrs[in.Result()] = tp;
            continue;
        }
        if (in.op == spv::OpLoad && m_twinPtrs.count(in.w[2])) {
            const TwinPtr tp = m_twinPtrs[in.w[2]];
            const Inst* pt = m_m.Def(tp.pointee);
            // The conversions below work on a scalar or a vector, so a load of a whole array
            // cannot be turned into one instruction.
            if (!pt || (pt->op != spv::OpTypeFloat && pt->op != spv::OpTypeVector)) {
                return Fail("an int or bool constant array or structure is read as a whole; read its elements");
            }
            // For a scalar the count is 1, and VectorType and Splat must then yield the plain type
            // and value.
            const uint32_t count = pt->op == spv::OpTypeVector ? pt->w[2] : 1;
            const uint32_t origType = m_m.insts[i].w[0];
            const uint32_t origResult = m_m.insts[i].w[1];
            const uint32_t loaded = m_m.NewId();
            m_m.insts[i].w[0] = tp.pointee;
            // The load gets a fresh id and the conversion takes over the old one, so later
            // instructions that use the value need no change.
            m_m.insts[i].w[1] = loaded;
            std::vector<Inst> after;
            // A bool cannot share the integer conversion, which cuts off the fraction: 0.5 would
            // turn into 0, while the comparison makes it 1. The unordered comparison also counts
            // NaN as true.
            if (tp.scalar == osHlslScalar::Bool) {
                // Non-zero is true; the program then compares with 0 as before.
                const uint32_t boolType = m_m.VectorType(m_m.BoolType(), count);
                const uint32_t floatZero = m_m.Splat(tp.pointee, m_m.Constant(m_m.FloatType(), 0), count);
                const uint32_t uintType = m_m.UintType();
                const uint32_t one = m_m.Splat(origType, m_m.Constant(uintType, 1), count);
                const uint32_t zero = m_m.Splat(origType, m_m.Constant(uintType, 0), count);
                const uint32_t cmp = m_m.NewId();
                Inst c;
                c.op = spv::OpFUnordNotEqual;
                c.w = {boolType, cmp, loaded, floatZero};
                c.typePos = 0;
                c.resultPos = 1;
                c.refs = {0, 2, 3};
                Inst s;
                s.op = spv::OpSelect;
                s.w = {origType, origResult, cmp, one, zero};
                s.typePos = 0;
                s.resultPos = 1;
                s.refs = {0, 2, 3, 4};
                after.push_back(c);
                after.push_back(s);
            } else {
                Inst c;
                // Both conversions round towards zero, so a register holding 2.7 reads as 2.
                c.op = tp.scalar == osHlslScalar::Uint ? spv::OpConvertFToU : spv::OpConvertFToS;
                c.w = {origType, origResult, loaded};
                c.typePos = 0;
                c.resultPos = 1;
                c.refs = {0, 2};
                after.push_back(c);
            }
            // The insertion can move the whole instruction list, so references and pointers into
            // it taken earlier in this step must not be used after it.
            m_m.insts.insert(m_m.insts.begin() + static_cast<std::ptrdiff_t>(i) + 1, after.begin(), after.end());
            m_m.Touch();
            // Steps over the inserted instructions; the loop then goes on with the one that
            // followed the load.
            i += after.size();
            continue;
        }
        // Whatever else touches a converted pointer, such as passing it to a function, would still
        // expect the old type, so it is refused. So is any use of the block itself other than
        // through a chain.
        for (uint16_t p : in.refs) {
            if (m_twinPtrs.count(in.w[p]) || (in.w[p] == m_blockVar && !chain)) {
                return Fail("unsupported use of an int or bool constant");
            }
        }
    }
    return true;
}

// Fills in a table entry whose name the caller has set. It runs after the twin types are in place,
// so the type alone would say float and the declared number type has to come in as scalar.
void Layouter::Describe(osHlslConstant& c, uint32_t type, bool rowMajor, int32_t reg, osHlslScalar scalar)
{
    const Inst* t = m_m.Def(type);
    c.registerSet = osHlslRegisterSet::Float4;
    c.registerIndex = reg;
    c.registerCount = Registers(type, rowMajor);
    c.elements = 1;
    if (t && t->op == spv::OpTypeArray) {
        const int32_t length = static_cast<int32_t>(ConstantValue(t->w[2]));
        const int32_t each = Registers(t->w[1], rowMajor);
        // The array's entry borrows its shape from its first element, then lists the elements one
        // by one. With 4 registers each from c8, element 2 is described at c16.
        osHlslConstant element;
        element.name = c.name;
        Describe(element, t->w[1], rowMajor, reg, scalar);
        c.klass = element.klass;
        c.type = element.type;
        c.rows = element.rows;
        c.columns = element.columns;
        c.members = element.members;
        c.elements = length;
        for (int32_t j = 0; j < length; ++j) {
            osHlslConstant e;
            e.name = c.name;
            Describe(e, t->w[1], rowMajor, reg + j * each, scalar);
            c.elementList.push_back(e);
        }
        return;
    }
    // Int and uint share one table type; what is left counts as float.
    const int32_t numberType = scalar == osHlslScalar::Bool ? osHlslType::Bool
                               : (scalar == osHlslScalar::Int || scalar == osHlslScalar::Uint) ? osHlslType::Int
                                                                                                 : osHlslType::Float;
    if (!t) {
        return;
    }
    switch (t->op) {
    case spv::OpTypeVector:
        c.klass = osHlslClass::Vector;
        c.type = numberType;
        c.rows = 1;
        c.columns = static_cast<int32_t>(t->w[2]);
        break;
    case spv::OpTypeMatrix: {
        // The SPIR-V matrix is the written one transposed: its columns are
        // the written rows.
        const Inst* column = m_m.Def(t->w[1]);
        c.klass = rowMajor ? osHlslClass::MatrixColumns : osHlslClass::MatrixRows;
        c.type = osHlslType::Float;
        // A SPIR-V matrix of 4 columns of 3-component vectors is listed as 4 rows by 3 columns,
        // whichever way it is stored; storage shows in the class and the register count.
        c.rows = static_cast<int32_t>(t->w[2]);
        c.columns = column && column->op == spv::OpTypeVector ? static_cast<int32_t>(column->w[2]) : 1;
        break;
    }
    case spv::OpTypeStruct: {
        c.klass = osHlslClass::Struct;
        c.type = osHlslType::Void;
        c.rows = 1;
        c.columns = 1;
        int32_t r = reg;
        for (size_t k = 1; k < t->w.size(); ++k) {
            const uint32_t index = static_cast<uint32_t>(k - 1);
            const bool memberRowMajor = m_m.MemberDecoration(type, index, spv::DecorationRowMajor);
            osHlslConstant mc;
            mc.name = m_m.MemberName(type, index);
            // Float is right for members because LayConstants refuses used structs that the front
            // end marks as holding int or bool.
            Describe(mc, t->w[k], memberRowMajor, r, osHlslScalar::Float);
            // Moves on by the count Describe has just filled in, which gives the same places as
            // the offsets from LayType.
            r += mc.registerCount;
            c.members.push_back(mc);
        }
        break;
    }
    default:
        c.klass = osHlslClass::Scalar;
        c.type = numberType;
        c.rows = 1;
        c.columns = 1;
        break;
    }
}

// Gives each used sampler its texture units, then builds the table of constants and samplers.
// LayConstants must have run before, because the table records the registers it chose.
bool Layouter::AssignSamplers()
{
    struct Sampler {
        uint32_t var;
        std::string name;
        int32_t units;
        int32_t type;
        // -1 marks a sampler without a unit yet, just as reg does for constants.
        int32_t unit = -1;
        const osHlslDecl* decl;
    };
    std::vector<Sampler> samplers;
    const size_t fnStart = m_m.FirstFunction();
    for (uint32_t var : m_samplerVars) {
        bool used = false;
        for (size_t i = fnStart; i < m_m.insts.size() && !used; ++i) {
            for (uint16_t p : m_m.insts[i].refs) {
                if (m_m.insts[i].w[p] == var) {
                    used = true;
                    break;
                }
            }
        }
        // An unused sampler takes no unit and gets no table entry, so it cannot push the others
        // past the profile's limit.
        if (!used) {
            continue;
        }
        Sampler s;
        s.var = var;
        s.name = m_m.Name(var);
        s.decl = FindDecl(m_front.samplers, s.name);
        const Inst* ptr = m_m.Def(m_m.Def(var)->w[0]);
        uint32_t type = ptr ? ptr->w[2] : 0;
        s.units = 1;
        const Inst* t = m_m.Def(type);
        if (t && t->op == spv::OpTypeArray) {
            // A sampler array needs one unit per element, all in a row.
            s.units = static_cast<int32_t>(ConstantValue(t->w[2]));
            type = t->w[1];
            t = m_m.Def(type);
        }
        if (!t || t->op != spv::OpTypeSampledImage) {
            return Fail("uniform " + s.name + ": only sampler1D/2D/3D/CUBE (or sampler) objects are supported");
        }
        const Inst* image = m_m.Def(t->w[1]);
        const uint32_t dim = image ? image->w[2] : 99;
        switch (dim) {
        case spv::Dim1D:
            s.type = osHlslType::Sampler1D;
            break;
        case spv::Dim2D:
            s.type = osHlslType::Sampler2D;
            break;
        case spv::Dim3D:
            s.type = osHlslType::Sampler3D;
            break;
        case spv::DimCube:
            s.type = osHlslType::SamplerCube;
            break;
        default:
            return Fail("sampler " + s.name + ": unsupported texture type");
        }
        samplers.push_back(s);
    }
    std::vector<bool> taken(static_cast<size_t>(std::max(m_profile.samplers, 1)), false);
    // The same two steps as for constants: explicit units first, then the rest at the lowest free
    // place. With s0 taken explicitly, an array of 2 goes to s1 and s2.
    for (Sampler& s : samplers) {
        if (!s.decl || s.decl->explicitRegister < 0) {
            continue;
        }
        const int32_t u = s.decl->explicitRegister;
        if (u + s.units > m_profile.samplers) {
            return Fail("sampler " + s.name + " at s" + std::to_string(u) + " is beyond the " +
                        std::to_string(m_profile.samplers) + " samplers of the profile");
        }
        for (int32_t k = u; k < u + s.units; ++k) {
            if (taken[k]) {
                return Fail("sampler " + s.name + " overlaps another sampler at s" + std::to_string(k));
            }
            taken[k] = true;
        }
        s.unit = u;
    }
    for (Sampler& s : samplers) {
        if (s.unit >= 0) {
            continue;
        }
        for (int32_t u = 0; u + s.units <= m_profile.samplers && s.unit < 0; ++u) {
            bool free = true;
            for (int32_t k = u; k < u + s.units; ++k) {
                free = free && !taken[k];
            }
            if (free) {
                s.unit = u;
            }
        }
        if (s.unit < 0) {
            return Fail("sampler " + s.name + " does not fit in the " + std::to_string(m_profile.samplers) +
                        " samplers of the profile");
        }
        for (int32_t k = s.unit; k < s.unit + s.units; ++k) {
            taken[k] = true;
        }
    }

    // The table: constants and samplers in declaration order.
    struct Entry {
        int64_t order;
        osHlslConstant c;
    };
    std::vector<Entry> entries;
    // Entries the front end did not declare get rising numbers from here, so they follow declared
    // ones with smaller order values and keep their own sequence, constants before samplers.
    int64_t fallback = 1 << 30;
    for (Member& mb : m_members) {
        if (!mb.used) {
            continue;
        }
        Entry e;
        e.order = mb.decl ? mb.decl->order : fallback++;
        e.c.name = mb.name;
        Describe(e.c, mb.type, mb.rowMajor, mb.reg, mb.decl ? mb.decl->scalar : osHlslScalar::Float);
        e.c.explicitRegister = mb.decl && mb.decl->explicitRegister >= 0;
        entries.push_back(e);
    }
    // The chosen unit goes into the module as the binding as well as into the table, so both tell
    // the same number.
    for (Sampler& s : samplers) {
        m_m.SetDecoration(s.var, spv::DecorationBinding, static_cast<uint32_t>(s.unit));
        m_m.RemoveDecoration(s.var, spv::DecorationDescriptorSet);
        Entry e;
        e.order = s.decl ? s.decl->order : fallback++;
        e.c.name = s.name;
        e.c.registerSet = osHlslRegisterSet::Sampler;
        e.c.registerIndex = s.unit;
        e.c.registerCount = s.units;
        e.c.klass = osHlslClass::Object;
        e.c.type = s.type;
        e.c.elements = s.units;
        e.c.explicitRegister = s.decl && s.decl->explicitRegister >= 0;
        if (s.units > 1) {
            for (int32_t j = 0; j < s.units; ++j) {
                osHlslConstant el = e.c;
                el.registerIndex = s.unit + j;
                el.registerCount = 1;
                el.elements = 1;
                e.c.elementList.push_back(el);
            }
        }
        entries.push_back(e);
    }
    // Constants and samplers were added as two groups; sorting by declaration order mixes them
    // back as the source has them.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (Entry& e : entries) {
        m_layout.constants.push_back(std::move(e.c));
    }
    return true;
}

bool Layouter::PrivatiseInterface()
{
    std::set<uint32_t> privatised;
    // Index 0 is for inputs and 1 for outputs, so a semantic may appear once on each side but not
    // twice on the same one.
    std::set<std::string> seen[2];
    for (uint32_t var : m_ioVars) {
        const Inst* vi = m_m.Def(var);
        const bool input = vi->w[2] == spv::StorageClassInput;
        uint32_t builtin = 0;
        if (m_m.Decoration(var, spv::DecorationBuiltIn, &builtin)) {
            if (builtin == spv::BuiltInPosition && !input) {
                m_layout.builtinPosition = true;
            } else if (builtin == spv::BuiltInFragDepth) {
                m_layout.builtinDepth = true;
            } else if (builtin == spv::BuiltInPointSize) {
                m_layout.builtinPointSize = true;
            }
            // Built-ins stay real interface variables; the layout just notes which of these the
            // shader has.
            continue;
        }
        const std::string raw = m_m.Semantic(var);
        // Duplicates are looked for after normalising, so two spellings that normalise to the same
        // semantic collide.
        const std::string semantic = osHlslNormaliseSemantic(raw);
        if (semantic.empty()) {
            return Fail(std::string(input ? "input " : "output ") + m_m.Name(var) + " has no semantic");
        }
        if (!seen[input ? 0 : 1].insert(semantic).second) {
            return Fail("semantic " + semantic + " is used twice");
        }
        const Inst* ptr = m_m.Def(vi->w[0]);
        const uint32_t pointee = ptr->w[2];
        const Inst* t = m_m.Def(pointee);
        osHlslIoVar io;
        io.semantic = semantic;
        io.input = input;
        uint32_t scalarType = pointee;
        io.components = 1;
        if (t && t->op == spv::OpTypeVector) {
            io.components = static_cast<int32_t>(t->w[2]);
            scalarType = t->w[1];
        }
        const Inst* s = m_m.Def(scalarType);
        // Matrices, arrays, structs and bools end here, because their scalar type is neither a
        // float nor an int.
        if (!s || (s->op != spv::OpTypeFloat && s->op != spv::OpTypeInt)) {
            return Fail("semantic " + semantic + ": only numbers and vectors can pass between stages");
        }
        io.scalar = s->op == spv::OpTypeFloat ? osHlslScalar::Float
                    : (s->w[2] ? osHlslScalar::Int : osHlslScalar::Uint);
        io.glslName = (input ? "osIn_" : "osOut_") + semantic;

        // Retype the variable and every pointer derived from it.
        const uint32_t newPtr = m_m.PointerType(spv::StorageClassPrivate, pointee);
        const int32_t vIndex = m_m.DefIndex(var);
        m_m.insts[vIndex].w[0] = newPtr;
        m_m.insts[vIndex].w[2] = spv::StorageClassPrivate;
        if (input && m_m.insts[vIndex].w.size() == 3) {
            // Zero at first, so no compiler takes the copy made in main()
            // for a read of something never written.
            const uint32_t zero = m_m.FindOrAdd(spv::OpConstantNull, {pointee}, true, {0});
            m_m.insts[vIndex].w.push_back(zero);
            // The initializer is an id, so its position has to be listed among the references too.
            m_m.insts[vIndex].refs.push_back(3);
        }
        // Starts with the variable and grows with each chain found, so a chain on top of a chain
        // is caught in the same forward pass. Loads and stores need no change, as they name the
        // value's type and not the pointer's.
        std::set<uint32_t> derived{var};
        for (size_t i = m_m.FirstFunction(); i < m_m.insts.size(); ++i) {
            Inst& in = m_m.insts[i];
            if ((in.op == spv::OpAccessChain || in.op == spv::OpInBoundsAccessChain) && derived.count(in.w[2])) {
                const Inst* oldPtr = m_m.Def(in.w[0]);
                const uint32_t target = oldPtr ? oldPtr->w[2] : 0;
                const uint32_t p = m_m.PointerType(spv::StorageClassPrivate, target);
                m_m.insts[i].w[0] = p;
                derived.insert(m_m.insts[i].Result());
            }
        }
        // Locations and interpolation modes belong to input and output variables and have no place
        // on a private one.
        m_m.RemoveDecoration(var, spv::DecorationLocation);
        m_m.RemoveDecoration(var, spv::DecorationComponent);
        m_m.RemoveDecoration(var, spv::DecorationFlat);
        m_m.RemoveDecoration(var, spv::DecorationNoPerspective);
        m_m.RemoveDecoration(var, spv::DecorationCentroid);
        m_m.RemoveDecoration(var, spv::DecorationSample);
        // The name in the module and the one in the layout must stay equal, as they tie the
        // variable to its entry. The prefix keeps an input and an output of one semantic apart.
        m_m.SetName(var, io.glslName);
        privatised.insert(var);
        (input ? m_layout.inputs : m_layout.outputs).push_back(io);
    }
    // Private variables are no part of the entry point's interface.
    for (Inst& in : m_m.insts) {
        if (in.op != spv::OpEntryPoint) {
            continue;
        }
        size_t nameWords = 0;
        osHlslSpirvString(in.w, 2, &nameWords);
        // The interface ids follow the name, which is padded to whole words: "main" with its
        // closing zero takes 2 words, so the ids start at word 4.
        const size_t firstId = 2 + nameWords;
        std::vector<uint32_t> w(in.w.begin(), in.w.begin() + static_cast<std::ptrdiff_t>(firstId));
        // Word 1 is the entry function's id. The other positions are taken from the new, shorter
        // list: if the middle one of three ids from word 4 is dropped, the kept ones sit at words
        // 4 and 5.
        std::vector<uint16_t> refs{1};
        for (size_t k = firstId; k < in.w.size(); ++k) {
            if (!privatised.count(in.w[k])) {
                refs.push_back(static_cast<uint16_t>(w.size()));
                w.push_back(in.w[k]);
            }
        }
        in.w = w;
        in.refs = refs;
    }
    return true;
}

bool Layouter::Run()
{
    // The order matters: the first pass finds what the others work on, and the sampler pass reads
    // the registers chosen by the constant pass. Evaluation stops at the first failure, leaving
    // the module partly changed.
    if (!FindGlobals() || !LayConstants() || !AssignSamplers() || !PrivatiseInterface()) {
        return false;
    }
    // The stages use different names and bindings for their registers, which keeps the two arrays
    // apart. A block whose members are all unread is still named here, while hasRegisterBlock
    // stays false.
    if (m_blockVar) {
        // The flattened register array takes the block's name.
        m_layout.registerArray = m_profile.stage == osHlslStage::Vertex ? "osVsReg" : "osPsReg";
        m_m.SetName(m_blockType, m_layout.registerArray);
        m_m.SetName(m_blockVar, m_layout.registerArray);
        m_m.SetDecoration(m_blockVar, spv::DecorationBinding,
                          m_profile.stage == osHlslStage::Vertex ? osHlslVertexRegisterBinding
                                                                  : osHlslPixelRegisterBinding);
        m_m.RemoveDecoration(m_blockVar, spv::DecorationDescriptorSet);
    }
    m_m.Flush();
    // The block's struct may now refer to a float type created after it, and SPIR-V needs a type
    // defined before it is used, so sorting has to follow the flush.
    m_m.SortGlobals();
    return true;
}

} // namespace

// Expects a fresh layout, since entries are appended to it. On failure it returns false with the
// reason added to the log; spirv is then untouched, but layout may be partly filled and should not
// be used.
bool osHlslLayoutSpirv(std::vector<uint32_t>& spirv, const osHlslProfile& profile, const osHlslFrontInfo& front,
                       osHlslLayout& layout, std::string& log)
{
    Module m;
    std::string error;
    if (!m.Parse(spirv, error)) {
        log += "internal: " + error + "\n";
        return false;
    }
    Layouter layouter(m, profile, front, layout, log);
    if (!layouter.Run()) {
        return false;
    }
    spirv = m.Words();
    return true;
}
