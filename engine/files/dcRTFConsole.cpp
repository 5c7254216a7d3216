#include "engine/files/dcRTFConsole.h"

#include <string>

namespace {

// Caret codes 1 to 7; code 7, white on screen, is black on the white page.
const int kTableColours[7][3] = {
    {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {0, 0, 0},
};

const char kDocumentEnd[] = "}\r\n";

} // namespace

dcRTFConsole::dcRTFConsole(const dcString& fileName) : m_file(fileName, dcWriteFile::Stream)
{
    m_name = dcString::FromChars("dcEngine RTF console");

    std::string head = "{\\rtf1\r\n{\\colortbl;";
    for (const auto& c : kTableColours) {
        dcString entry = dcFormat("\\red%d\\green%d\\blue%d;", c[0] * 255, c[1] * 255, c[2] * 255);
        head.append(entry.c_str(), entry.Length());
    }
    head += "}\r\n";
    head += kDocumentEnd;
    m_file.Write(head.data(), static_cast<int32_t>(head.size()));
    m_file.Flush();
}

dcString dcRTFConsole::MakeParagraph(const dcString& text)
{
    std::string out = "\\cf0 ";
    const char* s = text.c_str();
    int32_t n = text.Length();
    for (int32_t i = 0; i < n && s[i] != '\0'; ++i) {
        char c = s[i];
        if (c == '^') {
            // A caret that ends the text (or is followed by its NUL) stays a caret.
            if (i + 1 >= n || s[i + 1] == '\0') {
                out += '^';
                continue;
            }
            char b = s[++i];
            if (b == '^')
                out += '^';
            else
                out += "\\cf" + std::to_string(static_cast<unsigned char>(b) - '0') + " ";
        } else if (c == '\\' || c == '{' || c == '}') {
            // Escaped so that no text can break the document's framing.
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    out += "\\par\r\n";
    out += kDocumentEnd;
    return dcString::FromBytes(out.data(), static_cast<int32_t>(out.size()));
}

void dcRTFConsole::Write(const dcString& text)
{
    // Step back over the closing brace that ends the document, write the
    // paragraph and close the document again.
    m_file.Skip(-(static_cast<int32_t>(sizeof kDocumentEnd) - 1));
    dcString para = MakeParagraph(text);
    m_file.Write(para.c_str(), para.Length());
    m_file.Flush();
}
