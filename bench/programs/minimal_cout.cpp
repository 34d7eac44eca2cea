// The baseline of the start-up benchmark: the least a C++ program that prints a line costs.
#include <iostream>

int main() {
    std::cout << "test result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out\n";
    return 0;
}
