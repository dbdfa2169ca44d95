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
//   - the T word turns the turret to a tool and its offset: dropped, the interpreter's tool has none.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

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

// The program in LinuxCNC's words, every line followed by CR LF.
inline std::string FanucToLinuxCnc(std::string_view text)
{
    std::string out = "G7 G90\r\n";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos)
            lf = text.size();
        std::string_view line = text.substr(start, lf - start);
        start = lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] == '%')
            continue;
        out += fanuc_detail::TranslateLine(line) + "\r\n";
    }
    return out;
}

}  // namespace cylgen::test
