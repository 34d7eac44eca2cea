// The main() of tavu::test_main: runs every test declared in the program.
#include <tavu/test.hpp>

int main() { tavu::test::run_tests(tavu::test::registered_tests()); }
