// A table of cases: one test per row of a constant table, named `name::label` and spanning the
// declaration's name. The label is the row's `label` member when it has one, otherwise the row as
// show_value() shows it.
//
//   struct Square { std::string_view label; int input; int want; };
//   constexpr Square SQUARES[] = {{"zero", 0, 0}, {"two", 2, 4}, {"negative", -3, 9}};
//
//   TAVU_TEST_TABLE(squares, SQUARES, row) {   // squares::zero, squares::two, squares::negative
//       TAVU_ASSERT_EQ(row.input * row.input, row.want);
//   }
//
// Attributes follow the row's name, as after TAVU_TEST's name, and apply to every row. Each test
// holds a copy of its row.
#pragma once

#include <type_traits>

#include "authoring/declare.hpp"
#include "authoring/value_printer.hpp"
#include "base/text_ref.hpp"

namespace tavu::test::detail {

template <class Table>
auto table_row_type() {
    using Plain = std::remove_cvref_t<Table>;
    if constexpr (std::is_array_v<Plain>) {
        return static_cast<std::remove_cv_t<std::remove_extent_t<Plain>>*>(nullptr);
    } else {
        return static_cast<typename Plain::value_type*>(nullptr);
    }
}
template <class Table>
using TableRow = std::remove_pointer_t<decltype(table_row_type<Table>())>;

// One row of a table, registered as a test: a copy of the row, the test's name after the table's
// (its label, or its printed text when it has none), and how to run the body with it and destroy it.
struct DeclaredRow {
    void* row;
    TextRef label;  // absent: the row's printed text
    void (*print)(std::string& out, const void* row);
    void (*run)(const void* row);
    void (*destroy)(void* row);
};
bool register_table_row(const Declaration& declaration, const DeclaredRow& row);

template <class Row, void (*Body)(const Row&)>
void run_row(const void* row) {
    Body(*static_cast<const Row*>(row));
}

template <class Row>
void destroy_row(void* row) {
    delete static_cast<Row*>(row);
}

// Registers one test per row of `table`, during static initialisation.
template <auto Body, class Table>
bool register_table(const Declaration& declaration, const Table& table) {
    using Row = TableRow<Table>;
    for (const auto& each : table) {
        Row* const row = new Row(each);
        TextRef label;
        if constexpr (requires { TextRef(row->label); }) label = TextRef(row->label);
        register_table_row(declaration, {row, label, &print_erased<Row>, &run_row<Row, Body>, &destroy_row<Row>});
    }
    return true;
}

}  // namespace tavu::test::detail

// One test per row of `table`, the row given to the body as `const Row& row`; the braces that
// follow are the body.
#define TAVU_TEST_TABLE TAVU_DETAIL_DECLARED_AT TAVU_DETAIL_TEST_TABLE
#define TAVU_DETAIL_TEST_TABLE(name, table, row, ...)                                              \
    tavu_decl_at_##name{};                                                                         \
    static void tavu_decl_body_##name(const ::tavu::test::detail::TableRow<decltype(table)>& row); \
    static const char* tavu_decl_scope_##name() { return __PRETTY_FUNCTION__; }                    \
    [[maybe_unused]] static const bool tavu_decl_registered_##name = [] {                          \
        TAVU_DETAIL_ATTRIBUTE_NAMES;                                                               \
        return ::tavu::test::detail::register_table<&tavu_decl_body_##name>(                       \
            TAVU_DETAIL_DECLARATION(name, "TAVU_TEST_TABLE(", __VA_ARGS__), table);                \
    }();                                                                                           \
    static void tavu_decl_body_##name(const ::tavu::test::detail::TableRow<decltype(table)>& row)
