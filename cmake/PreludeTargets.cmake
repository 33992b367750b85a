include(GNUInstallDirs)

# One static library per source folder; a folder that holds no sources yet makes no target.
function(prelude_library target dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  # Sources include "<layer>/<folder>/X.h" from the project root; installed, the same paths sit
  # under include/prelude.
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/prelude>)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  # The headers are C++20, so is every program that includes them; a program that links a
  # sanitized library (the package of a sanitizer build) links the sanitizers' runtime.
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_options(${target} INTERFACE ${PRELUDE_SANITIZE_LINK_FLAGS})
endfunction()

# Every tests/<folder>/test_*.cpp is its own test program linked with the given libraries,
# so a unit's tests build and run without the rest of the tree.
function(prelude_tests dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/test_*.cpp")
  foreach(file ${files})
    get_filename_component(name ${file} NAME_WE)
    add_executable(${name} ${file})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} prelude_testsupport GTest::gtest_main GTest::gmock)
    # One variable per property: the discovery splits a list value into separate arguments.
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "PRELUDE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                                    ENVIRONMENT_MODIFICATION "PRELUDE_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()
