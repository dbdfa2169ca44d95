// A program for a Fanuc-style lathe (G-code system A, X a diameter always) in LinuxCNC's words, so that the
// standalone interpreter rs274 runs what the Fanuc control would: there is no open interpreter of that dialect.
// Only the words the two dialects spell differently change; everything else (comments, blanks inside and between
// words, letter case, block delete, expressions and parameters, which both write alike) is passed on as written:
//   - "%" lines and the program number (an O word) are dropped;
//   - a first line "G7 G90" says what the Fanuc control takes for granted: X a diameter, X and Z absolute;
//   - G98 (feed per minute) becomes G94, G99 (feed per revolution) G95;
//   - G50 with an axis word sets the coordinates of the tool's position: G92. G50 without one is the spindle
//     speed limit, which the interpreter has no word of its own for: dropped with the block's S word;
//   - U and W are incremental X and Z: U5. becomes X[#5420*2+[5.]], W-2. Z[#5422+[-2.]] (#5420 and #5422 are
//     the interpreter's present X, a radius, and Z in the coordinate system in force), so that a block may mix
//     them with X and Z as the Fanuc control allows, and G28 U0. W0. returns from where the tool stands;
//   - the T word turns the turret to a tool and its offset: dropped, the interpreter's tool has none;
//   - the roughing cycle "G71 U(depth) R(retract)" / "G71 P Q U W F" becomes LinuxCNC's "G71 Q" with the blocks P
//     to Q in a subroutine defined before it (depth, retract and the allowance |U|/2 on the radius, LinuxCNC
//     offsetting towards the material itself; it has no separate W), followed by the return to the start point; the
//     blocks P to Q are not run where they stand, as on the Fanuc control. "G70 P Q" runs the blocks P to Q as written
//     and returns to where it started. The profile's blocks are taken as written in absolute X and Z (U and W there are
//     not translated).
#pragma once

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen::test {

namespace fanuc_detail {

// The value text of a word that starts at `from` (just after its letter): up to the next letter outside
// brackets, comment or ";".
inline std::size_t ValueEnd(std::string_view line, std::size_t from)
{
    int depth = 0;
    std::size_t k = from;
    for (; k < line.size(); ++k) {
        const char c = line[k];
        if (c == '[')
            ++depth;
        else if (c == ']')
            --depth;
        else if (depth <= 0 && (c == '(' || c == ';' || std::isalpha(static_cast<unsigned char>(c))))
            break;
    }
    return k;
}

inline std::string WithoutBlanks(std::string_view text)
{
    std::string s;
    for (const char c : text)
        if (c != ' ' && c != '\t')
            s += c;
    return s;
}

// The words of a line outside comments: each letter (upper case) with its value text.
template <typename F>
void ForEachWord(std::string_view line, F&& f)
{
    std::size_t k = 0;
    while (k < line.size()) {
        if (line[k] == '(') {
            const std::size_t close = line.find(')', k);
            k = close == std::string_view::npos ? line.size() : close + 1;
        } else if (std::isalpha(static_cast<unsigned char>(line[k]))) {
            const std::size_t end = ValueEnd(line, k + 1);
            f(k, end, static_cast<char>(std::toupper(static_cast<unsigned char>(line[k]))),
              line.substr(k + 1, end - k - 1));
            k = end;
        } else {
            ++k;
        }
    }
}

inline bool IsG(char letter, std::string_view value, std::string_view number)
{
    std::string plain = WithoutBlanks(value);
    while (plain.size() > number.size() && plain.front() == '0')
        plain.erase(0, 1);
    return letter == 'G' && plain == number;
}

inline std::string TranslateLine(std::string_view line)
{
    // A parameter assignment ("#100=40.") is the same in both.
    const std::size_t first = line.find_first_not_of(" \t/");
    if (first != std::string_view::npos && line[first] == '#')
        return std::string(line);
    bool coordinates = false, g50 = false;
    ForEachWord(line, [&](std::size_t, std::size_t, char letter, std::string_view value) {
        coordinates = coordinates || letter == 'X' || letter == 'Z' || letter == 'U' || letter == 'W';
        g50 = g50 || IsG(letter, value, "50");
    });
    const bool speedLimit = g50 && !coordinates;

    std::string out;
    std::size_t copied = 0;
    ForEachWord(line, [&](std::size_t from, std::size_t end, char letter, std::string_view value) {
        out.append(line.substr(copied, from - copied));
        copied = end;
        std::string word(line.substr(from, end - from));
        if (letter == 'O' || letter == 'T' || (letter == 'S' && speedLimit))
            word.clear();
        else if (IsG(letter, value, "98"))
            word = "G94 ";
        else if (IsG(letter, value, "99"))
            word = "G95 ";
        else if (IsG(letter, value, "50"))
            word = coordinates ? "G92 " : "";
        else if (letter == 'U')
            word = "X[#5420*2+[" + std::string(value) + "]] ";
        else if (letter == 'W')
            word = "Z[#5422+[" + std::string(value) + "]] ";
        out += word;
    });
    out.append(line.substr(copied));
    return out;
}

}  // namespace fanuc_detail

namespace fanuc_detail {

// A line's words as letter and value text.
inline std::map<char, std::string> Words(std::string_view line)
{
    std::map<char, std::string> words;
    ForEachWord(line, [&](std::size_t, std::size_t, char letter, std::string_view value) {
        if (letter != 'G' || !words.contains('G') || IsG('G', value, "71") || IsG('G', value, "70"))
            words[letter] = WithoutBlanks(value);
    });
    return words;
}

inline bool IsCycle(const std::map<char, std::string>& w, std::string_view code)
{
    const auto g = w.find('G');
    return g != w.end() && IsG('G', g->second, code);
}

inline std::string Half(const std::string& value)
{
    return std::to_string(std::fabs(std::strtod(value.c_str(), nullptr)) / 2);
}

}  // namespace fanuc_detail

// The program in LinuxCNC's words, every line followed by CR LF.
inline std::string FanucToLinuxCnc(std::string_view text)
{
    using namespace fanuc_detail;
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos)
            lf = text.size();
        std::string_view line = text.substr(start, lf - start);
        start = lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
    }
    // The roughing cycles' profiles: the lines from block P to block Q.
    std::map<std::string, std::size_t> lineOfBlock;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (const auto w = Words(lines[k]); w.contains('N'))
            lineOfBlock[w.at('N')] = k;
    std::vector<bool> inProfile(lines.size());
    const auto profile = [&](const std::map<char, std::string>& w) {
        std::vector<std::string> out;
        if (!w.contains('P') || !w.contains('Q') || !lineOfBlock.contains(w.at('P')) ||
            !lineOfBlock.contains(w.at('Q')))
            return out;
        for (std::size_t k = lineOfBlock.at(w.at('P')); k <= lineOfBlock.at(w.at('Q')) && k < lines.size(); ++k) {
            inProfile[k] = true;
            out.push_back(TranslateLine(lines[k]));
        }
        return out;
    };
    for (const std::string_view line : lines)
        if (const auto w = Words(line); IsCycle(w, "71"))
            profile(w);

    std::string out = "G7 G90\r\n";
    std::string depth = "1", retract = "0.5";
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] == '%')
            continue;
        const auto w = Words(line);
        if (IsCycle(w, "71") && !w.contains('P')) {
            depth = w.contains('U') ? w.at('U') : depth;
            retract = w.contains('R') ? w.at('R') : retract;
            out += "\r\n";
        } else if (IsCycle(w, "71")) {
            const std::string name = "O" + w.at('P');
            out += name + " SUB\r\n";
            for (const std::string& p : profile(w))
                out += p + "\r\n";
            out += name + " ENDSUB\r\n#<_ax>=#5420\r\n#<_az>=#5422\r\n";
            out += "G18 G71 Q" + w.at('P') + " D" + (w.contains('U') ? Half(w.at('U')) : "0") + " I" + depth + " R" +
                   retract + (w.contains('F') ? " F" + w.at('F') : "") + "\r\n";
            out += "G0 X[#<_ax>*2] Z#<_az>\r\n";
        } else if (IsCycle(w, "70")) {
            out += "#<_bx>=#5420\r\n#<_bz>=#5422\r\n";
            for (const std::string& p : profile(w))
                out += p + "\r\n";
            out += "G0 X[#<_bx>*2] Z#<_bz>\r\n";
        } else if (inProfile[k]) {
            out += "\r\n";
        } else {
            out += TranslateLine(line) + "\r\n";
        }
    }
    return out;
}

}  // namespace cylgen::test
