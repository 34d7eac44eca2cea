#include "options/color_choice.hpp"

#include <unistd.h>

#include "options/run_options.hpp"

namespace tavu::test {

bool color_enabled(const RunOptions& options) {
    switch (options.color) {
        case ColorChoice::Always: return true;
        case ColorChoice::Never: return false;
        // Uncaptured test output would interleave with the colour sequences.
        case ColorChoice::Auto: return !options.no_capture && ::isatty(STDOUT_FILENO) == 1;
    }
    return false;
}

}  // namespace tavu::test
