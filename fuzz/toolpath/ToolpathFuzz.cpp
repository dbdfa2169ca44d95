// Any text read as a program for any controller, then checked against a stock taken from the input's first
// bytes, or against the job its opening comments state when they state one: the reader and the checks must
// neither crash nor hang, and what they give must hold together.
#include "toolpath/Toolpath.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cylgen;
    if (size < 2)
        return 0;
    // First byte: the separator and the stock's modes; second: the stock's shape.
    static constexpr DecimalSeparator seps[] = {U'.', U',', U'\u066B', U'e'};
    const DecimalSeparator sep = seps[data[0] & 3];
    TGCodeInputs in;
    in.MeasurementMode = (data[0] >> 2) & 1;
    in.Units = (data[0] >> 3) & 1;
    static const char* const xs[] = {"50", "48", "20", "22", "0", "-10", "1e300", "0.0001"};
    static const char* const zs[] = {"0", "-30", "5", "1e200"};
    in.StartpointX = xs[data[1] & 7];
    in.EndpointX = xs[(data[1] >> 3) & 7];
    in.StartpointZ = zs[(data[1] >> 6) & 1];
    in.EndpointZ = zs[((data[1] >> 6) & 2) | ((data[1] >> 7) & 1)];

    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    // Every controller, and the stock of the inputs or of the program's own opening comments.
    const TController controller = ControllerProfiles()[(data[0] >> 4) & 3].Id;
    TCheckRequest request =
        RequestForInputs(in, sep, controller, (data[0] & 0x40) ? TLineEnds::CrLf : TLineEnds::AsGiven);
    if (data[0] & 0x80)
        request.StockFrom = TStockFrom::ProgramComments;
    const TToolpath path = BuildToolpath(text, request);

    if (path.Findings.Items().size() > MaxFindings)
        std::abort();
    for (const TMove& m : path.Moves)
        if (m.Line < 0 || static_cast<std::size_t>(m.Line) >= path.LineCount)
            std::abort();
    for (const TFinding& f : path.Findings.Items()) {
        if (f.Severity == TSeverity::Unsafe && !path.Unsafe())
            std::abort();
        if (f.Kind != TFindingKind::Text) {
            if (f.Move < 0 || static_cast<std::size_t>(f.Move) >= path.Moves.size())
                std::abort();
            if (!(path.Moves[static_cast<std::size_t>(f.Move)].Findings & static_cast<std::uint8_t>(f.Kind)))
                std::abort();
        }
        if (f.Line != NoLine &&
            (f.Line < 0 || static_cast<std::size_t>(f.Line) >= std::max<std::size_t>(path.LineCount, 1)))
            std::abort();
        (void)DescribeFinding(f);
    }
    (void)FigureLines(path);
    (void)FindingRows(path, 12);
    if (path.Stock && (path.Stock->StartR < 0 || path.Stock->EndR < 0))
        std::abort();
    return 0;
}
