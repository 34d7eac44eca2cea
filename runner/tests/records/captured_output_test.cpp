// Captured output held in pieces: every report writes it piece by piece, and the result must be the
// bytes the whole output would give, wherever a piece boundary cuts a UTF-8 sequence or a marker.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "records/captured_output.hpp"
#include "report/json_text.hpp"
#include "report/xml_text.hpp"
#include "runner/tests/support/report_driver.hpp"

namespace tavu::test {
namespace {

using namespace report_testing;

// Every kind of sequence a seam can cut: two-, three- and four-byte characters, a truncated and an
// invalid sequence, stray continuation bytes, U+FFFE, a control, the CDATA end and "<?", line ends.
constexpr std::string_view PATTERN =
    "a\xC3\xA9"
    "b\xE2\x82\xAC"
    "c\xF0\x9F\x98\x80"
    "d\xE2\x82"
    "e\xC3("
    "\x80\x80\x80\x80\x80"
    "f\xEF\xBF\xBE"
    "\x01]]>g<?h\r\n\n\n]]]>\xF4\x90\x80\x80<";

std::string repeated_pattern(std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += PATTERN;
    return text;
}

// The output of `text` with every byte a piece of its own (a copy kept after each append makes the
// next append start a new piece), so every seam position occurs.
CapturedOutput byte_pieces(std::string_view text, std::vector<CapturedOutput>& copies) {
    CapturedOutput output;
    for (const char byte : text) {
        output.append(std::string_view(&byte, 1));
        copies.push_back(output);
    }
    return output;
}

// The output of `text` in large pieces, appended in sizes that put the piece boundaries at varying
// places in the pattern.
CapturedOutput large_pieces(std::string_view text) {
    CapturedOutput output;
    for (std::size_t at = 0, size = 40'000; at < text.size(); at += size, ++size) {
        output.append(text.substr(at, size));
    }
    return output;
}

struct Pieces {
    std::vector<CapturedOutput> copies;  // keeps the byte-sized pieces apart
    std::string whole = repeated_pattern(3);
    std::string large_whole = repeated_pattern(40'000);
    CapturedOutput small = byte_pieces(whole, copies);
    CapturedOutput large = large_pieces(large_whole);
};

TEST(CapturedOutput, TextPiecesDecodeAsTheWholeOutput) {
    const Pieces pieces;
    for (const auto& [output, whole] :
         {std::pair{&pieces.small, &pieces.whole}, std::pair{&pieces.large, &pieces.large_whole}}) {
        EXPECT_EQ(*output, *whole);
        std::string joined;
        std::string decoded;
        output->for_each_text_piece([&](std::string_view piece) {
            joined += piece;
            decoded += utf8_lossy(piece);
        });
        EXPECT_EQ(joined, *whole);
        EXPECT_EQ(decoded, utf8_lossy(*whole));

        std::string cdata;
        write_cdata(*output, [&](std::string_view piece) { cdata += piece; });
        EXPECT_EQ(cdata, wrap_in_cdata(*whole));

        std::string whole_line_buffer;
        const std::string whole_line(JsonLine(whole_line_buffer).string("stdout", *whole).string("x", "y").finish());
        std::string streamed_buffer;
        std::string streamed;
        JsonLine line(streamed_buffer);
        line.string("stdout", *output, [&](std::string_view piece) { streamed += piece; }).string("x", "y");
        streamed += line.finish();
        EXPECT_EQ(streamed, whole_line);
    }
}

TEST(CapturedOutput, CopiesKeepWhatTheyHeld) {
    CapturedOutput output("ab");
    const CapturedOutput copy = output;
    output.append("c");
    EXPECT_EQ(copy, "ab");
    EXPECT_EQ(output, "abc");
    EXPECT_EQ(output.size(), 3u);
}

// Each report writes an output held in many pieces exactly as it writes the same bytes held whole.
TEST(CapturedOutput, ReportsWriteManyPiecesAsOne) {
    const Pieces pieces;
    for (const ReportFormat format :
         {ReportFormat::Pretty, ReportFormat::Terse, ReportFormat::Json, ReportFormat::Junit}) {
        std::string texts[2];
        for (int held_whole = 0; held_whole < 2; ++held_whole) {
            DriverSetup setup;
            setup.format = format;
            setup.show_output = true;
            ReportDriver driver(setup);
            driver.run_start(3);
            driver.test(named("fails"), outcome::FailedWithMessage{"why"}, std::nullopt,
                        held_whole ? CapturedOutput(pieces.whole) : pieces.small);
            driver.test(named("passes"), outcome::Passed{}, std::nullopt,
                        held_whole ? CapturedOutput(pieces.large_whole) : pieces.large);
            driver.test(named("quiet"), outcome::Failed{});
            EXPECT_EQ(driver.finish(), false);
            texts[held_whole] = driver.text();
        }
        EXPECT_EQ(texts[0], texts[1]) << "format " << static_cast<int>(format);
        EXPECT_GT(texts[0].size(), pieces.large_whole.size());
    }
}

}  // namespace
}  // namespace tavu::test
