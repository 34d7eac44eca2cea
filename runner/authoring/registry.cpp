#include "authoring/registry.hpp"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "base/overloaded.hpp"
#include "failure/process_exit.hpp"
#include "output/fd_write.hpp"
#include "records/test_case.hpp"

namespace tavu::test {
namespace {

// A benchmark object shared by every copy of the table handed out.
struct SharedBench {
    std::shared_ptr<BenchObject> bench;
    bool as_test;
};
// Bodies kept so that each call of registered_tests() can hand out its own copy.
using StoredBody = std::variant<TestFunction, BenchFunction, BenchFunctionAsTest, TestClosure, SharedBench>;

class BenchOfShared final : public BenchObject {
public:
    explicit BenchOfShared(std::shared_ptr<BenchObject> bench) : bench_(std::move(bench)) {}
    BodyResult run(BenchContext& context) override { return bench_->run(context); }

private:
    std::shared_ptr<BenchObject> bench_;
};

struct StoredTest {
    TestDescriptor descriptor;
    StoredBody body;
};

struct Registry {
    std::mutex mutex;  // registrations can also come from libraries loaded later
    std::vector<StoredTest> tests;
};

// Built on first use, so registrations from any translation unit find it ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

StoredBody stored(TestBody body) {
    return std::visit(Overloaded{
                          [](TestFunction& f) -> StoredBody { return f; },
                          [](BenchFunction& f) -> StoredBody { return f; },
                          [](BenchFunctionAsTest& f) -> StoredBody { return f; },
                          [](TestClosure& f) -> StoredBody { return std::move(f); },
                          [](BenchClosure& b) -> StoredBody {
                              return SharedBench{std::move(b.bench), false};
                          },
                          [](BenchClosureAsTest& b) -> StoredBody {
                              return SharedBench{std::move(b.bench), true};
                          },
                      },
                      body);
}

TestBody handed_out(const StoredBody& body) {
    return std::visit(Overloaded{
                          [](const SharedBench& shared) -> TestBody {
                              auto bench = std::make_unique<BenchOfShared>(shared.bench);
                              if (shared.as_test) return BenchClosureAsTest{std::move(bench)};
                              return BenchClosure{std::move(bench)};
                          },
                          [](const auto& plain) -> TestBody { return plain; },
                      },
                      body);
}

std::string site_text(const TestDescriptor& d) {
    if (d.source_file.empty()) return "(no source location)";
    return d.source_file + ":" + std::to_string(d.start_line) + ":" + std::to_string(d.start_col);
}

// Two tests of one name would be told apart by nothing in a report or a filter: refuse them all
// before anything runs.
void refuse_duplicate_names(const std::vector<StoredTest>& sorted) {
    std::string errors;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const TestDescriptor& first = sorted[i - 1].descriptor;
        const TestDescriptor& second = sorted[i].descriptor;
        if (first.name != second.name) continue;
        errors += "error: two tests are named `" + first.name + "`: " + site_text(first) + " and " + site_text(second);
        if (site_text(first) == site_text(second)) {
            errors += " (a declaration in a header registers once for every source file that includes it)";
        }
        errors += "\n";
    }
    if (errors.empty()) return;
    detail::write_to_fd(STDERR_FILENO, errors);
    exit_process(EXIT_FAILURE_STATUS);
}

}  // namespace

void register_test(TestCase test) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    r.tests.push_back(StoredTest{std::move(test.descriptor), stored(std::move(test.body))});
}

TestList registered_tests() {
    std::vector<StoredTest> tests;
    {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        tests = r.tests;
    }
    // Byte-wise by name; the source position only orders two tests that share a name, so the order
    // never depends on which translation unit happened to initialise first.
    std::sort(tests.begin(), tests.end(), [](const StoredTest& a, const StoredTest& b) {
        const auto key = [](const TestDescriptor& d) {
            return std::tie(d.name, d.source_file, d.start_line, d.start_col);
        };
        return key(a.descriptor) < key(b.descriptor);
    });
    refuse_duplicate_names(tests);
    std::vector<TestCase> cases;
    cases.reserve(tests.size());
    for (StoredTest& test : tests) cases.push_back(TestCase{std::move(test.descriptor), handed_out(test.body)});
    return TestList(cases.data(), cases.size());
}

}  // namespace tavu::test
