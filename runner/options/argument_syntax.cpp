/*
 * Sorts command-line arguments into options with their values and free arguments, in one pass from
 * left to right. The loop hands each dashed argument to the long or the short parser, and both
 * record through the same helpers. A shared cursor lets an option take the following argument as
 * its value, so the loop never sees that one. Parsers return an error text, or nothing on success,
 * and the first error ends the pass. Repeats are checked only after the whole pass succeeds.
 */
#include "options/argument_syntax.hpp"

#include <string_view>

namespace tavu::test {
namespace {

std::string unrecognized(std::string_view name) { return "Unrecognized option: '" + std::string(name) + "'"; }

// The byte length of the UTF-8 character that starts with `lead` (arguments are valid text).
std::size_t character_length(unsigned char lead) {
    // Tested from the highest lead down, since each bound also admits the larger leads: 0xC3 fails
    // the first two and gives 2.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

class Matcher {
public:
    explicit Matcher(std::span<const std::string> arguments) : arguments_(arguments) {}

    Result<MatchedArguments, std::string> run() {
        bool options_ended = false;
        while (next_ < arguments_.size()) {
            const std::string& argument = arguments_[next_++];
            // The size test comes first, so front() is never called on an empty argument; it also
            // makes a lone "-" a free argument.
            if (options_ended || argument.size() < 2 || argument.front() != '-') {
                matched_.free_arguments.push_back(argument);
            } else if (argument == "--") {
                options_ended = true;
            } else if (argument.starts_with("--")) {
                if (auto failure = long_option(std::string_view(argument).substr(2))) return Err(std::move(*failure));
            } else {
                if (auto failure = short_group(std::string_view(argument).substr(1))) return Err(std::move(*failure));
            }
        }
        for (const OptionEntry& entry : option_table()) {
            // Flags count too, since each occurrence records an empty value.
            // MatchedArguments::value() relies on this check when it returns the first entry.
            if (entry.kind != OptionKind::Repeatable && matched_.values(entry.id).size() > 1) {
                return Err("Option '" + std::string(option_display_name(entry.id)) + "' given more than once");
            }
        }
        return std::move(matched_);
    }

private:
    // "--name" or "--name=value"; a one-byte name is the short option of that letter.
    std::optional<std::string> long_option(std::string_view text) {
        const std::size_t equals = text.find('=');
        const std::string_view name = text.substr(0, equals);
        std::optional<std::string_view> attached;
        // Split at the first '=': "--name=a=b" attaches "a=b", and "--name=" attaches an empty
        // value, which differs from none.
        if (equals != std::string_view::npos) attached = text.substr(equals + 1);
        const std::optional<OptionId> id = name.size() == 1 ? find_short_option(name.front()) : find_long_option(name);
        if (!id) return unrecognized(name);
        if (option_entry(*id).kind == OptionKind::Flag) {
            if (attached) return "Option '" + std::string(name) + "' does not take an argument";
            record(*id, {});
            return std::nullopt;
        }
        return take_value(*id, name, attached);
    }

    // "-abc": flags until a letter that takes a value, which takes the rest of the argument.
    std::optional<std::string> short_group(std::string_view letters) {
        std::size_t at = 0;
        while (at < letters.size()) {
            // Takes a multi-byte character whole, so the error quotes it intact; the minimum keeps
            // a truncated one inside the group.
            const std::size_t length =
                std::min(character_length(static_cast<unsigned char>(letters[at])), letters.size() - at);
            const std::string_view letter = letters.substr(at, length);
            at += length;
            const std::optional<OptionId> id = length == 1 ? find_short_option(letter.front()) : std::nullopt;
            if (!id) return unrecognized(letter);
            if (option_entry(*id).kind == OptionKind::Flag) {
                record(*id, {});
                continue;
            }
            std::optional<std::string_view> rest;
            // If b takes a value, "-bc" gives it "c" and "-b=c" gives it "=c", as '=' is not
            // stripped here. With nothing left, take_value() turns to the next argument.
            if (at < letters.size()) rest = letters.substr(at);
            return take_value(*id, letter, rest);
        }
        return std::nullopt;
    }

    // The attached value, else the next argument whatever it looks like.
    std::optional<std::string> take_value(OptionId id, std::string_view name,
                                          std::optional<std::string_view> attached) {
        if (attached) {
            record(id, std::string(*attached));
        } else if (next_ < arguments_.size()) {
            // Advancing the cursor consumes the argument, so a "--" taken here as a value does not
            // end the options.
            record(id, arguments_[next_++]);
        } else {
            return "Argument to option '" + std::string(name) + "' missing";
        }
        return std::nullopt;
    }

    void record(OptionId id, std::string value) {
        matched_.occurrences[static_cast<std::size_t>(id)].push_back(std::move(value));
    }

    // Not owned: the strings must outlive the run, while the matched results hold copies.
    std::span<const std::string> arguments_;
    std::size_t next_ = 0;
    MatchedArguments matched_;
};

}  // namespace

Result<MatchedArguments, std::string> match_arguments(std::span<const std::string> arguments) {
    return Matcher(arguments).run();
}

}  // namespace tavu::test
