// Which characters quoted texts show as they are: not control, format, unassigned, surrogate or
// separator characters (the space apart), nor combining marks. Everything else is printable,
// non-ASCII letters included. The table behind it is generated from the Unicode database
// (tools/printable-table/).
#pragma once

namespace tavu::test {

// Whether `code_point` is shown as it is; false beyond U+10FFFF.
bool is_printable(char32_t code_point);

}  // namespace tavu::test
