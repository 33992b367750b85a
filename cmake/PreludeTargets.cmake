include(GNUInstallDirs)

# One static library per source folder; a folder that holds no sources yet makes no target. Its
# code is position-independent, so a shared library can link it: the game's native library on a
# phone is one.
function(prelude_library target dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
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

# The build targets defined in the folders <dirs...> and their subfolders.
function(prelude_targets_in out)
  set(found "")
  foreach(dir IN LISTS ARGN)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND found ${targets})
    if(subdirs)
      prelude_targets_in(nested ${subdirs})
      list(APPEND found ${nested})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# <items...> (link libraries, possibly inside $<LINK_ONLY:> or $<TARGET_NAME_IF_EXISTS:>) with each
# library of <twinned> replaced by its shared twin.
function(_prelude_to_twins out twinned)
  set(result "")
  foreach(item IN LISTS ARGN)
    foreach(library IN LISTS twinned)
      if(item MATCHES "^(\\$<(LINK_ONLY|TARGET_NAME_IF_EXISTS):)?${library}(>?)$")
        set(item "${CMAKE_MATCH_1}${library}_shared${CMAKE_MATCH_3}")
        break()
      endif()
    endforeach()
    list(APPEND result "${item}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(_prelude_relink_to_twins target twinned)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libraries ${target} ${property})
    if(libraries)
      _prelude_to_twins(libraries "${twinned}" ${libraries})
      set_property(TARGET ${target} PROPERTY ${property} "${libraries}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES LINK_DEPENDS_NO_SHARED ON)
endfunction()

# prelude_link_shared(LIBRARY_DIRS <dirs...> PROGRAM_DIRS <dirs...>): the static libraries of
# LIBRARY_DIRS get a shared twin, <name>_shared, made of the same objects, and the programs and
# the static and object libraries of PROGRAM_DIRS link the twins instead, but those whose
# PRELUDE_LINK_STATIC property is on. A change to one source then relinks its library's twin
# alone: a program that links shared libraries is not linked again when they change
# (LINK_DEPENDS_NO_SHARED). The static libraries stay what the package installs and what the
# client and the tools link.
# Linked this way a test program still sees the process it tests: a game module it loads resolves
# the engine's symbols from the twins, which are loaded globally, and an operator new that the
# program defines is also the one the libraries call.
function(prelude_link_shared)
  cmake_parse_arguments(ARG "" "" "LIBRARY_DIRS;PROGRAM_DIRS" ${ARGN})
  prelude_targets_in(libraries ${ARG_LIBRARY_DIRS})
  set(twinned "")
  foreach(library IN LISTS libraries)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND twinned ${library})
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      # One that gathers twinned libraries (prelude_engine) gathers their twins.
      get_target_property(gathered ${library} INTERFACE_LINK_LIBRARIES)
      _prelude_to_twins(mapped "${twinned}" ${gathered})
      if(gathered AND NOT mapped STREQUAL gathered)
        list(APPEND twinned ${library})
      endif()
    endif()
  endforeach()

  foreach(library IN LISTS twinned)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      add_library(${library}_shared SHARED $<TARGET_OBJECTS:${library}>)
      get_target_property(folder ${library} BINARY_DIR)
      set_target_properties(${library}_shared PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${folder})
    else()
      add_library(${library}_shared INTERFACE)
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES INTERFACE_INCLUDE_DIRECTORIES
                     INTERFACE_SYSTEM_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_FEATURES
                     INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_OPTIONS INTERFACE_PRELUDE_ROLE COMPATIBLE_INTERFACE_STRING)
      get_target_property(value ${library} ${property})
      if(value AND NOT (type STREQUAL "INTERFACE_LIBRARY" AND property STREQUAL "LINK_LIBRARIES"))
        set_property(TARGET ${library}_shared PROPERTY ${property} "${value}")
      endif()
    endforeach()
    _prelude_relink_to_twins(${library}_shared "${twinned}")
  endforeach()

  prelude_targets_in(programs ${ARG_PROGRAM_DIRS})
  foreach(program IN LISTS programs)
    get_target_property(type ${program} TYPE)
    get_target_property(static ${program} PRELUDE_LINK_STATIC)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" AND NOT static)
      _prelude_relink_to_twins(${program} "${twinned}")
    endif()
  endforeach()
endfunction()
