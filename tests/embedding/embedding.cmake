# Tests that configure and build CMake projects (fixtures of their own, or a target of this tree)
# do it with this build's CMake, generator and compiler, against the package installed into the
# build folder.
function(prelude_cmake_project_test target)
  target_compile_definitions(${target} PRIVATE
    PRELUDE_CMAKE="${CMAKE_COMMAND}" PRELUDE_CMAKE_GENERATOR="${CMAKE_GENERATOR}"
    PRELUDE_CMAKE_MAKE_PROGRAM="${CMAKE_MAKE_PROGRAM}" PRELUDE_CXX_COMPILER="${CMAKE_CXX_COMPILER}"
    PRELUDE_SDK_DIR="${PRELUDE_SDK_DIR}")
  add_dependencies(${target} prelude_sdk)
endfunction()

prelude_tests(embedding DEPS prelude_engine_module prelude_harness prelude_bundle_tool)
prelude_cmake_project_test(test_out_of_tree_module)
prelude_cmake_project_test(test_out_of_tree_host)
# Like the client, the module test's program exports the engine's symbols for the module.
set_target_properties(test_out_of_tree_module PROPERTIES ENABLE_EXPORTS ON)
