// The job a program states in its opening comments. The rules are described in ProgramJob.h.
#include "toolpath/ProgramJob.h"

#include "base/Chars.h"
#include "generator/Errors.h"
#include "generator/SectionComments.h"

#include <algorithm>
#include <cmath>

namespace cylgen {

namespace {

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

// "<title> X<number> Z<number>": the two numbers.
bool PointComment(std::string_view comment, std::string_view title, double& x, double& z)
{
    if (!comment.starts_with(title))
        return false;
    std::string_view rest = comment.substr(title.size());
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

bool IsClearancesComment(std::string_view comment)
{
    double x = 0, z = 0;
    return PointComment(comment, ClearancesComment, x, z);
}

bool IsDepthComment(std::string_view comment)
{
    return comment.starts_with(DepthOfCutComment) && comment.substr(DepthOfCutComment.size()).starts_with(" ");
}

// The set-up comment of any controller's programs.
bool IsSetUpComment(std::string_view comment)
{
    for (const TControllerProfile& p : ControllerProfiles())
        if (comment == p.Dialect.ModalComment)
            return true;
    return false;
}

// What a line holds for the job: nothing, a comment alone (its block number allowed), or anything else.
enum class LineKind : std::uint8_t { Nothing, Comment, Other };

LineKind KindOf(const TBlock& b, std::string_view& comment)
{
    const bool numberFault =
        b.Fault == TReadFault::NegativeBlockNumber || b.Fault == TReadFault::BlockNumberWithoutDigits;
    if (!b.Words.empty() || b.Delete || b.ProgramNumber || b.Unread != TUnread::None ||
        (b.Fault != TReadFault::None && !numberFault))
        return LineKind::Other;
    // Only the block number and the comment's mark may stand outside the comment.
    const std::size_t marks = static_cast<std::size_t>(std::count(b.Compact.begin(), b.Compact.end(), '('));
    if (b.Comments.size() == 1 && marks == 1 && b.Compact.back() == '(' && b.Text.find(';') == std::string_view::npos) {
        comment = TrimBlanks(b.Comments.front());
        return LineKind::Comment;
    }
    return b.Comments.empty() && (b.Compact.empty() || b.N || numberFault) ? LineKind::Nothing : LineKind::Other;
}

// The units and X mode words of the set-up line.
void SetUpLineModes(const TBlock& b, TProgramJob& job)
{
    for (const TWord& w : b.Words) {
        if (w.Letter != 'G' || w.Form != TWordForm::Number)
            continue;
        if (w.Value == 20 || w.Value == 21)
            job.Inches = w.Value == 20;
        else if (w.Value == 7 || w.Value == 8)
            job.Diameter = w.Value == 7;
    }
}

}  // namespace

void TProgramJobReader::Block(const TBlock& b)
{
    if (step_ == Step::Done)
        return;
    if (b.Role == TLineRole::AfterEnd) {
        step_ = Step::Done;
        return;
    }
    std::string_view comment;
    const LineKind kind = b.Runs() && !IsPercentLine(b.Text) ? KindOf(b, comment) : LineKind::Nothing;
    switch (step_) {
    case Step::Start:
        if (kind == LineKind::Nothing || (b.ProgramNumber && b.Words.empty()))
            return;
        if (kind != LineKind::Comment || !PointComment(comment, StartPointComment, job_.StartX, job_.StartZ))
            step_ = Step::Done;
        else
            step_ = Step::End;
        return;
    case Step::End:
        if (kind != LineKind::Comment || !PointComment(comment, EndPointComment, job_.EndX, job_.EndZ)) {
            step_ = Step::Done;
            return;
        }
        step_ = Step::Rest;
        stated_ = true;
        return;
    case Step::Rest:
        if (kind == LineKind::Comment) {
            if (comment == BoringComment && !job_.BoringComment && !job_.TowardsTailstockComment) {
                job_.BoringComment = true;
                return;
            }
            if (comment == TowardsTailstockComment && !job_.TowardsTailstockComment) {
                job_.TowardsTailstockComment = true;
                return;
            }
            if (IsClearancesComment(comment) || IsDepthComment(comment))
                return;
        }
        [[fallthrough]];
    case Step::SetUpComment:
        // The set-up line follows the header lines.
        step_ = kind == LineKind::Comment && IsSetUpComment(comment) ? Step::SetUpLine : Step::SetUpComment;
        return;
    case Step::SetUpLine:
        if (b.Runs())
            SetUpLineModes(b, job_);
        step_ = Step::Done;
        return;
    case Step::Done: return;
    }
}

std::optional<TProgramJob> TProgramJobReader::Job() const
{
    if (!stated_)
        return std::nullopt;
    // The generator writes the two comments from the points as they are read: a boring cut starts below its
    // end X, a cut towards the tailstock below its end Z.
    if (job_.BoringComment ? job_.StartX > job_.EndX : job_.StartX < job_.EndX)
        return std::nullopt;
    if (job_.TowardsTailstockComment ? job_.StartZ > job_.EndZ : job_.StartZ < job_.EndZ)
        return std::nullopt;
    return job_;
}

std::optional<TProgramJob> ReadProgramJob(std::string_view program, TController controller)
{
    TProgramReader reader(program, ProfileOf(controller), U'.');
    TProgramJobReader job;
    while (reader.Next())
        job.Block(reader.Block());
    return job.Job();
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
    s.Side = job.EndX < 0 || (job.EndX == 0 && job.StartX < 0) ? -1 : 1;
    return s;
}

}  // namespace cylgen
