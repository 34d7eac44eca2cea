// Built as a libtinfo.so.6 that a run finds first: the terminal capability library with all but one
// of its functions missing. A run must not use it at all, so that one fails loudly if called.
extern "C" int setupterm(const char*, int, int*) { __builtin_trap(); }
