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

#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "authoring/declare.hpp"
#include "authoring/value_printer.hpp"

namespace tavu::test::detail {

template <class Table>
using TableRow = std::ranges::range_value_t<const std::remove_reference_t<Table>>;

template <class Row>
std::string row_label(const Row& row) {
    if constexpr (requires { std::string_view(row.label); }) {
        return std::string(std::string_view(row.label));
    } else {
        return show_value(row);
    }
}

// Constructed during static initialisation; registers one test per row.
struct TableRegistration {
    template <class Table>
    TableRegistration(const DeclarationSite& site, const DeclaredAttributes& attributes, const Table& table,
                      void (*body)(const TableRow<Table>&)) {
        for (const auto& row : table) {
            TestDescriptor descriptor = declared_descriptor(site, attributes);
            descriptor.name += "::" + row_label(row);
            register_test(TestCase{std::move(descriptor), TestClosure{[body, row = TableRow<Table>(row)] {
                                       body(row);
                                       return BodyResult::success();
                                   }}});
        }
    }
};

}  // namespace tavu::test::detail

// One test per row of `table`, the row given to the body as `const Row& row`; the braces that
// follow are the body.
#define TAVU_TEST_TABLE TAVU_DETAIL_DECLARED_AT TAVU_DETAIL_TEST_TABLE
#define TAVU_DETAIL_TEST_TABLE(name, table, row, ...)                                                    \
    tavu_decl_at_##name{};                                                                               \
    static void tavu_decl_body_##name(const ::tavu::test::detail::TableRow<decltype(table)>& row);       \
    static const char* tavu_decl_scope_##name() { return __PRETTY_FUNCTION__; }                          \
    [[maybe_unused]] static const ::tavu::test::detail::TableRegistration tavu_decl_registration_##name{ \
        TAVU_DETAIL_SITE(name, "TAVU_TEST_TABLE("), TAVU_DETAIL_ATTRIBUTES(__VA_ARGS__), table,          \
        &tavu_decl_body_##name};                                                                         \
    static void tavu_decl_body_##name(const ::tavu::test::detail::TableRow<decltype(table)>& row)
