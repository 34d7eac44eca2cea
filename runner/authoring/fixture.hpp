// A test around a fixture: a default-constructible class whose constructor sets up and whose
// destructor tears down, around the body, whether the body passes, panics or fails a check. The
// body is a member of a class derived from the fixture, so it reaches the fixture's members.
//
//   struct TempDir {
//       TempDir() { /* create */ }
//       ~TempDir() { /* remove */ }
//       std::string path;
//   };
//   TAVU_FIXTURE_TEST(writes_a_file, TempDir) { TAVU_ASSERT(write(path + "/a")); }
//
// Attributes follow the fixture, as after TAVU_TEST's name. A tear-down should use checks rather
// than assertions: a panic from a destructor ends the process.
#pragma once

#include "authoring/declare.hpp"

#define TAVU_FIXTURE_TEST TAVU_DETAIL_DECLARED_AT TAVU_DETAIL_FIXTURE_TEST
#define TAVU_DETAIL_FIXTURE_TEST(name, fixture, ...)                                      \
    tavu_decl_at_##name{};                                                                \
    namespace {                                                                           \
    struct tavu_decl_fixture_##name final : fixture {                                     \
        void tavu_decl_run();                                                             \
    };                                                                                    \
    }                                                                                     \
    static void tavu_decl_body_##name() { tavu_decl_fixture_##name().tavu_decl_run(); }   \
    TAVU_DETAIL_REGISTER(name, "TAVU_FIXTURE_TEST(", register_test_function, __VA_ARGS__) \
    void tavu_decl_fixture_##name::tavu_decl_run()
