# prelude_find_library(<package> <target> HEADER <header> NAMES <library names...>): the body of a
# find module for a C library that ships only a pkg-config file. It defines the imported target
# <target>, named after the library (never a generic pkg-config name), so the targets that
# link it can be exported and a consumer of the installed package finds the same name. pkg-config,
# where it is installed, only hints at the folders.
macro(prelude_find_library package target)
  cmake_parse_arguments(_prelude_find "" "HEADER;PKG_CONFIG" "NAMES" ${ARGN})
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND AND _prelude_find_PKG_CONFIG)
    pkg_check_modules(_prelude_hint_${package} QUIET ${_prelude_find_PKG_CONFIG})
  endif()
  find_path(${package}_INCLUDE_DIR ${_prelude_find_HEADER} HINTS ${_prelude_hint_${package}_INCLUDE_DIRS})
  find_library(${package}_LIBRARY NAMES ${_prelude_find_NAMES} HINTS ${_prelude_hint_${package}_LIBRARY_DIRS})
  include(FindPackageHandleStandardArgs)
  find_package_handle_standard_args(${package} REQUIRED_VARS ${package}_LIBRARY ${package}_INCLUDE_DIR)
  if(${package}_FOUND AND NOT TARGET ${target})
    add_library(${target} UNKNOWN IMPORTED)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${${package}_LIBRARY}"
                                               INTERFACE_INCLUDE_DIRECTORIES "${${package}_INCLUDE_DIR}")
  endif()
  mark_as_advanced(${package}_INCLUDE_DIR ${package}_LIBRARY)
endmacro()
