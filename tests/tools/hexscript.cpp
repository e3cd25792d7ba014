// hexscript: runs the hex editor core from a script on standard input, one command per line,
// and prints one line per command. A developer tool for trying a case without a window.
//
//   data 10 21 32          SetData with these bytes ("data" alone clears)
//   mode insert|overwrite
//   area digits|text|address|none
//   caret POS NIBBLE       also: anchor POS NIBBLE
//   option +eoGroupUndo    or -eoGroupUndo; likewise the other options
//   limit N                UndoLimit
//   cmd NAME [ARG]         ExecuteCommand: ecChar takes a number, ecInsertHex the rest of the
//                          line, ecInsertBytes hex bytes, ecGotoXY/ecSelGotoXY "X Y"
//   type TEXT              each character of TEXT as typed
//   find TEXT [OPTION ...] ecFind; prints the status
//   replace FIND REPL [OPTION ...]   ecReplace; "" stands for an empty text
//   dump                   data, caret, anchor and Modified
//   clip                   the clipboard (text and binary)
//
// Lines starting with '#' and blank lines are ignored, as is everything after " #".
#include "controls/hexcore/hexeditorcore.h"
#include "controls/hexcore/hextext.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace quillmark;

namespace {

class ScriptView : public THexViewHost
{
public:
    void setClipboard(const THexClipboardData &data) override { m_clip = data; }
    THexClipboardData clipboard() const override { return m_clip; }

private:
    THexClipboardData m_clip;
};

struct ScriptError
{
    std::string message;
};

std::vector<uint8_t> parseBytes(std::istream &in)
{
    std::vector<uint8_t> bytes;
    std::string word;
    while (in >> word) {
        const auto packed = packHexText(word);
        if (!packed || word.size() > 2)
            throw ScriptError{"not a hex byte: " + word};
        bytes.push_back(word.size() == 1 ? uint8_t(hexDigitValue(char32_t(word[0])) << 4)
                                         : uint8_t((*packed)[0]));
    }
    return bytes;
}

int parseInt(const std::string &word)
{
    try {
        size_t used = 0;
        const int v = std::stoi(word, &used, 0);
        if (used == word.size())
            return v;
    } catch (...) {
    }
    throw ScriptError{"not a number: " + word};
}

std::string restOfLine(std::istream &in)
{
    std::string rest;
    std::getline(in, rest);
    const size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

TSearchOptions parseSearchOptions(std::istream &in)
{
    TSearchOptions options;
    std::string word;
    while (in >> word) {
        TSearchOption o;
        if (!searchOptionFromName(word, o))
            throw ScriptError{"unknown search option: " + word};
        options.include(o);
    }
    return options;
}

std::string textArgument(const std::string &word)
{
    return word == "\"\"" ? std::string() : word;
}

std::string position(TEditPosition p)
{
    return std::to_string(p.Pos) + " " + std::to_string(p.Nibble);
}

std::string run(THexEditorCore &core, ScriptView &view, const std::string &line)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "data") {
        const auto bytes = parseBytes(in);
        if (bytes.empty())
            core.ClearData();
        else
            core.SetData(bytes);
        return "ok";
    }
    if (command == "mode") {
        std::string m;
        in >> m;
        if (m != "insert" && m != "overwrite")
            throw ScriptError{"mode is insert or overwrite"};
        if (core.settings().InsertMode() != (m == "insert"))
            core.ExecuteCommand(ecToggleMode);
        return "ok";
    }
    if (command == "area") {
        std::string a;
        in >> a;
        const TEditorArea area = a == "digits"    ? eaDigits
                                 : a == "text"    ? eaText
                                 : a == "address" ? eaAddress
                                 : a == "none"    ? eaNone
                                                  : throw ScriptError{"unknown area: " + a};
        core.SetEditArea(area);
        return "ok";
    }
    if (command == "caret" || command == "anchor") {
        std::string pos, nibble;
        in >> pos >> nibble;
        const TEditPosition p{parseInt(pos), nibble.empty() ? 0 : parseInt(nibble)};
        if (command == "caret")
            core.SetCaret(p);
        else
            core.SetAnchor(p);
        return "ok";
    }
    if (command == "option") {
        std::string word;
        in >> word;
        TEditOption o;
        if (word.size() < 2 || (word[0] != '+' && word[0] != '-') ||
            !optionFromName(word.substr(1), o))
            throw ScriptError{"option is +NAME or -NAME: " + word};
        TEditOptions options = core.settings().Options();
        core.SetOptions(options.set(o, word[0] == '+'));
        return "ok";
    }
    if (command == "limit") {
        std::string n;
        in >> n;
        core.SetUndoLimit(parseInt(n));
        return "ok";
    }
    if (command == "cmd") {
        std::string name;
        in >> name;
        TEditCommand c;
        if (!commandFromName(name, c))
            throw ScriptError{"unknown editor command: " + name};
        HexCommandParam param;
        if (c == ecChar) {
            std::string v;
            in >> v;
            param = parseInt(v);
        } else if (c == ecInsertHex) {
            param = restOfLine(in);
        } else if (c == ecInsertBytes) {
            const auto bytes = parseBytes(in);
            param = std::string(bytes.begin(), bytes.end());
        } else if (c == ecGotoXY || c == ecSelGotoXY) {
            std::string x, y;
            in >> x >> y;
            param = THexPoint{parseInt(x), parseInt(y)};
        }
        return core.ExecuteCommand(c, param) ? "ok" : "refused";
    }
    if (command == "type") {
        bool all = true;
        for (unsigned char ch : restOfLine(in))
            all = core.typeCharacter(ch) && all;
        return all ? "ok" : "refused";
    }
    if (command == "find" || command == "replace") {
        TSearchRequest r;
        std::string word;
        in >> word;
        r.FindText = textArgument(word);
        if (command == "replace") {
            in >> word;
            r.ReplaceText = textArgument(word);
        }
        r.Options = parseSearchOptions(in);
        const bool ran = core.ExecuteCommand(command == "find" ? ecFind : ecReplace, &r);
        return ran ? "status " + std::to_string(r.Status) : "refused";
    }
    if (command == "dump") {
        return "data " + toHexList(core.GetData()) + " | caret " + position(core.Caret()) +
               " | anchor " + position(core.Anchor()) + " | modified " +
               (core.Modified() ? "1" : "0");
    }
    if (command == "clip") {
        const THexClipboardData clip = view.clipboard();
        // Appended piece by piece: "literal" + std::string&& inserts at the front, which
        // GCC 12 misreads as an overlapping copy (-Wrestrict) in optimised builds.
        std::string line = "text ";
        if (clip.hasText)
            line.append("\"").append(toLatin1(clip.text)).append("\"");
        else
            line.append("-");
        line.append(" | binary ").append(clip.hasBinary ? toHexList(clip.binary) : "-");
        return line;
    }
    throw ScriptError{"unknown command: " + command};
}

} // namespace

int main()
{
    ScriptView view;
    THexEditorCore core(&view);
    std::string line;
    int number = 0;
    while (std::getline(std::cin, line)) {
        ++number;
        const size_t comment = line.find(" #");
        if (comment != std::string::npos)
            line.erase(comment);
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        try {
            std::cout << run(core, view, line.substr(start)) << '\n';
        } catch (const ScriptError &e) {
            std::cout.flush();
            std::cerr << "hexscript: line " << number << ": " << e.message << '\n';
            return 2;
        }
    }
    return 0;
}
