# `cmake --install` makes the runner a CMake package: find_package(tavu_test CONFIG REQUIRED), then
# link tavu::test (and tavu::test_main for a main() that runs every declared test).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(TAVU_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tavu_test)

install(TARGETS tavu_test tavu_test_main EXPORT tavu_test_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT tavu_test_targets NAMESPACE tavu:: DESTINATION ${TAVU_PACKAGE_DIR})

configure_package_config_file(cmake/tavu_testConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/tavu_testConfig.cmake INSTALL_DESTINATION ${TAVU_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tavu_testConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/tavu_testConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/tavu_testConfigVersion.cmake
  cmake/tavu_discover_tests.cmake
  cmake/tavu_discover_tests_script.cmake
  DESTINATION ${TAVU_PACKAGE_DIR})
