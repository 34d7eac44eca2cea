#include "authoring/assertions.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <exception>

#include "records/quoted_text.hpp"

namespace tavu::test::detail {
namespace {

std::string_view kind_words(FailureKind kind) {
    switch (kind) {
        case FailureKind::Assertion: return "assertion failed: ";
        case FailureKind::Check: return "check failed: ";
    }
    return "assertion failed: ";
}

// An operand inside |a - b| keeps its own reading: "|x - (y + z)|", not "|x - y + z|".
std::string grouped(std::string_view source) {
    if (source.find(' ') == std::string_view::npos) return std::string(source);
    std::string out = "(";
    out.append(source).append(")");
    return out;
}

}  // namespace

std::string failure_message(FailureKind kind, std::string_view condition, std::vector<ShownItem> items,
                            std::string_view context) {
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

void add_operand(std::vector<ShownItem>& items, std::string_view source, std::string value) {
    if (value == source) return;
    items.push_back({std::string(source), std::move(value)});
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

std::string near_condition(std::string_view a_source, std::string_view b_source, std::string_view tolerance_source) {
    std::string out = "|";
    out.append(grouped(a_source)).append(" - ").append(grouped(b_source)).append("| <= ").append(tolerance_source);
    return out;
}

std::string describe_exception(std::string_view type_name, std::string_view what) {
    return std::string(type_name) + "(" + quoted_text(what) + ")";
}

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

}  // namespace tavu::test::detail
