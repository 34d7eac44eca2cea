// The one object every report writes through: a terminal with colour capabilities, or a plain stream.
#pragma once

#include <memory>
#include <string_view>

#include "tavu/process/output_stream.hpp"
#include "tavu/records/io_error.hpp"

namespace tavu::test {

class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    virtual IoStatus write(std::string_view bytes) = 0;
    virtual IoStatus flush() = 0;
    // Writes `bytes` in one piece (a whole JSON line, for example).
    virtual IoStatus write_whole(std::string_view bytes) = 0;
    // True for a terminal sink; a plain sink never writes colour sequences.
    virtual bool is_terminal() const = 0;
    // Sets the foreground colour (0 to 15) as the terminal entry allows; nothing on a plain sink.
    virtual IoStatus set_foreground(int color) = 0;
    // Resets attributes; nothing on a plain sink.
    virtual IoStatus reset() = 0;
};

// A plain sink over `out`.
std::unique_ptr<ConsoleSink> make_plain_sink(OutputStream& out);

// A terminal sink for terminal type `term` over `out`, or a plain sink when the database has no
// entry for it (or `term` is empty).
std::unique_ptr<ConsoleSink> make_console_sink(OutputStream& out, std::string_view term);

}  // namespace tavu::test
