// Fifty tests with the runner, for the size of a test program (against fifty_googletests.cpp).
#include <tavu/test.hpp>

#include <string>

namespace {

// The same helper as in fifty_googletests.cpp, so that the two programs differ in their test
// framework and not in the code under test. It serves the even-numbered tests.
int value(int v) { return v; }
// Serves the odd-numbered tests: text(7) builds the std::string "7", which is then compared with a
// literal.
std::string text(int v) { return std::to_string(v); }

}  // namespace

// Each test holds a single assertion, so the program's size reflects fifty small tests rather than
// a few long ones. Even numbers compare ints and odd numbers compare strings, which makes the
// assertion handle two pairs of operand types.
TAVU_TEST(test_00) { TAVU_ASSERT_EQ(value(0), 0); }
TAVU_TEST(test_01) { TAVU_ASSERT_EQ(text(1), "1"); }
TAVU_TEST(test_02) { TAVU_ASSERT_EQ(value(2), 2); }
TAVU_TEST(test_03) { TAVU_ASSERT_EQ(text(3), "3"); }
TAVU_TEST(test_04) { TAVU_ASSERT_EQ(value(4), 4); }
TAVU_TEST(test_05) { TAVU_ASSERT_EQ(text(5), "5"); }
TAVU_TEST(test_06) { TAVU_ASSERT_EQ(value(6), 6); }
TAVU_TEST(test_07) { TAVU_ASSERT_EQ(text(7), "7"); }
TAVU_TEST(test_08) { TAVU_ASSERT_EQ(value(8), 8); }
TAVU_TEST(test_09) { TAVU_ASSERT_EQ(text(9), "9"); }
// The two-digit numbers start here. In the odd tests the literal grows by one character, so its
// array type differs from that of the one-digit tests, as it does in the GoogleTest file.
TAVU_TEST(test_10) { TAVU_ASSERT_EQ(value(10), 10); }
TAVU_TEST(test_11) { TAVU_ASSERT_EQ(text(11), "11"); }
TAVU_TEST(test_12) { TAVU_ASSERT_EQ(value(12), 12); }
TAVU_TEST(test_13) { TAVU_ASSERT_EQ(text(13), "13"); }
TAVU_TEST(test_14) { TAVU_ASSERT_EQ(value(14), 14); }
TAVU_TEST(test_15) { TAVU_ASSERT_EQ(text(15), "15"); }
TAVU_TEST(test_16) { TAVU_ASSERT_EQ(value(16), 16); }
TAVU_TEST(test_17) { TAVU_ASSERT_EQ(text(17), "17"); }
TAVU_TEST(test_18) { TAVU_ASSERT_EQ(value(18), 18); }
TAVU_TEST(test_19) { TAVU_ASSERT_EQ(text(19), "19"); }
TAVU_TEST(test_20) { TAVU_ASSERT_EQ(value(20), 20); }
TAVU_TEST(test_21) { TAVU_ASSERT_EQ(text(21), "21"); }
TAVU_TEST(test_22) { TAVU_ASSERT_EQ(value(22), 22); }
TAVU_TEST(test_23) { TAVU_ASSERT_EQ(text(23), "23"); }
TAVU_TEST(test_24) { TAVU_ASSERT_EQ(value(24), 24); }
TAVU_TEST(test_25) { TAVU_ASSERT_EQ(text(25), "25"); }
TAVU_TEST(test_26) { TAVU_ASSERT_EQ(value(26), 26); }
TAVU_TEST(test_27) { TAVU_ASSERT_EQ(text(27), "27"); }
TAVU_TEST(test_28) { TAVU_ASSERT_EQ(value(28), 28); }
TAVU_TEST(test_29) { TAVU_ASSERT_EQ(text(29), "29"); }
TAVU_TEST(test_30) { TAVU_ASSERT_EQ(value(30), 30); }
TAVU_TEST(test_31) { TAVU_ASSERT_EQ(text(31), "31"); }
TAVU_TEST(test_32) { TAVU_ASSERT_EQ(value(32), 32); }
TAVU_TEST(test_33) { TAVU_ASSERT_EQ(text(33), "33"); }
TAVU_TEST(test_34) { TAVU_ASSERT_EQ(value(34), 34); }
TAVU_TEST(test_35) { TAVU_ASSERT_EQ(text(35), "35"); }
TAVU_TEST(test_36) { TAVU_ASSERT_EQ(value(36), 36); }
TAVU_TEST(test_37) { TAVU_ASSERT_EQ(text(37), "37"); }
TAVU_TEST(test_38) { TAVU_ASSERT_EQ(value(38), 38); }
TAVU_TEST(test_39) { TAVU_ASSERT_EQ(text(39), "39"); }
TAVU_TEST(test_40) { TAVU_ASSERT_EQ(value(40), 40); }
TAVU_TEST(test_41) { TAVU_ASSERT_EQ(text(41), "41"); }
TAVU_TEST(test_42) { TAVU_ASSERT_EQ(value(42), 42); }
TAVU_TEST(test_43) { TAVU_ASSERT_EQ(text(43), "43"); }
TAVU_TEST(test_44) { TAVU_ASSERT_EQ(value(44), 44); }
TAVU_TEST(test_45) { TAVU_ASSERT_EQ(text(45), "45"); }
TAVU_TEST(test_46) { TAVU_ASSERT_EQ(value(46), 46); }
TAVU_TEST(test_47) { TAVU_ASSERT_EQ(text(47), "47"); }
TAVU_TEST(test_48) { TAVU_ASSERT_EQ(value(48), 48); }
// Test 49 is the last of fifty, counted from 00. A test added or removed here needs the same
// change in fifty_googletests.cpp, since the comparison rests on equal numbers of tests and equal
// kinds of assertion.
TAVU_TEST(test_49) { TAVU_ASSERT_EQ(text(49), "49"); }
