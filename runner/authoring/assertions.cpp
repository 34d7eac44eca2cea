#include "authoring/assertions.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/test_context.hpp"
#include "failure/panic_boundary.hpp"
#include "records/quoted_text.hpp"

namespace tavu::test::detail {
namespace {

// Longest message kept on one line: a terminal's customary width.
constexpr std::size_t MESSAGE_LINE_WIDTH = 80;

// One line of a failure's details: an operand as written (or another label) and its value.
struct ShownItem {
    std::string label;
    std::string value;
};

std::string_view kind_words(FailureKind kind) {
    switch (kind) {
        case FailureKind::Assertion: return "assertion failed: ";
        case FailureKind::Check: return "check failed: ";
    }
    return "assertion failed: ";
}

// "{kind} failed: {condition}", the items and the context: on one line when it fits in
// MESSAGE_LINE_WIDTH, otherwise one item a line.
std::string failure_message(FailureKind kind, std::string_view condition, const std::vector<ShownItem>& items,
                            const FormatArgs* context_args) {
    const std::string context = context_args != nullptr ? format_text(*context_args) : std::string();
    std::string head(kind_words(kind));
    head += condition;

    std::string line = head;
    if (!items.empty()) {
        line += " (";
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) line += ", ";
            line += items[i].label + ": " + items[i].value;
        }
        line += ')';
    }
    if (!context.empty()) line.append(": ").append(context);
    if (items.empty() || (line.size() <= MESSAGE_LINE_WIDTH && line.find('\n') == std::string::npos)) return line;

    // One item a line, labels right-aligned on their colons after one space, as the runner's own
    // multi-line messages are.
    std::size_t width = 0;
    for (const ShownItem& item : items) width = std::max(width, item.label.size());
    std::string text = head;
    if (!context.empty()) text.append(": ").append(context);
    for (const ShownItem& item : items) {
        text += '\n';
        text.append(width + 1 - item.label.size(), ' ');
        text += item.label + ": " + item.value;
    }
    return text;
}

// An operand as written and as shown; left out of the items when the two read the same.
void add_operand(std::vector<ShownItem>& items, const Operand& operand) {
    std::string value = shown(operand.value, operand.print);
    if (value == operand.source) return;
    items.push_back({operand.source, std::move(value)});
}

std::string_view comparison_symbol(Comparison comparison) {
    switch (comparison) {
        case Comparison::Equal: return "==";
        case Comparison::NotEqual: return "!=";
        case Comparison::Less: return "<";
        case Comparison::LessEqual: return "<=";
        case Comparison::Greater: return ">";
        case Comparison::GreaterEqual: return ">=";
    }
    return "==";
}

// An operand inside |a - b| keeps its own reading: "|x - (y + z)|", not "|x - y + z|".
std::string grouped(std::string_view source) {
    if (source.find(' ') == std::string_view::npos) return std::string(source);
    std::string out = "(";
    out.append(source).append(")");
    return out;
}

std::string describe_exception(std::string_view type_name, std::string_view what) {
    return std::string(type_name) + "(" + quoted_text(what) + ")";
}

// Inside a catch handler: the exception being handled as a message shows it (a panic as
// panic("its message"), a std::exception as its type and what(), anything else as its type).
std::string describe_current_exception() {
    try {
        throw;
#if defined(__GLIBCXX__)
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation must finish unwinding
#endif
    } catch (const PanicException& panic) {
        if (const auto* text = std::get_if<std::string>(&panic.payload())) return describe_exception("panic", *text);
        return "panic(" + std::get<OpaquePayload>(panic.payload()).type_name + ")";
    } catch (const std::exception& exception) {
        return describe_exception(current_exception_type_name(), exception.what());
    } catch (...) {
        return current_exception_type_name();
    }
}

// What the statement threw instead, told inside the handler of what it threw.
std::string thrown_text(const ThrowObservation& observed) {
    switch (observed.thrown) {
        case Thrown::Nothing: return "nothing";
        case Thrown::OtherType: return describe_current_exception();
        case Thrown::OtherText: return describe_exception(demangled_type_name(*observed.type), observed.what);
        case Thrown::NoTextToSearch: return demangled_type_name(*observed.type) + " (without a what() to search)";
    }
    return "nothing";
}

void print_text(std::string& out, const void* text) { append_text(out, *static_cast<const TextRef*>(text)); }

[[noreturn]] void raise_message(const std::source_location& site, std::string message) {
    panic_with_payload(PanicPayload{std::in_place_index<0>, std::move(message)}, SourceLocation::from(site));
}

}  // namespace

std::string compare_message(FailureKind kind, Comparison comparison, const Operand& a, const Operand& b,
                            const FormatArgs* context) {
    std::string condition(a.source);
    condition.append(" ").append(comparison_symbol(comparison)).append(" ").append(b.source);
    std::vector<ShownItem> items;
    add_operand(items, a);
    add_operand(items, b);
    return failure_message(kind, condition, items, context);
}

std::string near_message(FailureKind kind, const NearOperands& operands, const FormatArgs* context) {
    std::string condition = "|";
    condition.append(grouped(operands.a.source))
        .append(" - ")
        .append(grouped(operands.b.source))
        .append("| <= ")
        .append(operands.tolerance.source);
    std::vector<ShownItem> items;
    add_operand(items, operands.a);
    add_operand(items, operands.b);
    add_operand(items, operands.tolerance);
    items.push_back({operands.difference.source, shown(operands.difference.value, operands.difference.print)});
    return failure_message(kind, condition, items, context);
}

std::string throw_message(FailureKind kind, const char* statement, const char* exception, TextRef expected_text,
                          const ThrowObservation& thrown, const FormatArgs* context) {
    std::string condition(statement);
    condition.append(" throws ").append(exception);
    if (expected_text.present()) condition.append(" containing ").append(shown(&expected_text, &print_text));
    return failure_message(kind, condition, {{"thrown", thrown_text(thrown)}}, context);
}

void raise_compare(const std::source_location& site, Comparison comparison, Operand a, Operand b,
                   const FormatArgs* context) {
    raise_message(site, compare_message(FailureKind::Assertion, comparison, a, b, context));
}

void raise_near(const std::source_location& site, const NearOperands& operands, const FormatArgs* context) {
    raise_message(site, near_message(FailureKind::Assertion, operands, context));
}

void raise_throw(const std::source_location& site, const char* statement, const char* exception, TextRef expected_text,
                 ThrowObservation thrown, const FormatArgs* context) {
    raise_message(site, throw_message(FailureKind::Assertion, statement, exception, expected_text, thrown, context));
}

bool text_contains(const char* text, TextRef part) {
    return std::string_view(text).find(std::string_view(part.data, part.size)) != std::string_view::npos;
}

}  // namespace tavu::test::detail
