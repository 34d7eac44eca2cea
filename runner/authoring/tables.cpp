/*
 * Registers one table row as a test whose closure owns the row and whose name is the
 * declaration's, `::` and the label or printed row.
 */
#include "authoring/tables.hpp"

#include <memory>
#include <string>
#include <utility>

#include "authoring/registry.hpp"
#include "records/test_body.hpp"
#include "records/test_case.hpp"

namespace tavu::test::detail {

// The body of a table's row, called through this (backtraces end their short form here).
struct DeclaredTableRow {
    // Shared because the registry copies its stored closures: the copies point at one row,
    // destroyed with the last.
    std::shared_ptr<void> row;
    void (*run)(const void* row);
    BodyResult operator()() const {
        run(row.get());
        return BodyResult::success();
    }
};

bool register_table_row(const Declaration& declaration, const DeclaredRow& row) {
    // Owned from here on, so an exception while naming or registering still destroys the row.
    std::shared_ptr<void> owned_row(row.row, row.destroy);
    TestDescriptor descriptor = declared_descriptor(declaration);
    descriptor.name += "::";
    if (row.label.present()) {
        descriptor.name.append(row.label.data, row.label.size);
    } else {
        descriptor.name += shown(row.row, row.print);
    }
    register_test(TestCase{std::move(descriptor), TestClosure{DeclaredTableRow{std::move(owned_row), row.run}}});
    return true;
}

}  // namespace tavu::test::detail
