// Runs whose HTML reports a real browser loads in the tests, each chosen by a filter: `clean` (tests
// of different lengths on several lanes, ignored tests, benchmarks), `failing` (failures as they
// come, one with a long output), `hostile` (names, messages and outputs that try to break out of the
// page) and `many` (10,000 tests).
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include <tavu/test.hpp>
// Hand-built cases beside the declared ones: the records of a test case.
#include "records/test_case.hpp"

namespace {

void nap(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

namespace clean {
namespace storage {
TAVU_TEST(writes_a_block) { nap(12); }
TAVU_TEST(reads_back_what_it_wrote) { nap(18); }
TAVU_TEST(survives_a_torn_write) { nap(35); }
TAVU_TEST(compacts_the_journal) { nap(60); }
TAVU_TEST(rejects_a_bad_checksum) { nap(4); }
TAVU_TEST(lists_an_empty_volume) {}
}  // namespace storage
namespace network {
TAVU_TEST(connects) { nap(8); }
TAVU_TEST(reconnects_after_a_timeout, integration_test) { nap(140); }
TAVU_TEST(sends_a_large_frame) { nap(25); }
TAVU_TEST(closes_idle_links) { nap(45); }
TAVU_TEST(parses_an_address) {}
TAVU_TEST(refuses_a_bad_certificate) { nap(15); }
}  // namespace network
namespace scheduler {
TAVU_TEST(runs_jobs_in_order) { nap(30); }
TAVU_TEST(keeps_priorities) { nap(22); }
TAVU_TEST(drains_on_shutdown) { nap(70); }
TAVU_TEST(balances_two_queues) { nap(50); }
TAVU_TEST(cancels_a_waiting_job) { nap(6); }
}  // namespace scheduler
namespace codec {
TAVU_TEST(round_trips_text) { std::puts("encoded 42 frames"); }
TAVU_TEST(round_trips_binary) { nap(10); }
TAVU_TEST(rejects_truncated_input, should_panic("truncated")) { TAVU_PANIC("truncated frame at byte 7"); }
TAVU_BENCH(encodes_a_frame, bench) {
    static char frame[4096];
    bench.set_bytes(sizeof frame);
    bench.iter([] {
        unsigned sum = 0;
        for (const char c : frame) sum = sum * 31 + static_cast<unsigned char>(c);
        return sum;
    });
}
TAVU_BENCH(hashes_a_block, bench) {
    bench.iter([] {
        unsigned long hash = 1469598103934665603ul;
        for (unsigned long i = 0; i < 256; ++i) hash = (hash ^ i) * 1099511628211ul;
        return hash;
    });
}
}  // namespace codec
namespace hardware {
TAVU_TEST(needs_a_card, ignore("needs a K7Q5 card"), integration_test) {}
TAVU_TEST(flashes_the_firmware, ignore("takes an hour: run by hand before a release"), integration_test) {}
}  // namespace hardware
}  // namespace clean

namespace failing {
TAVU_TEST(checksum_matches) {
    std::puts("read 4096 bytes from block 17");
    TAVU_ASSERT_EQ(0x1f2e, 0x1f2f, "checksum of block {}", 17);
}
TAVU_TEST(handshake_completes) {
    nap(20);
    throw std::runtime_error("handshake timed out after 3 retries");
}
TAVU_TEST(prints_a_long_log) {
    // Far longer than the page keeps of one output.
    for (int line = 0; line < 4000; ++line) {
        std::printf("log line %04d: the quick brown fox jumps over the lazy dog\n", line);
    }
    TAVU_PANIC("gave up after {} lines", 4000);
}
}  // namespace failing

namespace {

using namespace tavu::test;

TestCase closure_case(std::string name, std::function<BodyResult()> body) {
    TestDescriptor d;
    d.name = std::move(name);
    d.kind = TestKind::Unit;
    d.source_file = "runner/tests/fixture_suite/html_suite.cpp";
    d.start_line = d.end_line = 1;
    d.start_col = 1;
    d.end_col = 2;
    return TestCase{std::move(d), TestClosure{std::move(body)}};
}

// What a hostile test prints: the element's end and a script, a comment's start, markup with a
// handler, invalid UTF-8, control bytes and a line separator, which each would break a page that
// took them as they are.
constexpr const char* HOSTILE_OUTPUT =
    "</script><script>window.pwned = 'output'</script>\n"
    "<!-- <script>window.pwned = 'comment'</script>\n"
    "<img src=x onerror=\"window.pwned = 'image'\">\n"
    "bytes: \xff\xfe\xc3 end\n"
    "control: \x01\x1b[31mred\x1b[0m\x7f\n"
    "separator: \xe2\x80\xa8 after\n";

void add_hostile(std::vector<TestCase>& tests) {
    tests.push_back(closure_case("hostile::</script><script>window.pwned = 'name'</script>", [] {
        std::fputs(HOSTILE_OUTPUT, stdout);
        return BodyResult::failure("</script><!--<script>window.pwned = 'message'</script>");
    }));
    tests.push_back(closure_case("hostile::<!--", [] { return BodyResult::success(); }));
    tests.push_back(closure_case("hostile::bad\xff\xfename", [] {
        std::fputs("\xc0\xaf overlong slash\n", stdout);
        return BodyResult::failure("invalid \xed\xa0\x80 surrogate");
    }));
    TestCase ignored = closure_case("hostile::ignored_with_markup", [] { return BodyResult::success(); });
    ignored.descriptor.ignore = true;
    ignored.descriptor.ignore_message = "<b>bold</b></script><script>window.pwned = 'reason'</script>";
    tests.push_back(std::move(ignored));
}

// Every 2,500th of them fails.
constexpr int MANY_TESTS = 10'000;

void add_many(std::vector<TestCase>& tests) {
    for (int i = 0; i < MANY_TESTS; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "many::group_%02d::case_%05d", i / 250, i);
        const bool fails = i % 2'500 == 1'234;
        tests.push_back(closure_case(name, [fails, i] {
            if (!fails) return BodyResult::success();
            std::printf("case %d went wrong\n", i);
            return BodyResult::failure("case " + std::to_string(i) + " failed");
        }));
    }
}

}  // namespace

int main() {
    std::vector<TestCase> tests = registered_tests();
    add_hostile(tests);
    add_many(tests);
    run_tests(std::move(tests));
}
