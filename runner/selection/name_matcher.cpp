/*
 * Builds either a set of whole names or a substring automaton from the filters, then answers
 * queries without changing it. For substrings, all filters must be in the trie before the failure
 * links are computed, and matching relies on both. State 0 is the root and stands for the empty
 * text.
 */
#include "selection/name_matcher.hpp"

#include <algorithm>
#include <deque>

namespace tavu::test {
namespace {

constexpr std::uint32_t NO_EDGE = UINT32_MAX;

}  // namespace

// Substring filters run as one automaton (Aho-Corasick) rather than one search per filter: a
// generated suite with thousands of `--skip` filters would otherwise cost names times filters.
NameMatcher::NameMatcher(const std::vector<std::string>& filters, bool exact_match) : exact_(exact_match) {
    // The set holds views, so the filter strings must stay alive and unchanged as long as the
    // matcher. An empty filter here matches only an empty name.
    if (exact_) {
        exact_names_.reserve(filters.size());
        for (const std::string& filter : filters) exact_names_.insert(filter);
        return;
    }
    states_.emplace_back();
    for (const std::string& filter : filters) {
        // Every name contains the empty text. The flag is needed because matches() tests
        // acceptance only after reading a byte, which would miss an empty name.
        if (filter.empty()) matches_everything_ = true;
        add_filter(filter);
    }
    link_failures();
}

std::uint32_t NameMatcher::edge(std::uint32_t state, unsigned char byte) const {
    const auto& edges = states_[state].edges;
    const auto found = std::lower_bound(edges.begin(), edges.end(), byte,
                                        [](const auto& entry, unsigned char b) { return entry.first < b; });
    return found != edges.end() && found->first == byte ? found->second : NO_EDGE;
}

void NameMatcher::add_filter(std::string_view filter) {
    std::uint32_t state = 0;
    for (const char c : filter) {
        const auto byte = static_cast<unsigned char>(c);
        std::uint32_t next = edge(state, byte);
        if (next == NO_EDGE) {
            next = static_cast<std::uint32_t>(states_.size());
            auto& edges = states_[state].edges;
            const auto at = std::lower_bound(edges.begin(), edges.end(), byte,
                                             [](const auto& entry, unsigned char b) { return entry.first < b; });
            // Insert before growing `states_`: emplace_back may reallocate and leave the `edges`
            // reference dangling. The new state's number is the size before that growth.
            edges.insert(at, {byte, next});
            states_.emplace_back();
        }
        state = next;
    }
    states_[state].accepts = true;
}

void NameMatcher::link_failures() {
    // Breadth first, so a state's failure target is linked before the state's children need it.
    std::deque<std::uint32_t> queue;
    // Children of the root keep failure 0, as their only proper suffix is the empty text.
    for (const auto& [byte, child] : states_[0].edges) queue.push_back(child);
    while (!queue.empty()) {
        const std::uint32_t state = queue.front();
        queue.pop_front();
        for (const auto& [byte, child] : states_[state].edges) {
            // Looks for the longest suffix of the parent that can be extended by this byte. With
            // filters "abc" and "bd", the state for "ab" links to the state for "b".
            std::uint32_t fallback = states_[state].failure;
            while (fallback != 0 && edge(fallback, byte) == NO_EDGE) fallback = states_[fallback].failure;
            const std::uint32_t target = edge(fallback, byte);
            states_[child].failure = target != NO_EDGE && target != child ? target : 0;
            // Inherits acceptance so that a filter ending inside a longer one is noticed without
            // walking the chain during matching.
            states_[child].accepts = states_[child].accepts || states_[states_[child].failure].accepts;
            queue.push_back(child);
        }
    }
}

bool NameMatcher::matches(std::string_view name) const {
    if (exact_) return exact_names_.contains(name);
    if (matches_everything_) return true;
    std::uint32_t state = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        std::uint32_t next = edge(state, byte);
        // Falls back to shorter suffixes without rereading the name. With "abc" and "bd", the name
        // "abd" reaches "ab", finds no 'd', drops to "b" and accepts at "bd".
        while (next == NO_EDGE && state != 0) {
            state = states_[state].failure;
            next = edge(state, byte);
        }
        state = next == NO_EDGE ? 0 : next;
        if (states_[state].accepts) return true;
    }
    return false;
}

}  // namespace tavu::test
