// What the settings file's bytes mean: UTF-16 files, 8-bit values from the Windows program, and a section
// of keys the settings do not have, however many.
#include "settings/Settings.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <malloc.h>

namespace {

// Live and peak bytes allocated with operator new while tracking is on.
std::atomic<bool> tracking{false};
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

std::size_t UsableSize(void* p)
{
#ifdef _WIN32
    return ::_msize(p);
#else
    return ::malloc_usable_size(p);
#endif
}

void Track(void* p, long long sign)
{
    if (!tracking || !p)
        return;
    const long long live = liveBytes += sign * static_cast<long long>(UsableSize(p));
    long long peak = peakBytes;
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
}

}  // namespace

void* operator new(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    Track(p, 1);
    return p;
}
void operator delete(void* p) noexcept
{
    Track(p, -1);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

using namespace cylgen;

namespace {

using Lines = std::vector<std::string>;

std::string Utf16(std::u16string_view text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

TEST(SettingsEncoding, AUtf16FileWithByteOrderMarkIsReadAndSavedAsUtf16)
{
    const std::u16string file = u"[Other]\r\nk=\u00D8 \U0001F600\r\n[Quorvel]\r\nStartpointX=50\r\n"
                                u"NumberofHeaderLines=1\r\nHeaderLine0=(\u00D8 50 \u20AC)\r\n";
    for (const bool bigEndian : {false, true}) {
        const std::string bytes = Utf16(file, bigEndian);
        const TGCodeInputs in = ReadSettingsText(bytes);
        EXPECT_EQ(in.StartpointX, "50") << bigEndian;
        EXPECT_EQ(in.Header, Lines{"(\xC3\x98 50 \xE2\x82\xAC)"}) << bigEndian;

        TGCodeInputs changed = in;
        changed.Feedrate = "0.2";
        const std::string saved = RewriteSettingsText(bytes, changed);
        // The same encoding, the other section unchanged, and the section as a UTF-8 file would hold it.
        const std::string utf8Section = RewriteSettingsText("", changed);
        std::u16string section;
        for (const char c : utf8Section.substr(0, utf8Section.find("HeaderLine0=")))
            section += static_cast<char16_t>(c);
        section += u"HeaderLine0=(\u00D8 50 \u20AC)\r\nNumberofFooterLines=0\r\n";
        EXPECT_EQ(saved, Utf16(u"[Other]\r\nk=\u00D8 \U0001F600\r\n" + section, bigEndian)) << bigEndian;
        EXPECT_EQ(ReadSettingsText(saved), changed) << bigEndian;
    }
}

TEST(SettingsEncoding, AValueThatIsNotUtf8IsReadAsWindows1252ValueByValue)
{
    // The Windows program's 8-bit section beside ours in UTF-8, as one file holds them after a save.
    const std::string file = "[Quorvel]\r\nNumberofHeaderLines=4\r\nHeaderLine0=(\xD8 50)\r\n"
                             "HeaderLine1=(\xC3\x98 50)\r\nHeaderLine2=\x80\x93\x9F\x81\xFF\r\n"
                             "HeaderLine3=(Ma\xDF \xE2\x82\xAC \xB0)\r\nStartpointX=\xFF"
                             "5\r\n";
    const TGCodeInputs in = ReadSettingsText(file);
    EXPECT_EQ(in.Header, (Lines{"(\xC3\x98 50)", "(\xC3\x98 50)", "\xE2\x82\xAC\xE2\x80\x9C\xC5\xB8\xC2\x81\xC3\xBF",
                                // one value is decided as a whole: a foreign byte makes every byte of it 8-bit
                                "(Ma\xC3\x9F \xC3\xA2\xE2\x80\x9A\xC2\xAC \xC2\xB0)"}));
    EXPECT_EQ(in.StartpointX, "\xC3\xBF"
                              "5");
    // Our own text comes back unchanged after a save beside another program's 8-bit section.
    const std::string saved = RewriteSettingsText("[Theirs]\r\nx=\xD8\r\n", in);
    EXPECT_EQ(ReadSettingsText(saved), in);
    EXPECT_EQ(saved.substr(0, 15), "[Theirs]\r\nx=\xD8\r\n");
}

TEST(SettingsEncoding, ASectionOfManyUnknownKeysKeepsNothingOfThem)
{
    // 300000 keys the settings do not have, and one known key repeated as often.
    std::string file = "[Quorvel]\r\n";
    for (int i = 0; i < 300000; ++i)
        file += "k" + std::to_string(i) + "=1\r\nStartpointX=" + std::to_string(i % 10) + "\r\n";
    file += "NumberofHeaderLines=1\r\nHeaderLine0=g54\r\n";
    peakBytes = 0;
    liveBytes = 0;
    tracking = true;
    const TGCodeInputs in = ReadSettingsText(file);
    tracking = false;
    EXPECT_EQ(in.StartpointX, "9");
    EXPECT_EQ(in.Header, Lines{"g54"});
    // What is kept is a handful of keys, not the 7 MB section.
    EXPECT_LT(peakBytes.load(), 64 * 1024) << "peak bytes allocated while reading";
}

}  // namespace
