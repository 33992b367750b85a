# The out-of-tree tests build their fixtures against the package installed into the build folder,
# with this build's CMake, generator and compiler; like the client, the module test's program
# exports the engine's symbols for the module.
prelude_tests(embedding DEPS prelude_engine_module prelude_harness prelude_bundle_tool)
foreach(test test_out_of_tree_module test_out_of_tree_host)
  target_compile_definitions(${test} PRIVATE
    PRELUDE_CMAKE="${CMAKE_COMMAND}" PRELUDE_CMAKE_GENERATOR="${CMAKE_GENERATOR}"
    PRELUDE_CMAKE_MAKE_PROGRAM="${CMAKE_MAKE_PROGRAM}" PRELUDE_CXX_COMPILER="${CMAKE_CXX_COMPILER}"
    PRELUDE_SDK_DIR="${PRELUDE_SDK_DIR}")
  add_dependencies(${test} prelude_sdk)
endforeach()
set_target_properties(test_out_of_tree_module PROPERTIES ENABLE_EXPORTS ON)
