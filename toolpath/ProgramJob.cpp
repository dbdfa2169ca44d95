// The job a program states in its opening comments. The rules are described in ProgramJob.h.
#include "toolpath/ProgramJob.h"

#include "base/Chars.h"
#include "base/LineBreaks.h"
#include "generator/Errors.h"

#include <cmath>

namespace cylgen {

namespace {

constexpr std::string_view SetUpComment =
    "(Set Absolute Units, Set Units, Set Diameter/Radius Mode, Set Feedrate Mode)";

// The line without its block number ("N10 ", "N-1294967296 " where the numbers wrapped) and outer blanks.
std::string_view WithoutBlockNumber(std::string_view line)
{
    line = TrimBlanks(line);
    if (line.size() < 2 || (line[0] != 'N' && line[0] != 'n'))
        return line;
    std::size_t i = 1;
    if (line[i] == '-')
        ++i;
    const std::size_t digits = i;
    while (i < line.size() && IsDigit(line[i]))
        ++i;
    if (i == digits)
        return line;
    return TrimBlanks(line.substr(i));
}

// A number of the comments: written with "." by the generator, with "," by one that writes the window's
// decimal comma.
std::optional<double> CommentNumber(std::string_view text)
{
    if (text.empty() || IsBlank(text.front()) || IsBlank(text.back()))
        return std::nullopt;
    for (const DecimalSeparator sep : {U'.', U','}) {
        try {
            const double v = static_cast<double>(StrToFloat(text, sep));
            if (std::isfinite(v))
                return v;
        } catch (const EConvertError&) {
        }
    }
    return std::nullopt;
}

// "(<title> X<number> Z<number>)": the two numbers.
bool PointComment(std::string_view line, std::string_view title, double& x, double& z)
{
    const std::string_view open = "(";
    if (!line.starts_with(open) || !line.substr(1).starts_with(title) || !line.ends_with(')'))
        return false;
    std::string_view rest = line.substr(1 + title.size(), line.size() - 2 - title.size());
    if (!rest.starts_with(" X"))
        return false;
    rest.remove_prefix(2);
    const std::size_t zAt = rest.find(" Z");
    if (zAt == std::string_view::npos)
        return false;
    const std::optional<double> xv = CommentNumber(rest.substr(0, zAt));
    const std::optional<double> zv = CommentNumber(rest.substr(zAt + 2));
    if (!xv || !zv)
        return false;
    x = *xv;
    z = *zv;
    return true;
}

bool IsClearancesComment(std::string_view line)
{
    double x = 0, z = 0;
    return PointComment(line, "Clearances", x, z);
}

bool IsDepthComment(std::string_view line)
{
    return line.starts_with("(Depth of Cut ") && line.ends_with(')');
}

// The units and X mode words of the set-up line: "G90 G21 G7 G94 " as the generator writes it, read as
// G words in either case, with or without blanks or leading zeros.
void SetUpLineModes(std::string_view line, TProgramJob& job)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != 'G' && line[i] != 'g')
            continue;
        std::size_t k = i + 1;
        while (k < line.size() && IsBlank(line[k]))
            ++k;
        const std::size_t from = k;
        long code = 0;
        while (k < line.size() && IsDigit(line[k]) && k - from < 6)
            code = code * 10 + (line[k++] - '0');
        if (k == from || (k < line.size() && (IsDigit(line[k]) || line[k] == '.')))
            continue;
        if (code == 20 || code == 21)
            job.Inches = code == 20;
        else if (code == 7 || code == 8)
            job.Diameter = code == 7;
    }
}

}  // namespace

std::optional<TProgramJob> ReadProgramJob(std::string_view program)
{
    TProgramJob job;
    enum class Step { Start, End, Rest } step = Step::Start;
    bool stated = false;     // the lines after the end point are still the opening comments
    bool setUpNext = false;  // the line that ended them opens the set-up line
    std::string_view rest = program;
    while (!rest.empty()) {
        const std::string_view line = WithoutBlockNumber(TakeLine(rest).Content);
        if (step == Step::Start) {
            if (line.empty() || line == "%")
                continue;
            if (!PointComment(line, "Start Point", job.StartX, job.StartZ))
                return std::nullopt;
            step = Step::End;
        } else if (step == Step::End) {
            if (!PointComment(line, "End Point", job.EndX, job.EndZ))
                return std::nullopt;
            step = Step::Rest;
            stated = true;
        } else if (line == "(Boring)" && !job.BoringComment && !job.TowardsTailstockComment) {
            job.BoringComment = true;
        } else if (line == "(Cutting towards tailstock)" && !job.TowardsTailstockComment) {
            job.TowardsTailstockComment = true;
        } else if (!(IsClearancesComment(line) || IsDepthComment(line))) {
            setUpNext = line == SetUpComment;
            break;
        }
    }
    if (!stated)
        return std::nullopt;
    // The set-up line follows the header lines.
    while (!rest.empty()) {
        const std::string_view line = WithoutBlockNumber(TakeLine(rest).Content);
        if (setUpNext) {
            SetUpLineModes(line, job);
            break;
        }
        setUpNext = line == SetUpComment;
    }
    // The generator writes the two comments from the points as they are read: a boring cut starts below its
    // end X, a cut towards the tailstock below its end Z.
    if (job.BoringComment ? job.StartX > job.EndX : job.StartX < job.EndX)
        return std::nullopt;
    if (job.TowardsTailstockComment ? job.StartZ > job.EndZ : job.StartZ < job.EndZ)
        return std::nullopt;
    return job;
}

TStock StockFromProgramJob(const TProgramJob& job, const TToolpath& path)
{
    TStock s;
    const double half = job.Diameter.value_or(path.Diameter) ? 0.5 : 1.0;
    s.StartR = std::fabs(job.StartX) * half;
    s.EndR = std::fabs(job.EndX) * half;
    s.StartZ = job.StartZ;
    s.EndZ = job.EndZ;
    s.Boring = s.StartR < s.EndR || (job.StartX == job.EndX && job.BoringComment);
    s.TowardsTailstock = s.StartZ < s.EndZ || (job.StartZ == job.EndZ && job.TowardsTailstockComment);
    s.Inches = job.Inches.value_or(path.UnitsStated && path.Inches);
    return s;
}

}  // namespace cylgen
