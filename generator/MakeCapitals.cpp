// Writes the capitals table that AnsiUpperCase looks characters up in: every character above ASCII whose
// capital is another character, as Unicode's simple (one-to-one) case mapping gives it, so one character
// stays one character. It is built and run on the build machine from the system's Unicode library when the
// programs are built, so every build (Linux, ARM, Windows) carries the same table and writes the same bytes.
//
// A character whose capital belongs to another letter stays as it is: the micro sign's capital is the Greek
// capital Mu ("µm" would read "MM"), the long s's is S, the dotless i's is I. That is the case exactly when
// the capital does not lower-case back to the character. The final sigma is the one exception: it is the
// small sigma at the end of a word, and its capital is the capital sigma.
//
// Usage: make-capitals OUTPUT
#include <cstdio>

#include <unicode/uchar.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-capitals OUTPUT\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    constexpr UChar32 SmallFinalSigma = 0x03C2;
    std::fprintf(out, "// Made by make-capitals from Unicode %s when the programs were built.\n", U_UNICODE_VERSION);
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        const UChar32 upper = u_toupper(c);
        if (upper == c || (u_tolower(upper) != c && c != SmallFinalSigma))
            continue;
        std::fprintf(out, "{0x%04X, 0x%04X},\n", static_cast<unsigned>(c), static_cast<unsigned>(upper));
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
