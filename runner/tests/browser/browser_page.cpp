/*
 * Runs a browser as a child process and drives it with JSON messages, each ended by a zero byte,
 * over two pipes. The constructor spawns it, opens and attaches to a tab, enables events and
 * navigates, in that order, then reads until the page has loaded. Each request goes through
 * call(), which reads until its own reply arrives and hands whatever comes before it to note(),
 * where the load and the page's problems are recorded. Nothing is read between calls, so
 * problems() holds only what earlier calls have read.
 */
#include "runner/tests/browser/browser_page.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace tavu::test::testing {
namespace {

// Only a hung browser takes this long: a page loads in a second or two even on a busy machine.
constexpr int REPLY_DEADLINE_MS = 120'000;

// The descriptors the browser reads its commands from and writes its replies to.
constexpr int BROWSER_READS = 3;
constexpr int BROWSER_WRITES = 4;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("browser: " + what); }

// A descriptor above the ones the child is given, so that placing it there never meets itself.
int moved_up(int descriptor) {
    // The child's first dup2 targets 3, so a reply pipe end already numbered 3 would be
    // overwritten before it was placed. The copy keeps close-on-exec; the duplicates made at 3 and
    // 4 do not, and so survive the exec.
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
    ::close(descriptor);
    if (moved < 0) fail("cannot move a descriptor");
    return moved;
}

std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string browser_program() { return TAVU_BROWSER; }

BrowserPage::BrowserPage(const std::string& file) : url_("file://" + file) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavu_browser.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fail("cannot create a profile directory");
    profile_ = pattern;

    int commands[2], replies[2];
    // Close-on-exec keeps our own ends out of the browser: holding the write end of its command
    // pipe, it would never see that pipe end.
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0) fail("cannot create pipes");
    const int child_reads = moved_up(commands[0]);
    const int child_writes = moved_up(replies[1]);
    to_browser_ = commands[1];
    from_browser_ = replies[0];
    // A browser that dies leaves a broken pipe, which must be an error here rather than the end of us.
    ::signal(SIGPIPE, SIG_IGN);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child_reads, BROWSER_READS);
    posix_spawn_file_actions_adddup2(&actions, child_writes, BROWSER_WRITES);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string log = profile_ + "/browser.log";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // Headless as root with a profile of its own; nothing it does on its own may reach a network.
    std::vector<std::string> args = {browser_program(),
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--hide-scrollbars",
                                     "--window-size=1280,900",
                                     "--user-data-dir=" + profile_,
                                     "--remote-debugging-pipe"};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&browser_, argv[0], &actions, nullptr, argv.data(), environ);
    // Our copies of the child's ends are closed whether or not the spawn worked. If the reply
    // pipe's write end stayed open here, a dead browser would not end the read in receive().
    posix_spawn_file_actions_destroy(&actions);
    ::close(child_reads);
    ::close(child_writes);
    // posix_spawn returns its error number instead of setting errno.
    if (spawned != 0) fail("cannot start " + browser_program() + " (./dev.sh installs it)");

    try {
        // No session exists yet, so this call and the next address the browser itself. With
        // "flatten", the session's messages share this pipe and are told apart by "sessionId".
        const nlohmann::json target = call("Target.createTarget", {{"url", "about:blank"}}, false);
        const nlohmann::json attached =
            call("Target.attachToTarget", {{"targetId", target.at("targetId")}, {"flatten", true}}, false);
        session_ = attached.at("sessionId");
        // A domain reports nothing until it is enabled: Page brings the load event, the other
        // three what note() lists as problems.
        for (const char* domain : {"Runtime.enable", "Log.enable", "Page.enable", "Network.enable"}) {
            call(domain, nlohmann::json::object());
        }
        // The load event may come before the reply to this call, which then passes it to note(),
        // and the loop below has nothing left to wait for.
        call("Page.navigate", {{"url", url_}});
        while (!loaded_) note(receive());
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string(error.what()) + "\nbrowser log:\n" + file_contents(log));
    }
}

