/*
 * Keeps the tests in one heap array that passes from list to list by move and is freed by its last
 * owner.
 */
#include "records/test_list.hpp"

#include <utility>

#include "records/test_case.hpp"

namespace tavu::test {

TestList::TestList(TestCase* tests, std::size_t count) : tests_(new TestCase[count]), count_(count) {
    for (std::size_t i = 0; i < count; ++i) tests_[i] = std::move(tests[i]);
}

TestList& TestList::operator=(TestList&& other) noexcept {
    if (this != &other) {
        delete[] tests_;
        // The source is left null and zero, so its destructor frees nothing and it iterates as
        // empty.
        tests_ = std::exchange(other.tests_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

TestList::~TestList() { delete[] tests_; }

TestCase* TestList::end() noexcept { return tests_ + count_; }
const TestCase* TestList::end() const noexcept { return tests_ + count_; }

}  // namespace tavu::test
