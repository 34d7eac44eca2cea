#include "report/xml_text.hpp"

#include <array>
#include <cstddef>
#include <utility>

#include "base/utf8.hpp"

namespace tavu::test {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
constexpr std::string_view SECTION_OPEN = "<![CDATA[";
constexpr std::string_view SECTION_CLOSE = "]]>";

constexpr bool forbidden_control(unsigned char byte) {
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// U+FFFE and U+FFFF: valid UTF-8, yet not XML characters.
bool noncharacter_at(std::string_view text, std::size_t i) {
    return text.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < text.size() &&
           (text[i + 2] == '\xBE' || text[i + 2] == '\xBF');
}

// How a byte goes into XML text: as it is, as an entity or character reference (in an attribute
// value), or only after decoding (the bytes of a UTF-8 sequence, and the forbidden controls).
enum class XmlByte : unsigned char { Plain, Referenced, Decoded };

// Looked up per byte: names and messages are scanned at every result.
constexpr std::array<XmlByte, 256> XML_BYTES = [] {
    std::array<XmlByte, 256> bytes{};
    for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x80 || forbidden_control(c)) {
            bytes[byte] = XmlByte::Decoded;
        } else if (c == '&' || c == '<' || c == '"' || c == '\t' || c == '\n' || c == '\r') {
            bytes[byte] = XmlByte::Referenced;
        }
    }
    return bytes;
}();

XmlByte xml_byte(char c) { return XML_BYTES[static_cast<unsigned char>(c)]; }

// ASCII without forbidden controls: already XML-safe as it is, with nothing to decode. Names and
// most messages are all of it.
bool plain_text(std::string_view bytes) {
    for (const char c : bytes) {
        if (xml_byte(c) == XmlByte::Decoded) return false;
    }
    return true;
}

bool needs_replacing(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (forbidden_control(static_cast<unsigned char>(text[i])) || noncharacter_at(text, i)) return true;
    }
    return false;
}

// The character reference a reader turns back into `byte`, for the white space that attribute
// normalisation and line-end handling would otherwise change.
std::string_view white_space_reference(char byte) {
    switch (byte) {
        case '\t': return "&#x9;";
        case '\n': return "&#xA;";
        case '\r': return "&#xD;";
        default: return {};
    }
}

// What stands for a Referenced byte in an attribute value.
std::string_view attribute_reference(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '"': return "&quot;";
        default: return white_space_reference(c);
    }
}

}  // namespace

std::string xml_safe_text(std::string_view bytes) {
    if (plain_text(bytes)) return std::string(bytes);
    std::string text = utf8_lossy(bytes);
    if (!needs_replacing(text)) return text;
    std::string safe;
    safe.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (forbidden_control(static_cast<unsigned char>(text[i]))) {
            safe += REPLACEMENT;
        } else if (noncharacter_at(text, i)) {
            safe += REPLACEMENT;
            i += 2;
        } else {
            safe += text[i];
        }
    }
    return safe;
}

namespace {

// `text` with the references of an attribute value; `safe`: text that xml_safe_text gave, whose
// UTF-8 sequences go as they are. Runs between references go in whole.
void append_with_references(std::string& out, std::string_view text, bool safe) {
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const XmlByte kind = xml_byte(text[i]);
        if (kind == XmlByte::Plain || (kind == XmlByte::Decoded && safe)) continue;
        out.append(text.data() + copied, i - copied);
        if (kind == XmlByte::Decoded) {
            // What came before is ASCII, which decodes as it is: the rest goes the decoding way.
            append_with_references(out, xml_safe_text(text.substr(i)), true);
            return;
        }
        const std::string_view reference = attribute_reference(text[i]);
        out.append(reference.data(), reference.size());
        copied = i + 1;
    }
    out.append(text.data() + copied, text.size() - copied);
}

}  // namespace

void append_xml_attribute(std::string& out, std::string_view text) { append_with_references(out, text, false); }

std::string escape_xml_attribute(std::string_view text) {
    std::string out;
    append_xml_attribute(out, text);
    return out;
}

namespace {

// CDATA sections for text given in pieces (XML-safe text, cut anywhere), appended to a string the
// caller may empty between pieces.
class CdataSections {
public:
    explicit CdataSections(std::string& out) : out_(out) { out_ += SECTION_OPEN; }

    void add(std::string_view text) { add(text, false); }
    void finish() {
        add({}, true);
        if (open_pending_) out_ += SECTION_OPEN;
        out_ += SECTION_CLOSE;
    }

private:
    void add(std::string_view text, bool last) {
        std::string joined;
        if (!held_.empty()) {
            joined = std::exchange(held_, std::string());
            joined += text;
            text = joined;
        }
        out_.reserve(out_.size() + text.size() + 2 * (SECTION_OPEN.size() + SECTION_CLOSE.size()));
        std::size_t i = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            // Up to two bytes wait for the next piece: they may begin "]]>" or "<?".
            if (!last && (c == ']' || c == '<') && text.size() - i < 3) break;
            if (c == '\n' || c == '\r') {
                // A section opened after a reference and still empty is never written: further
                // line ends join the references instead of leaving an empty section between them.
                if (!open_pending_) out_ += SECTION_CLOSE;
                out_ += white_space_reference(c);
                open_pending_ = true;
                continue;
            }
            if (open_pending_) out_ += SECTION_OPEN;
            open_pending_ = false;
            if (text.compare(i, 3, "]]>") == 0) {
                // The section end is split so that no section contains it.
                out_ += "]]]]><![CDATA[>";
                i += 2;
            } else if (text.compare(i, 2, "<?") == 0) {
                out_ += "<]]><![CDATA[?";
                i += 1;
            } else {
                out_ += c;
            }
        }
        held_.assign(text.substr(i));
    }

    std::string& out_;
    std::string held_;
    bool open_pending_ = false;
};

}  // namespace

void append_cdata(std::string& out, std::string_view captured_output) {
    CdataSections sections(out);
    sections.add(xml_safe_text(captured_output));
    sections.finish();
}

void write_cdata(const CapturedOutput& captured_output, const std::function<void(std::string_view)>& write) {
    std::string out;
    CdataSections sections(out);
    captured_output.for_each_text_piece([&](std::string_view piece) {
        sections.add(xml_safe_text(piece));
        write(out);
        out.clear();
    });
    sections.finish();
    write(out);
}

std::string wrap_in_cdata(std::string_view captured_output) {
    std::string out;
    append_cdata(out, captured_output);
    return out;
}

}  // namespace tavu::test
