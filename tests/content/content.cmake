# The demo content's build test builds a target of this very tree, so no other test runs beside it.
add_executable(test_demo_content_build content/test_demo_content_build.cpp)
target_include_directories(test_demo_content_build PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(test_demo_content_build PRIVATE prelude_testsupport GTest::gtest_main)
prelude_cmake_project_test(test_demo_content_build)
target_compile_definitions(test_demo_content_build PRIVATE PRELUDE_BUILD_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(test_demo_content_build demo_package)
gtest_discover_tests(test_demo_content_build WORKING_DIRECTORY ${PROJECT_BINARY_DIR} DISCOVERY_TIMEOUT 60
                     PROPERTIES RUN_SERIAL TRUE)
