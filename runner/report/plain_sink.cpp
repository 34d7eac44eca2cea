/*
 * Adapts an output stream to the sink interface by forwarding bytes and flushes and turning colour
 * requests into calls that write nothing.
 */
#include <memory>

#include "runner/report/console_sink.hpp"

namespace tavu::test {
namespace {

// Standard output without a terminal description: bytes only, never a colour sequence.
class PlainSink final : public ConsoleSink {
public:
    explicit PlainSink(OutputStream& out) : out_(out) {}
    IoStatus write(std::string_view bytes) override { return out_.write(bytes); }
    IoStatus flush() override { return out_.flush(); }
    IoStatus write_whole(std::string_view bytes) override { return out_.write_whole(bytes); }
    bool is_terminal() const override { return false; }
    // The colour calls leave the stream untouched, so text written between them comes out
    // unchanged.
    IoStatus set_foreground(int) override { return {}; }
    IoStatus reset() override { return {}; }

private:
    // Not owned: the stream must outlive this sink.
    OutputStream& out_;
};

}  // namespace

std::unique_ptr<ConsoleSink> make_plain_sink(OutputStream& out) { return std::make_unique<PlainSink>(out); }

}  // namespace tavu::test
