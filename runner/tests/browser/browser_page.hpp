// A page loaded in a real browser: headless Chromium driven over its DevTools protocol on a pipe,
// with a fresh profile and no network. The test reads the page through script and learns every
// problem the page had: uncaught exceptions, console errors and warnings, log entries, and any
// request for something other than the page itself.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavu::test::testing {

class BrowserPage {
public:
    // Starts the browser and loads `file` (an absolute path), waiting for its load event. Throws
    // std::runtime_error when the browser cannot start or the page does not load.
    explicit BrowserPage(const std::string& file);
    ~BrowserPage();
    BrowserPage(const BrowserPage&) = delete;
    BrowserPage& operator=(const BrowserPage&) = delete;

    // The value of a script expression (a promise is awaited); throws with the exception's text.
    nlohmann::json evaluate(const std::string& expression);
    // Moves the mouse to a point of the viewport, in CSS pixels, as a person would.
    void move_mouse(double x, double y);
    // Everything that went wrong on the page so far, one line each.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    nlohmann::json call(const std::string& method, nlohmann::json params, bool in_page = true);
    nlohmann::json receive();
    void note(const nlohmann::json& event);

    pid_t browser_ = -1;
    int to_browser_ = -1;
    int from_browser_ = -1;
    std::string profile_;
    std::string url_;
    std::string session_;
    std::string buffered_;
    int next_id_ = 1;
    bool loaded_ = false;
    std::vector<std::string> problems_;
};

// The browser this build found, for messages.
std::string browser_program();

}  // namespace tavu::test::testing
