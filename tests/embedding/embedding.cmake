# Tests that configure and build CMake projects (fixtures of their own, or a target of this tree)
# do it with this build's CMake, generator, compiler and toolchain file (a cross build's), against
# the package installed into the build folder.
function(prelude_cmake_project_test target)
  target_compile_definitions(${target} PRIVATE
    PRELUDE_CMAKE="${CMAKE_COMMAND}" PRELUDE_CMAKE_GENERATOR="${CMAKE_GENERATOR}"
    PRELUDE_CMAKE_MAKE_PROGRAM="${CMAKE_MAKE_PROGRAM}" PRELUDE_CXX_COMPILER="${CMAKE_CXX_COMPILER}"
    PRELUDE_CMAKE_TOOLCHAIN_FILE="${CMAKE_TOOLCHAIN_FILE}"
    PRELUDE_SDK_DIR="${PRELUDE_SDK_DIR}")
  add_dependencies(${target} prelude_sdk)
endfunction()

prelude_tests(embedding DEPS prelude_engine_module prelude_harness prelude_bundle_tool)
prelude_cmake_project_test(test_out_of_tree_module)
prelude_cmake_project_test(test_out_of_tree_host)
prelude_cmake_project_test(test_shared_library_host)
# Like the client, the module test's program exports the engine's symbols for the module.
set_target_properties(test_out_of_tree_module PROPERTIES ENABLE_EXPORTS ON)
# The shared-library host's program carries no engine, as the app that loads a game's native
# library does not: one in the program would come first in the lookup of the library's symbols.
set_property(TARGET test_shared_library_host PROPERTY LINK_LIBRARIES prelude_testsupport GTest::gtest_main)