BrowserPage::~BrowserPage() {
    if (browser_ > 0) {
        try {
            // An exception must not leave a destructor, so a browser that fails to answer is
            // killed instead.
            call("Browser.close", nlohmann::json::object(), false);
        } catch (const std::exception&) {
            ::kill(browser_, SIGKILL);
        }
        int status = 0;
        while (::waitpid(browser_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (to_browser_ >= 0) ::close(to_browser_);
    if (from_browser_ >= 0) ::close(from_browser_);
    if (!profile_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
    }
}

// Sends one request and waits for its reply, so at most one is outstanding. The constructor uses
// ids 1 to 7; the first evaluate() sends 8 and reads until a message with id 8 arrives. An error
// reply throws.
nlohmann::json BrowserPage::call(const std::string& method, nlohmann::json params, bool in_page) {
    const int id = next_id_++;
    nlohmann::json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (in_page) message["sessionId"] = session_;
    std::string text = message.dump();
    // The terminator cannot occur earlier in the text, as dump() escapes control characters.
    text += '\0';
    for (std::size_t sent = 0; sent < text.size();) {
        // A pipe may take only part of a long message, so the loop continues from what was sent.
        const ssize_t n = ::write(to_browser_, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("the browser stopped reading (" + method + ")");
        sent += static_cast<std::size_t>(n);
    }
    while (true) {
        nlohmann::json reply = receive();
        if (!reply.contains("id") || reply.at("id") != id) {
            note(reply);
            continue;
        }
        if (reply.contains("error")) fail(method + ": " + reply.at("error").dump());
        return reply.at("result");
    }
}

// Gives one message at a time and keeps the surplus in buffered_. If a read brings A, zero, B,
// zero and half of C, this call returns A, the next returns B without reading, and C waits for its
// rest.
nlohmann::json BrowserPage::receive() {
    while (true) {
        const std::size_t end = buffered_.find('\0');
        if (end != std::string::npos) {
            nlohmann::json message = nlohmann::json::parse(buffered_.substr(0, end));
            buffered_.erase(0, end + 1);
            return message;
        }
        pollfd readable{from_browser_, POLLIN, 0};
        // The deadline covers one wait for more bytes, not a whole call: each arrival starts it
        // anew.
        const int ready = ::poll(&readable, 1, REPLY_DEADLINE_MS);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) fail("no reply within " + std::to_string(REPLY_DEADLINE_MS / 1000) + " s");
        char chunk[65536];
        const ssize_t n = ::read(from_browser_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("the browser closed its pipe");
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

void BrowserPage::note(const nlohmann::json& event) {
    const std::string method = event.value("method", "");
    // One branch is a reference and the other a temporary, so the result is a copy, which the
    // reference keeps alive.
    const nlohmann::json& params = event.contains("params") ? event.at("params") : nlohmann::json::object();
    if (method == "Page.loadEventFired") {
        loaded_ = true;
    } else if (method == "Runtime.exceptionThrown") {
        const nlohmann::json& details = params.at("exceptionDetails");
        std::string text = details.value("text", "");
        if (details.contains("exception")) text += " " + details.at("exception").value("description", "");
        problems_.push_back("exception: " + text);
    } else if (method == "Runtime.consoleAPICalled") {
        const std::string type = params.value("type", "");
        if (type == "error" || type == "warning" || type == "assert") {
            problems_.push_back("console." + type + ": " + params.at("args").dump());
        }
    } else if (method == "Log.entryAdded") {
        const nlohmann::json& entry = params.at("entry");
        const std::string level = entry.value("level", "");
        if (level == "error" || level == "warning") {
            problems_.push_back("log " + level + ": " + entry.value("text", ""));
        }
    } else if (method == "Network.requestWillBeSent") {
        const std::string url = params.at("request").value("url", "");
        if (url != url_) problems_.push_back("request: " + url);
    }
}

nlohmann::json BrowserPage::evaluate(const std::string& expression) {
    const nlohmann::json result =
        call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    // A script that throws still gets a successful reply, so call() does not notice it and the
    // details are checked here.
    if (result.contains("exceptionDetails")) {
        fail("evaluating `" + expression + "`: " + result.at("exceptionDetails").dump());
    }
    const nlohmann::json& value = result.at("result");
    // An expression that gives undefined, such as a click() call, has no "value" and becomes null.
    return value.contains("value") ? value.at("value") : nlohmann::json();
}

void BrowserPage::move_mouse(double x, double y) {
    // This returns after the browser has replied, so a following evaluate() is sent later than the
    // move.
    call("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", x}, {"y", y}});
}

}  // namespace tavu::test::testing
