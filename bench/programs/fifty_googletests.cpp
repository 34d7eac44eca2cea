// The fifty tests of fifty_tests.cpp with GoogleTest, for the size of a test program.
#include <gtest/gtest.h>

#include <string>

namespace {

// Hands its argument back, so the even-numbered tests compare an int with an int.
int value(int v) { return v; }
// Gives the odd-numbered tests a std::string to compare with a string literal, a second pair of
// types for the assertion.
std::string text(int v) { return std::to_string(v); }

}  // namespace

// TEST defines a class for each test and registers it during static initialization, so each of the
// fifty adds its own code and data to the program. Names must stay unique within the suite Fifty.
TEST(Fifty, test_00) { ASSERT_EQ(value(0), 0); }
TEST(Fifty, test_01) { ASSERT_EQ(text(1), "1"); }
TEST(Fifty, test_02) { ASSERT_EQ(value(2), 2); }
TEST(Fifty, test_03) { ASSERT_EQ(text(3), "3"); }
TEST(Fifty, test_04) { ASSERT_EQ(value(4), 4); }
TEST(Fifty, test_05) { ASSERT_EQ(text(5), "5"); }
TEST(Fifty, test_06) { ASSERT_EQ(value(6), 6); }
TEST(Fifty, test_07) { ASSERT_EQ(text(7), "7"); }
TEST(Fifty, test_08) { ASSERT_EQ(value(8), 8); }
TEST(Fifty, test_09) { ASSERT_EQ(text(9), "9"); }
// From here on the numbers have two digits, so the literals in the odd tests are const char[3]
// instead of const char[2], which is a different type to a template that takes the array by
// reference.
TEST(Fifty, test_10) { ASSERT_EQ(value(10), 10); }
TEST(Fifty, test_11) { ASSERT_EQ(text(11), "11"); }
TEST(Fifty, test_12) { ASSERT_EQ(value(12), 12); }
TEST(Fifty, test_13) { ASSERT_EQ(text(13), "13"); }
TEST(Fifty, test_14) { ASSERT_EQ(value(14), 14); }
TEST(Fifty, test_15) { ASSERT_EQ(text(15), "15"); }
TEST(Fifty, test_16) { ASSERT_EQ(value(16), 16); }
TEST(Fifty, test_17) { ASSERT_EQ(text(17), "17"); }
TEST(Fifty, test_18) { ASSERT_EQ(value(18), 18); }
TEST(Fifty, test_19) { ASSERT_EQ(text(19), "19"); }
TEST(Fifty, test_20) { ASSERT_EQ(value(20), 20); }
TEST(Fifty, test_21) { ASSERT_EQ(text(21), "21"); }
TEST(Fifty, test_22) { ASSERT_EQ(value(22), 22); }
TEST(Fifty, test_23) { ASSERT_EQ(text(23), "23"); }
TEST(Fifty, test_24) { ASSERT_EQ(value(24), 24); }
TEST(Fifty, test_25) { ASSERT_EQ(text(25), "25"); }
TEST(Fifty, test_26) { ASSERT_EQ(value(26), 26); }
TEST(Fifty, test_27) { ASSERT_EQ(text(27), "27"); }
TEST(Fifty, test_28) { ASSERT_EQ(value(28), 28); }
TEST(Fifty, test_29) { ASSERT_EQ(text(29), "29"); }
TEST(Fifty, test_30) { ASSERT_EQ(value(30), 30); }
TEST(Fifty, test_31) { ASSERT_EQ(text(31), "31"); }
TEST(Fifty, test_32) { ASSERT_EQ(value(32), 32); }
TEST(Fifty, test_33) { ASSERT_EQ(text(33), "33"); }
TEST(Fifty, test_34) { ASSERT_EQ(value(34), 34); }
TEST(Fifty, test_35) { ASSERT_EQ(text(35), "35"); }
TEST(Fifty, test_36) { ASSERT_EQ(value(36), 36); }
TEST(Fifty, test_37) { ASSERT_EQ(text(37), "37"); }
TEST(Fifty, test_38) { ASSERT_EQ(value(38), 38); }
TEST(Fifty, test_39) { ASSERT_EQ(text(39), "39"); }
TEST(Fifty, test_40) { ASSERT_EQ(value(40), 40); }
TEST(Fifty, test_41) { ASSERT_EQ(text(41), "41"); }
TEST(Fifty, test_42) { ASSERT_EQ(value(42), 42); }
TEST(Fifty, test_43) { ASSERT_EQ(text(43), "43"); }
TEST(Fifty, test_44) { ASSERT_EQ(value(44), 44); }
TEST(Fifty, test_45) { ASSERT_EQ(text(45), "45"); }
TEST(Fifty, test_46) { ASSERT_EQ(value(46), 46); }
TEST(Fifty, test_47) { ASSERT_EQ(text(47), "47"); }
TEST(Fifty, test_48) { ASSERT_EQ(value(48), 48); }
// The tests match those of fifty_tests.cpp one for one, with the same values and the same split of
// 25 int and 25 string comparisons. Change both files together, or the two sizes no longer compare
// like with like.
TEST(Fifty, test_49) { ASSERT_EQ(text(49), "49"); }
