#include "records/captured_output.hpp"

#include <algorithm>
#include <ostream>

namespace tavu::test {
namespace {

// Large enough that a big output is few pieces, small enough that a piece comes from the heap's
// free lists and the last one's unused room does not matter.
constexpr std::size_t PIECE_BYTES = 64 * 1024;
// The longest UTF-8 sequence has a lead byte and this many continuation bytes.
constexpr std::size_t MAX_CONTINUATION_BYTES = 3;

bool continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Whether a decoder reading `before` then `next` starts a sequence at `next`: it does at any byte
// that is not a continuation byte, and after three continuation bytes (no sequence is longer).
bool starts_sequence(std::string_view before, char next) {
    if (!continuation_byte(next)) return true;
    if (before.size() < MAX_CONTINUATION_BYTES) return false;
    const std::string_view last = before.substr(before.size() - MAX_CONTINUATION_BYTES);
    return std::all_of(last.begin(), last.end(), continuation_byte);
}

}  // namespace

void CapturedOutput::append(std::string_view bytes) {
    if (bytes.empty()) return;
    size_ += bytes.size();
    if (!pieces_.empty() && pieces_.back().use_count() == 1 && pieces_.back()->size() + bytes.size() <= PIECE_BYTES) {
        pieces_.back()->append(bytes);
        return;
    }
    auto piece = std::make_shared<std::string>();
    // The first piece grows as needed (most tests print little); later ones are known to fill up.
    if (!pieces_.empty() && bytes.size() < PIECE_BYTES) piece->reserve(PIECE_BYTES);
    piece->append(bytes);
    pieces_.push_back(std::move(piece));
}

void CapturedOutput::for_each_piece(const std::function<void(std::string_view)>& piece) const {
    for (const std::shared_ptr<std::string>& held : pieces_) piece(*held);
}

void CapturedOutput::for_each_text_piece(const std::function<void(std::string_view)>& piece) const {
    // The bytes of a sequence that a piece boundary cut, joined before they are passed on (a few).
    std::string seam;
    for (const std::shared_ptr<std::string>& held : pieces_) {
        std::string_view bytes = *held;
        while (!seam.empty() && !bytes.empty() && !starts_sequence(seam, bytes.front())) {
            seam += bytes.front();
            bytes.remove_prefix(1);
        }
        if (bytes.empty()) continue;
        if (!seam.empty()) {
            piece(seam);
            seam.clear();
        }
        // Passed on up to the last place within reach of the end where a sequence may start.
        std::size_t cut = bytes.size();
        for (std::size_t back = 1; back <= std::min(MAX_CONTINUATION_BYTES, bytes.size()); ++back) {
            if (!continuation_byte(bytes[bytes.size() - back])) {
                cut = bytes.size() - back;
                break;
            }
        }
        if (cut > 0) piece(bytes.substr(0, cut));
        seam.assign(bytes.substr(cut));
    }
    if (!seam.empty()) piece(seam);
}

std::string CapturedOutput::to_string() const {
    std::string bytes;
    bytes.reserve(size_);
    for (const std::shared_ptr<std::string>& held : pieces_) bytes += *held;
    return bytes;
}

bool operator==(const CapturedOutput& output, std::string_view bytes) {
    if (output.size_ != bytes.size()) return false;
    for (const std::shared_ptr<std::string>& held : output.pieces_) {
        if (bytes.substr(0, held->size()) != std::string_view(*held)) return false;
        bytes.remove_prefix(held->size());
    }
    return true;
}

std::ostream& operator<<(std::ostream& out, const CapturedOutput& output) {
    output.for_each_piece([&](std::string_view piece) { out << piece; });
    return out;
}

}  // namespace tavu::test
