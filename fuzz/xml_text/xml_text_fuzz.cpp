// Fuzz target (main-like: libFuzzer calls it for each input): XML attribute values and CDATA text.
// A one-line document holding the input both as an attribute value and as CDATA text is read by
// libxml2: it must be well-formed, and both must read back as the input decoded as UTF-8 with every
// character XML 1.0 forbids replaced by U+FFFD.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/property.hpp"
#include "fuzz/support/utf8_reference.hpp"
#include "report/xml_text.hpp"

namespace {

using tavu::fuzz::expect;

// XML 1.0's Char production, for what valid UTF-8 can hold (no surrogates).
bool xml_character(char32_t c) { return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF); }

std::string expected_text(std::string_view input) {
    auto code_points = tavu::fuzz::decode_utf8(input, tavu::fuzz::Replacement::MaximalSubpart);
    for (char32_t& c : code_points) {
        if (!xml_character(c)) c = tavu::fuzz::REPLACEMENT_CHARACTER;
    }
    return tavu::fuzz::encode_utf8(code_points);
}

// libxml2's complaints are collected instead of printed.
std::string parser_errors;
void collect_error(void*, xmlErrorPtr error) {
    if (error != nullptr && error->message != nullptr) parser_errors += error->message;
}

enum class CdataPiece { Section, EmptySection, Reference };

// What the CDATA text is made of, in order; nothing when it is anything but sections and line-end
// references.
std::vector<CdataPiece> cdata_pieces(std::string_view cdata) {
    static constexpr std::string_view OPEN = "<![CDATA[";
    static constexpr std::string_view CLOSE = "]]>";
    std::vector<CdataPiece> pieces;
    while (!cdata.empty()) {
        if (cdata.starts_with("&#xA;") || cdata.starts_with("&#xD;")) {
            pieces.push_back(CdataPiece::Reference);
            cdata.remove_prefix(5);
            continue;
        }
        const std::size_t close = cdata.find(CLOSE);
        if (!cdata.starts_with(OPEN) || close == std::string_view::npos) return {};
        pieces.push_back(close == OPEN.size() ? CdataPiece::EmptySection : CdataPiece::Section);
        cdata.remove_prefix(close + CLOSE.size());
    }
    return pieces;
}

struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XmlCharDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

std::string owned_text(xmlChar* text) {
    const std::unique_ptr<xmlChar, XmlCharDeleter> owned(text);
    return owned ? std::string(reinterpret_cast<const char*>(owned.get())) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    xmlSetStructuredErrorFunc(nullptr, &collect_error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string attribute = tavu::test::escape_xml_attribute(input);
    const std::string cdata = tavu::test::wrap_in_cdata(input);
    const std::string document = "<r a=\"" + attribute + "\">" + cdata + "</r>";
    expect(document.find_first_of("\r\n") == std::string::npos, "the document is one line", {{"document", document}});
    const std::vector<CdataPiece> pieces = cdata_pieces(cdata);
    expect(!pieces.empty(), "the CDATA text is sections and line-end references", {{"cdata", cdata}});
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        // An empty section between two references says nothing.
        expect(!(pieces[i] == CdataPiece::EmptySection && pieces[i - 1] == CdataPiece::Reference &&
                 pieces[i + 1] == CdataPiece::Reference),
               "no empty section between references", {{"cdata", cdata}});
    }

    parser_errors.clear();
    const std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlReadMemory(document.data(), static_cast<int>(document.size()), "fuzz.xml", "UTF-8", XML_PARSE_NONET));
    expect(doc != nullptr && parser_errors.empty(), "the document is well-formed XML",
           {{"input", input}, {"document", document}, {"libxml2", parser_errors}});
    xmlNode* root = xmlDocGetRootElement(doc.get());
    expect(root != nullptr, "the document has its element", {{"document", document}});

    const std::string expected = expected_text(input);
    const std::string attribute_read = owned_text(xmlGetProp(root, reinterpret_cast<const xmlChar*>("a")));
    expect(attribute_read == expected, "the attribute reads back as the input",
           {{"input", input}, {"attribute", attribute}, {"read back", attribute_read}, {"expected", expected}});
    const std::string text_read = owned_text(xmlNodeGetContent(root));
    expect(text_read == expected, "the CDATA text reads back as the input",
           {{"input", input}, {"cdata", cdata}, {"read back", text_read}, {"expected", expected}});
    return 0;
}
