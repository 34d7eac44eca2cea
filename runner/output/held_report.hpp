// Report bytes that the runner's own standard output holds until the run sends them (see
// RunLoopConfig::send_report): one write for a stretch of results instead of one per result. A
// crash report cannot flush a stream from its signal handler, so it waits (briefly) for the runner
// to send them.
#pragma once

namespace tavu::test::detail {

// The calling thread (the one writing the report) holds bytes it has not sent yet.
void mark_report_held() noexcept;
// What the report held went out; a crash report waiting for it goes on.
void mark_report_sent() noexcept;
// Until what the report holds went out, or a bound passed; at once on the thread writing the
// report, which cannot send while it stands here. Async-signal-safe.
void await_report_sent() noexcept;

}  // namespace tavu::test::detail
