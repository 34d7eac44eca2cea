// Which characters quoted texts show as they are: the rule, by Unicode general category as utf8proc
// gives it. runner/base/printable.cpp holds its result as a table (so that the runner needs no
// Unicode library); generate.cpp writes the table, and the runner's tests compare the two.
#pragma once

#include <utf8proc.h>

namespace tavu::test::tools {

// Control, format, unassigned, surrogate and separator characters (other than the space) and
// combining marks are not printable; everything else, non-ASCII letters included, is.
inline bool printable_by_category(utf8proc_int32_t c) {
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CN:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ME: return false;
        case UTF8PROC_CATEGORY_ZS: return c == ' ';
        default: return true;
    }
}

}  // namespace tavu::test::tools
