// Text for the XML report: attribute values and captured output that keep the document one line
// and well-formed XML 1.0 whatever bytes a test printed or named.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "records/captured_output.hpp"

namespace tavu::test {

// `bytes` as UTF-8 (invalid sequences become U+FFFD) with every character XML 1.0 forbids (the
// controls below 0x20 other than tab, line feed and carriage return, and U+FFFE, U+FFFF) replaced
// by U+FFFD.
std::string xml_safe_text(std::string_view bytes);

// An attribute value an XML reader reads back as written: the text of xml_safe_text with '&', '<'
// and '"' as entities and tab, line feed and carriage return as character references (a reader
// would turn them into spaces otherwise).
std::string escape_xml_attribute(std::string_view text);
void append_xml_attribute(std::string& out, std::string_view text);

// Captured output as CDATA sections on one line: the text of xml_safe_text, "]]>" and "<?" split
// across sections, each line feed (and carriage return) a character reference between sections,
// and no empty section between two of them.
std::string wrap_in_cdata(std::string_view captured_output);
void append_cdata(std::string& out, std::string_view captured_output);
// The same sections written piece by piece through `write`, for output that may be large.
void write_cdata(const CapturedOutput& captured_output, const std::function<void(std::string_view)>& write);

}  // namespace tavu::test
