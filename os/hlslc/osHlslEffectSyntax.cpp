// Effect-file declarations in the players' programs: the original compiler
// took a program out of an effect file and ignored its texture objects and
// sampler states (the engine binds textures by sampler register), while
// glslang rejects both. They are blanked here, before glslang sees the text.
#include "os/hlslc/osHlslCompiler.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace {

enum class Kind { Identifier, Punct, Other, End };

struct Token {
    Kind kind = Kind::End;
    size_t begin = 0;
    size_t end = 0;
};

bool IsIdentStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Tokens of HLSL text, skipping blanks, comments and preprocessor lines.
// Copying a lexer saves its position, for a look ahead.
class Lexer {
public:
    explicit Lexer(const std::string& text) : m_t(&text) {}

    Token Next()
    {
        SkipSpace();
        const std::string& t = *m_t;
        Token tok;
        if (m_pos >= t.size())
            return tok;
        tok.begin = m_pos;
        m_lineStart = false;
        const char c = t[m_pos];
        if (IsIdentStart(c)) {
            while (m_pos < t.size() && IsIdentChar(t[m_pos]))
                ++m_pos;
            tok.kind = Kind::Identifier;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && m_pos + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[m_pos + 1])))) {
            ++m_pos;
            while (m_pos < t.size()) {
                const char d = t[m_pos];
                const bool exponentSign = (d == '+' || d == '-') && (t[m_pos - 1] == 'e' || t[m_pos - 1] == 'E');
                if (!IsIdentChar(d) && d != '.' && !exponentSign)
                    break;
                ++m_pos;
            }
            tok.kind = Kind::Other;
        } else if (c == '"' || c == '\'') {
            // A literal ends at its quote or, unterminated, at the line's end.
            ++m_pos;
            while (m_pos < t.size() && t[m_pos] != c && t[m_pos] != '\n')
                m_pos += t[m_pos] == '\\' && m_pos + 1 < t.size() && t[m_pos + 1] != '\n' ? 2 : 1;
            if (m_pos < t.size() && t[m_pos] == c)
                ++m_pos;
            tok.kind = Kind::Other;
        } else {
            ++m_pos;
            tok.kind = Kind::Punct;
        }
        tok.end = m_pos;
        return tok;
    }

    bool Is(const Token& tok, char c) const
    {
        return tok.kind == Kind::Punct && (*m_t)[tok.begin] == c;
    }

    // Whether an identifier is `word`, letters compared without case.
    bool IsWord(const Token& tok, const char* word) const
    {
        const size_t n = std::strlen(word);
        if (tok.kind != Kind::Identifier || tok.end - tok.begin != n)
            return false;
        for (size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>((*m_t)[tok.begin + i])) != word[i])
                return false;
        }
        return true;
    }

    // The effect files' texture types; Texture1D/2D/3D/Cube in that letter
    // case are the later interface's objects, which glslang takes.
    bool IsTextureType(const Token& tok) const
    {
        if (IsWord(tok, "texture"))
            return true;
        if (tok.kind != Kind::Identifier || (*m_t).compare(tok.begin, 7, "texture") != 0)
            return false;
        return IsWord(tok, "texture1d") || IsWord(tok, "texture2d") || IsWord(tok, "texture3d") ||
               IsWord(tok, "texturecube");
    }

    bool IsQualifier(const Token& tok) const
    {
        for (const char* q : {"uniform", "shared", "extern", "static", "const", "volatile"}) {
            if (tok.kind == Kind::Identifier && (*m_t).compare(tok.begin, tok.end - tok.begin, q) == 0)
                return true;
        }
        return false;
    }

private:
    void SkipSpace()
    {
        const std::string& t = *m_t;
        while (m_pos < t.size()) {
            const char c = t[m_pos];
            const char next = m_pos + 1 < t.size() ? t[m_pos + 1] : 0;
            if (c == '\n') {
                m_lineStart = true;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '\\' && next == '\n') {
                m_pos += 2;
            } else if (c == '/' && next == '/') {
                const size_t eol = t.find('\n', m_pos);
                m_pos = eol == std::string::npos ? t.size() : eol;
            } else if (c == '/' && next == '*') {
                const size_t close = t.find("*/", m_pos + 2);
                m_pos = close == std::string::npos ? t.size() : close + 2;
            } else if (c == '#' && m_lineStart) {
                // A directive runs to the end of its last continued line.
                while (m_pos < t.size() && t[m_pos] != '\n')
                    m_pos += t[m_pos] == '\\' && m_pos + 1 < t.size() ? 2 : 1;
            } else {
                return;
            }
        }
    }

    const std::string* m_t;
    size_t m_pos = 0;
    bool m_lineStart = true;
};

