// What kind of test a test is: the reports and time limits tell the kinds apart.
#pragma once

namespace tavu::test {

enum class TestKind { Unit, Integration, Doc, Unclassified };

}  // namespace tavu::test
