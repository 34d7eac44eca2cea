// The HTML report's own page: markup, style and script, around the run's data. Self-contained: it
// loads nothing, so it opens from a CI artefact store or an e-mail.
#pragma once

#include <string_view>

namespace tavu::test {

// The page up to the element that holds the run's data as JSON, opened.
std::string_view html_page_before_data();
// The rest: that element's end, the script that draws the page from the data, the document's end.
std::string_view html_page_after_data();

}  // namespace tavu::test