using Ranges = std::vector<std::pair<size_t, size_t>>;

void Add(Ranges& blank, const Token& tok)
{
    blank.emplace_back(tok.begin, tok.end);
}

// The rest of a texture declaration, through its ';': a semantic,
// annotations in <>, an initialiser. A '}' that closes nothing ends it
// unblanked (the declaration lacked its ';').
void BlankDeclaration(Lexer& lex, Ranges& blank)
{
    int nest = 0;
    bool annotation = false;
    for (Token tok = lex.Next(); tok.kind != Kind::End; tok = lex.Next()) {
        if (!annotation && nest == 0 && lex.Is(tok, '}'))
            return;
        Add(blank, tok);
        if (annotation) {
            annotation = !lex.Is(tok, '>');
        } else if (lex.Is(tok, '<') && nest == 0) {
            annotation = true;
        } else if (lex.Is(tok, '{') || lex.Is(tok, '(') || lex.Is(tok, '[')) {
            ++nest;
        } else if (lex.Is(tok, '}') || lex.Is(tok, ')') || lex.Is(tok, ']')) {
            nest -= nest > 0 ? 1 : 0;
        } else if (lex.Is(tok, ';') && nest == 0) {
            return;
        }
    }
}

// A sampler_state block after its '{', through the matching '}'.
void BlankBlock(Lexer& lex, Ranges& blank)
{
    int nest = 1;
    for (Token tok = lex.Next(); tok.kind != Kind::End; tok = lex.Next()) {
        Add(blank, tok);
        if (lex.Is(tok, '{'))
            ++nest;
        else if (lex.Is(tok, '}') && --nest == 0)
            return;
    }
}

} // namespace

void osHlslStripEffectSyntax(std::string& text)
{
    Ranges blank;
    Lexer lex(text);
    int depth = 0;               // braces of functions, structures, initialisers
    bool statementStart = true;  // the next global token begins a declaration
    bool onlyQualifiers = true;  // the declaration so far holds only qualifiers
    std::vector<Token> qualifiers;
    for (Token tok = lex.Next(); tok.kind != Kind::End; tok = lex.Next()) {
        if (depth > 0) {
            if (lex.Is(tok, '{')) {
                ++depth;
            } else if (lex.Is(tok, '}') && --depth == 0) {
                statementStart = true;
            }
            continue;
        }
        if (statementStart) {
            qualifiers.clear();
            onlyQualifiers = true;
            statementStart = false;
        }
        if (onlyQualifiers && lex.IsTextureType(tok)) {
            for (const Token& q : qualifiers)
                Add(blank, q);
            Add(blank, tok);
            BlankDeclaration(lex, blank);
            statementStart = true;
            continue;
        }
        if (lex.Is(tok, '=')) {
            Lexer ahead = lex;
            const Token state = ahead.Next();
            const Token open = ahead.Next();
            if (lex.IsWord(state, "sampler_state") && lex.Is(open, '{')) {
                Add(blank, tok);
                Add(blank, state);
                Add(blank, open);
                lex = ahead;
                BlankBlock(lex, blank);
                continue;
            }
        }
        if (onlyQualifiers && lex.IsQualifier(tok))
            qualifiers.push_back(tok);
        else
            onlyQualifiers = false;
        if (lex.Is(tok, ';') || lex.Is(tok, '}'))
            statementStart = true;
        else if (lex.Is(tok, '{'))
            depth = 1;
    }
    for (const auto& [begin, end] : blank) {
        for (size_t i = begin; i < end && i < text.size(); ++i) {
            if (text[i] != '\n' && text[i] != '\r')
                text[i] = ' ';
        }
    }
}
