// A document made for a sink and sent on in pieces as it grows: few writes, and little memory
// however long the document.
#pragma once

#include <cstddef>
#include <string>

#include "output/console_sink.hpp"

namespace tavu::test {

class PiecewiseText {
public:
    // About the size of each piece: large enough for few writes, small beside a test's output.
    static constexpr std::size_t PIECE_BYTES = 64 * 1024;

    explicit PiecewiseText(ConsoleSink& sink) : sink_(sink) { text_.reserve(PIECE_BYTES + 1024); }

    // Where the next bytes go; sent on by the next flush.
    std::string& text() { return text_; }
    void flush_when_full() {
        if (text_.size() >= PIECE_BYTES) flush();
    }
    void flush() {
        sink_.write(text_);
        text_.clear();
    }

private:
    ConsoleSink& sink_;
    std::string text_;
};

}  // namespace tavu::test
