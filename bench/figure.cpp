/*
 * Maps each Unit to the short text printed after a figure's value, such as "ms/run" for
 * MillisPerRun.
 */
#include "figure.hpp"

namespace tavu::test::bench {

std::string_view unit_text(Unit unit) {
    switch (unit) {
        case Unit::MicrosPerTest: return "us/test";
        case Unit::MillisPerRun: return "ms/run";
        case Unit::Seconds: return "s";
        case Unit::KiB: return "KiB";
        case Unit::MiB: return "MiB";
    }
    return "";
}

}  // namespace tavu::test::bench
