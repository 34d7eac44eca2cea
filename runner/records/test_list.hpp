// The tests a program hands to the runner, as one owned list: iterated, moved into a
// std::vector<TestCase>, or run as it is. Only its users that look inside need the test records.
#pragma once

#include <cstddef>
#include <type_traits>

namespace tavu::test {

struct TestCase;

class TestList {
public:
    TestList() noexcept = default;
    // Takes `count` tests from `tests` (moved from).
    TestList(TestCase* tests, std::size_t count);
    TestList(TestList&& other) noexcept : tests_(other.tests_), count_(other.count_) {
        other.tests_ = nullptr;
        other.count_ = 0;
    }
    TestList& operator=(TestList&& other) noexcept;
    TestList(const TestList&) = delete;
    TestList& operator=(const TestList&) = delete;
    ~TestList();

    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    TestCase* begin() noexcept { return tests_; }
    TestCase* end() noexcept;
    const TestCase* begin() const noexcept { return tests_; }
    const TestCase* end() const noexcept;

    // Moves the tests into a std::vector<TestCase> (or any container of them with push_back).
    template <class Container>
    requires std::is_same_v<typename Container::value_type, TestCase> &&
        requires(Container& tests, typename Container::value_type&& test) {
        tests.push_back(static_cast<typename Container::value_type&&>(test));
    }
    operator Container() && {
        using Case = typename Container::value_type;  // TestCase, named so that it is used only here
        Container tests;
        if constexpr (requires { tests.reserve(count_); }) tests.reserve(count_);
        for (Case* test = static_cast<Case*>(tests_); test != static_cast<Case*>(tests_) + count_; ++test) {
            tests.push_back(static_cast<Case&&>(*test));
        }
        return tests;
    }

private:
    TestCase* tests_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace tavu::test
