// Whether a test name matches any of a list of filters: equal to one (exact matching) or containing
// one (substring matching). One pass over each name, however many filters there are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavu::test {

class NameMatcher {
public:
    NameMatcher(const std::vector<std::string>& filters, bool exact_match);

    bool matches(std::string_view name) const;

private:
    // A state of the substring automaton: the filters' common prefixes form a trie, and a failure
    // link points at the longest proper suffix of the state's text that is also a trie prefix.
    struct State {
        std::vector<std::pair<unsigned char, std::uint32_t>> edges;  // sorted by byte
        std::uint32_t failure = 0;
        bool accepts = false;  // some filter ends here or at a state on the failure chain
    };

    std::uint32_t edge(std::uint32_t state, unsigned char byte) const;
    void add_filter(std::string_view filter);
    void link_failures();

    bool exact_ = false;
    bool matches_everything_ = false;
    std::unordered_set<std::string_view> exact_names_;  // views into the caller's filters
    std::vector<State> states_;
};

}  // namespace tavu::test
