// Whole-output expectations for tests whose output holds thread ids or backtrace frames.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tavu::test::testing {

// An anchored POSIX extended pattern matching exactly `expected`, where "{tid}" stands for any thread
// id, "{n}" for any decimal number, "{index}" for a backtrace frame's right-aligned number, "{path}"
// for the rest of a line and "{frames}" for any number of backtrace frames.
inline std::string whole_output_pattern(std::string_view expected) {
    static constexpr std::string_view METACHARACTERS = "\\.[]{}()*+?^$|";
    static constexpr std::pair<std::string_view, std::string_view> MARKERS[] = {
        {"{tid}", "[0-9]+"},
        {"{n}", "[0-9]+"},
        {"{index}", " *[0-9]+"},
        {"{path}", "[^\n]+"},
        {"{frames}", "( +[0-9]+: [^\n]*\n( +at [^\n]*\n)?)*"},
    };
    std::string pattern = "^";
    while (!expected.empty()) {
        bool replaced = false;
        for (const auto& [marker, replacement] : MARKERS) {
            if (expected.substr(0, marker.size()) == marker) {
                pattern += replacement;
                expected.remove_prefix(marker.size());
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        if (METACHARACTERS.find(expected.front()) != std::string_view::npos) pattern += '\\';
        pattern += expected.front();
        expected.remove_prefix(1);
    }
    return pattern + "$";
}

// The output with every thread id of a report header ("thread 'name' (id)") replaced by "{tid}".
inline std::string with_masked_thread_ids(const std::string& output) {
    std::string masked;
    std::size_t done = 0;
    for (std::size_t start; (start = output.find("thread '", done)) != std::string::npos;) {
        const std::size_t name_end = output.find("' (", start + 8);
        if (name_end == std::string::npos) break;
        const std::size_t digits = name_end + 3;
        std::size_t digits_end = digits;
        while (digits_end < output.size() && output[digits_end] >= '0' && output[digits_end] <= '9') ++digits_end;
        if (digits_end == digits || digits_end == output.size() || output[digits_end] != ')') {
            masked.append(output, done, digits - done);
            done = digits;
            continue;
        }
        masked.append(output, done, digits - done).append("{tid}");
        done = digits_end;
    }
    return masked.append(output, done, std::string::npos);
}

}  // namespace tavu::test::testing
