/*
 * Puts two implementations behind the ConsoleSink interface and picks one by looking up the
 * terminal type. Both pass text straight to the same output stream; they differ in whether colour
 * calls add bytes to it. Colour sequences travel through that stream too, so they keep their place
 * among the words around them. A sink holds a reference to the stream and does not own it, so the
 * stream must outlive the sink.
 */
#include "tavu/report/console_sink.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "tavu/report/terminal_colors.hpp"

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
    IoStatus set_foreground(int) override { return {}; }
    IoStatus reset() override { return {}; }

private:
    OutputStream& out_;
};

}  // namespace

std::unique_ptr<ConsoleSink> make_plain_sink(OutputStream& out) { return std::make_unique<PlainSink>(out); }

namespace {

// Standard output described by a terminal entry: bytes plus the entry's colour sequences.
class TerminalSink final : public ConsoleSink {
public:
    TerminalSink(OutputStream& out, TerminalColors colors) : out_(out), colors_(std::move(colors)) {}
    IoStatus write(std::string_view bytes) override { return out_.write(bytes); }
    IoStatus flush() override { return out_.flush(); }
    IoStatus write_whole(std::string_view bytes) override { return out_.write_whole(bytes); }
    bool is_terminal() const override { return true; }

    IoStatus set_foreground(int color) override {
        // A terminal entry may list fewer colours than a caller asks for. With 8 sequences,
        // colours 0 to 7 pass and 8 or -1 write nothing yet still count as success, so text comes
        // out uncoloured. The check must stay ahead of the indexing below, which has no bounds
        // check of its own.
        if (color < 0 || color >= static_cast<int>(colors_.foreground.size())) return {};
        const std::string& sequence = colors_.foreground[static_cast<std::size_t>(color)];
        // A colour can be in range and still have no sequence; it is then skipped without touching
        // the stream.
        if (sequence.empty()) return {};
        return out_.write(sequence);
    }

    IoStatus reset() override {
        if (colors_.reset.empty()) return {};
        return out_.write(colors_.reset);
    }

private:
    OutputStream& out_;
    TerminalColors colors_;
};

}  // namespace

std::unique_ptr<ConsoleSink> make_console_sink(OutputStream& out, std::string_view term) {
    std::optional<TerminalColors> colors = read_terminal_colors(term);
    // An unknown terminal is not an error here: the caller gets a working sink whose is_terminal()
    // is false.
    if (!colors) return make_plain_sink(out);
    return std::make_unique<TerminalSink>(out, std::move(*colors));
}

}  // namespace tavu::test
