// A second file: declarations from every translation unit reach the one main().
#include <tavu/test.hpp>

#include <stdexcept>
#include <string>

namespace text {

TAVU_TEST(rejects_an_empty_name, should_panic("empty name")) {
    std::string name;
    if (name.empty()) throw std::invalid_argument("empty name");
}

}  // namespace text
