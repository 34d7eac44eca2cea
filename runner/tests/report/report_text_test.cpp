// Numbers, JSON strings, XML text and JUnit case names of the machine-readable reports.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/shortest_decimal.hpp"
#include "report/json_text.hpp"
#include "report/junit_case_names.hpp"
#include "report/xml_text.hpp"
#include "runner/tests/support/report_validation.hpp"

namespace tavu::test {
namespace {

// ---- shortest_decimal ----

TEST(ShortestDecimal, WritesShortestPositionalDigits) {
    // NaN and infinity are expected as "0" because JSON has no spelling for them, and negative
    // zero loses its sign. 1e21 and 1e-7 are written out in positional digits, where common
    // formatters switch to an exponent.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {2.0, "2"},
        {0.5, "0.5"},
        {1.5, "1.5"},
        {0.25, "0.25"},
        {0.000123, "0.000123"},
        {1e-7, "0.0000001"},
        {-2.5, "-2.5"},
        {123456789.0, "123456789"},
        {1e21, "1000000000000000000000"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortest_decimal(c.value), c.text) << c.value;
}

TEST(ShortestDecimal, ReadsBackExactlyWithoutExponentAcrossTheRange) {
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    // Without arguments the distribution spans the whole 64-bit range, so signs, exponents and
    // subnormals all get their turn, not just numbers of ordinary size.
    std::uniform_int_distribution<std::uint64_t> bits;
    std::vector<double> values = {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(), 1.0 / 3.0};
    // The four values above count towards the 2000, so 1996 random ones join them. Patterns whose
    // exponent bits are all ones are NaN or infinity; they are drawn again, since their text "0"
    // could not read back.
    while (values.size() < 2000) {
        const std::uint64_t b = bits(random);
        double v;
        std::memcpy(&v, &b, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    for (const double v : values) {
        const std::string text = shortest_decimal(v);
        ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        // The comparison is exact, with no tolerance: one digit too few would read back as a
        // neighbouring double.
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
    // The smallest subnormal is about 4.94e-324, and the single digit 5 in the 324th decimal place
    // is enough to identify it: hence 323 zeros, then 5.
    EXPECT_EQ(shortest_decimal(std::numeric_limits<double>::denorm_min()), "0." + std::string(323, '0') + "5");
}

TEST(ShortestDecimal, SecondsOfDurations) {
    EXPECT_EQ(shortest_decimal(Duration{2, 0}.as_seconds()), "2");
    EXPECT_EQ(shortest_decimal(Duration{1, 500'000'000}.as_seconds()), "1.5");
    EXPECT_EQ(shortest_decimal(Duration{0, 0}.as_seconds()), "0");
    EXPECT_EQ(shortest_decimal(Duration{0, 100}.as_seconds()), "0.0000001");
    EXPECT_EQ(shortest_decimal(Duration{0, 250'000'000}.as_seconds()), "0.25");
    // One nanosecond beside an hour survives the conversion, since doubles near 3600 lie about
    // 4.5e-13 apart. The shortest text then stops at the ninth decimal.
    EXPECT_EQ(shortest_decimal(Duration{3600, 1}.as_seconds()), "3600.000000001");
}

// ---- JSON strings and lines ----

TEST(EscapeJsonString, EscapesByTheTable) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\b", "\\b"},
        {"\t", "\\t"},
        {"\n", "\\n"},
        {"\f", "\\f"},
        {"\r", "\\r"},
        {std::string(1, '\0'), "\\u0000"},
        {"\x07", "\\u0007"},
        {"\x0b", "\\u000b"},
        {"\x0e", "\\u000e"},
        {"\x1b", "\\u001b"},
        {"\x1f", "\\u001f"},
        {"\x7f", "\\u007f"},
        {"/", "/"},
        {" ~", " ~"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},  // UTF-8 copied as it is
        {"\xFF\x80", "\xFF\x80"},        // byte-wise: no decoding here
        {"a\"b\\c\td\x1b[0m", "a\\\"b\\\\c\\td\\u001b[0m"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_json_string(c.in), c.out) << c.in;
}

TEST(EscapeJsonString, EveryAsciiByteReadsBackThroughAJsonParser) {
    // The range stops at 0x7f because a lone higher byte is not valid UTF-8, and the parser would
    // reject it whatever the escaping did.
    for (int byte = 0; byte < 0x80; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        const auto parsed = nlohmann::json::parse("\"" + escape_json_string(text) + "\"");
        EXPECT_EQ(parsed.get<std::string>(), text) << byte;
    }
}

TEST(JsonLine, WritesMembersInOrderOnOneLine) {
    // The buffer starts with old text to show that a new JsonLine discards what its caller left
    // there.
    std::string buffer = "left over from an earlier line";
    JsonLine line(buffer);
    // The count is the largest 64-bit unsigned value. Passing through a double would round it up
    // to 18446744073709551616, so it shows that integers keep all their digits.
    line.string("type", "test")
        .integer("count", 18446744073709551615ULL)
        .boolean("yes", true)
        .boolean("no", false)
        .number("half", 0.5)
        .seconds("time", Duration{0, 100})
        .string("text", "\"bad\" \xFF byte\tcaf\xC3\xA9\n");  // escapes before and after the decoding
    // The byte \xFF comes out as U+FFFD here, although escape_json_string alone copies it: the
    // decoding belongs to JsonLine.
    EXPECT_EQ(line.finish(),
              "{ \"type\": \"test\", \"count\": 18446744073709551615, \"yes\": true, \"no\": false, "
              "\"half\": 0.5, \"time\": 0.0000001, \"text\": \"\\\"bad\\\" \xEF\xBF\xBD byte\\tcaf\xC3\xA9\\n\" }\n");

    JsonLine empty(buffer);
    // Two spaces remain because the opening "{ " and the closing " }" are written even with no
    // member between them.
    EXPECT_EQ(empty.finish(), "{  }\n");
}

// ---- XML text ----

constexpr const char* FFFD = "\xEF\xBF\xBD";

TEST(WrapInCdata, KeepsOutputOnOneLineAndOutOfMarkup) {
    // Line ends stand outside the sections as references. Sections left empty between two line
    // ends are dropped, but those at the start and end stay: "\n" at both ends of "line" gives an
    // empty section on each side. "]]>" is cut before its ">", so "x]]>y" ends one section after
    // "x]]" and opens the next with ">y".
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        // the worked examples of the format
        {"hello", "<![CDATA[hello]]>"},
        {"a\nb", "<![CDATA[a]]>&#xA;<![CDATA[b]]>"},
        {"a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
        {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
        {"\nline\n", "<![CDATA[]]>&#xA;<![CDATA[line]]>&#xA;<![CDATA[]]>"},
        // further cases
        {"", "<![CDATA[]]>"},
        {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
        {"]]]>", "<![CDATA[]]]]]><![CDATA[>]]>"},
        {"]]>]]>", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
        {"\n\n\n", "<![CDATA[]]>&#xA;&#xA;&#xA;<![CDATA[]]>"},
        {"a\r\nb\rc", "<![CDATA[a]]>&#xD;&#xA;<![CDATA[b]]>&#xD;<![CDATA[c]]>"},
        {"tab\there", "<![CDATA[tab\there]]>"},
        {"\x1b[31mred\x1b[0m", std::string("<![CDATA[") + FFFD + "[31mred" + FFFD + "[0m]]>"},
        {"lone \xFF byte", std::string("<![CDATA[lone ") + FFFD + " byte]]>"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", std::string("<![CDATA[") + FFFD + FFFD + "]]>"},
        {"caf\xC3\xA9 & <b>", "<![CDATA[caf\xC3\xA9 & <b>]]>"},
        // text that looks like a section start before a line feed keeps its content
        {"<![CDATA[\nx", "<![CDATA[<![CDATA[]]>&#xA;<![CDATA[x]]>"},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_in_cdata(c.in), c.out) << c.in;
}

TEST(EscapeXmlAttribute, EscapesMarkupAndWhiteSpace) {
    // Tab, line feed and carriage return become references because an XML reader turns raw ones in
    // an attribute into spaces. Other control characters have no legal form in XML 1.0, not even
    // as references, so they become U+FFFD. The literal "a\x1b" is split before "b", which would
    // otherwise be read as another hex digit.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"generated_compute_exchange_graph_runs_end_to_end", "generated_compute_exchange_graph_runs_end_to_end"},
        {"a::b-c.d e", "a::b-c.d e"},
        {"&", "&amp;"},
        {"<", "&lt;"},
        {">", ">"},
        {"\"", "&quot;"},
        {"'", "'"},
        {"\n", "&#xA;"},
        {"\t", "&#x9;"},
        {"\r", "&#xD;"},
        {"a\x1b"
         "b\x01",
         std::string("a") + FFFD + "b" + FFFD},
        {"\xFF", FFFD},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"panic did not contain expected string\n      panic message: \"xyz\"",
         "panic did not contain expected string&#xA;      panic message: &quot;xyz&quot;"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_xml_attribute(c.in), c.out) << c.in;
}

// What an XML reader makes of `xpath` in `document`.
std::string read_back(const std::string& document, const char* xpath) {
    // The expression is passed between single quotes, so it must not contain one.
    testing::XmllintRun run = testing::run_xmllint(std::string("--xpath '") + xpath + "'", document);
    // The marker equals none of the expected texts, so a failed xmllint shows up as a mismatch in
    // the caller.
    if (!run.succeeded) return "<xmllint failed>";
    std::string text = std::move(run.output);
    // Just one line feed is removed: an input that ends in its own, such as "boom\n", must keep
    // it.
    if (!text.empty() && text.back() == '\n') text.pop_back();  // xmllint ends the value with a line feed
    return text;
}

TEST(XmlText, AnXmlReaderReadsTheTextBack) {
    const std::string inputs[] = {
        "plain",
        "\nthread 'x' (1234) panicked at a.cpp:9:5:\nboom\n",
        "tab\tcr\rcrlf\r\nlf\n",
        "]]>]]]><?<![CDATA[\n\nend",
        "quote\" amp& lt< gt>",
        "\x1b[1mbold\xFF\xC3",
        "caf\xC3\xA9",
    };
    for (const std::string& input : inputs) {
        const std::string document = "<r a=\"" + escape_xml_attribute(input) + "\">" + wrap_in_cdata(input) + "</r>";
        // Both escapes write line feeds as references, so the document must stay on one line even
        // for inputs with several.
        ASSERT_EQ(document.find('\n'), std::string::npos) << document;
        // The expected value is xml_safe_text of the input, not the input itself, because bytes
        // XML cannot carry were replaced before writing and cannot come back.
        EXPECT_EQ(read_back(document, "string(/r/@a)"), xml_safe_text(input)) << document;
        // The string value of the element joins its sections and references again, so the cuts
        // made around "]]>" and line ends must leave no trace.
        EXPECT_EQ(read_back(document, "string(/r)"), xml_safe_text(input)) << document;
    }
}

// ---- JUnit case names ----

TEST(JunitCaseNames, ByKind) {
    // The kind decides how a name is split: "a::b::c" stays whole for an integration test but
    // gives "a::b" and "c" for a unit test. Separators are matched from the left without overlap
    // and the last match counts, so "a:::b" gives "a" and ":b". A doc name is split only when it
    // holds exactly one " - "; with none or two it stays whole, trimmed, under "doc".
    const struct {
        std::string name;
        TestKind kind;
        const char* class_name;
        const char* test_name;
    } cases[] = {
        {"generated_compute_exchange_graph_runs_end_to_end", TestKind::Integration, "integration",
         "generated_compute_exchange_graph_runs_end_to_end"},
        {"a::b::c", TestKind::Integration, "integration", "a::b::c"},
        {"a::b::c", TestKind::Unit, "a::b", "c"},
        {"tests::parse", TestKind::Unit, "tests", "parse"},
        {"top", TestKind::Unit, "root", "top"},
        {"a:::b", TestKind::Unit, "a", ":b"},
        {"a::", TestKind::Unit, "a", ""},
        {"src/lib.cpp - parse (line 12)", TestKind::Doc, "src/lib.cpp", "parse (line 12)"},
        {"  src/lib.cpp  -  parse  ", TestKind::Doc, "src/lib.cpp", "parse"},
        {"src/lib.cpp-parse", TestKind::Doc, "doc", "src/lib.cpp-parse"},
        {"  one - two - three ", TestKind::Doc, "doc", "one - two - three"},
        {"a::b", TestKind::Unclassified, "unknown", "a::b"},
    };
    for (const auto& c : cases) {
        TestDescriptor d;
        d.name = c.name;
        d.kind = c.kind;
        const auto [class_name, test_name] = junit_case_names(d);
        EXPECT_EQ(class_name, c.class_name) << c.name;
        EXPECT_EQ(test_name, c.test_name) << c.name;
    }
}

}  // namespace
}  // namespace tavu::test
