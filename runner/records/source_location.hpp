// Where something stands in the source: a panic's site, a failed check, a test's declaration.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

namespace tavu::test {

struct SourceLocation {
    std::string_view file;  // as recorded at build time (project-relative)
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    static SourceLocation from(const std::source_location& location) {
        return {location.file_name(), location.line(), location.column()};
    }
};

}  // namespace tavu::test
