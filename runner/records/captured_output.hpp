// What a test printed while its output was captured: raw bytes (not necessarily UTF-8), held in
// pieces so that neither growing it nor handing it to several reports copies what it holds.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavu::test {

class CapturedOutput {
public:
    CapturedOutput() = default;
    CapturedOutput(std::string_view bytes) { append(bytes); }  // NOLINT: bytes are output as they are
    CapturedOutput(const char* bytes) : CapturedOutput(std::string_view(bytes)) {}         // NOLINT: as above
    CapturedOutput(const std::string& bytes) : CapturedOutput(std::string_view(bytes)) {}  // NOLINT: as above

    // Adds `bytes` at the end; copies made before keep what they held.
    void append(std::string_view bytes);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Calls `piece` with the held bytes in order, in pieces as they are held (none empty).
    void for_each_piece(const std::function<void(std::string_view)>& piece) const;
    // The same bytes cut where a UTF-8 decoder starts a sequence, so that decoding (and replacing
    // invalid sequences) piece by piece gives what decoding the whole would.
    void for_each_text_piece(const std::function<void(std::string_view)>& piece) const;
    // The held pieces in order, for a reader that must not allocate (a crash report).
    const std::vector<std::shared_ptr<std::string>>& pieces() const { return pieces_; }
    // The bytes in one string, for output known to be small (and for tests).
    std::string to_string() const;

    friend bool operator==(const CapturedOutput& output, std::string_view bytes);
    friend std::ostream& operator<<(std::ostream& out, const CapturedOutput& output);

private:
    // Shared by copies; a piece is only ever extended while nothing else holds it.
    std::vector<std::shared_ptr<std::string>> pieces_;
    std::size_t size_ = 0;
};

}  // namespace tavu::test
