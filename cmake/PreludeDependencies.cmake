# The components of the Prelude package, what each builds on and the outside packages it needs.
# This build looks the packages up with find_package (prelude_find_dependencies) and the installed
# package's config with find_dependency, so both see the same imported targets, each named by its
# own library. Libraries that ship only a pkg-config file are found by the modules in find/, which
# the includer puts on CMAKE_MODULE_PATH.
set(PRELUDE_COMPONENTS module engine tween toolkit framework)

set(PRELUDE_module_REQUIRES "")
set(PRELUDE_engine_REQUIRES "")
set(PRELUDE_tween_REQUIRES "")
set(PRELUDE_toolkit_REQUIRES engine tween)
set(PRELUDE_framework_REQUIRES engine tween toolkit)

set(PRELUDE_module_PACKAGES nlohmann_json)
set(PRELUDE_engine_PACKAGES Threads nlohmann_json fmt spdlog SQLite3 OpenSSL CURL SDL2 LibDeflate LibZip OpenAL SndFile Spng EGL GLES3)
set(PRELUDE_tween_PACKAGES "")
set(PRELUDE_toolkit_PACKAGES Freetype Unibreak)
set(PRELUDE_framework_PACKAGES "")

# The components <components> name together with everything they build on, in build order.
function(prelude_expand_components out)
  set(result "")
  foreach(component IN LISTS PRELUDE_COMPONENTS)
    foreach(wanted IN LISTS ARGN)
      if(component STREQUAL wanted OR component IN_LIST PRELUDE_${wanted}_REQUIRES)
        list(APPEND result ${component})
        break()
      endif()
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# This build's own look-up: every package of every component, each a hard requirement. Each
# package's imported targets are noted (PRELUDE_PACKAGE_TARGETS_<package>) for
# prelude_check_dependencies.
macro(prelude_find_dependencies)
  foreach(_prelude_component IN LISTS PRELUDE_COMPONENTS)
    foreach(_prelude_package IN LISTS PRELUDE_${_prelude_component}_PACKAGES)
      get_directory_property(_prelude_before IMPORTED_TARGETS)
      find_package(${_prelude_package} REQUIRED)
      get_directory_property(_prelude_after IMPORTED_TARGETS)
      list(REMOVE_ITEM _prelude_after ${_prelude_before})
      list(APPEND PRELUDE_PACKAGE_TARGETS_${_prelude_package} ${_prelude_after})
    endforeach()
  endforeach()
endmacro()

# Stops the configuration when <target> of <component> links an imported target that none of the
# component's packages (or those of the components it builds on) provides: a consumer of the
# installed package would not find it.
function(prelude_check_dependencies component target)
  prelude_expand_components(components ${component})
  set(provided "")
  foreach(c IN LISTS components)
    foreach(package IN LISTS PRELUDE_${c}_PACKAGES)
      list(APPEND provided ${PRELUDE_PACKAGE_TARGETS_${package}})
    endforeach()
  endforeach()
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  string(REGEX MATCHALL "[A-Za-z0-9_.+-]+::[A-Za-z0-9_.+-]+" linked "${direct};${interface}")
  foreach(dependency IN LISTS linked)
    if(dependency MATCHES "^Prelude::" OR dependency IN_LIST provided)
      continue()
    endif()
    # Targets of this build are exported with it; an imported one must come from a listed
    # package (one found in a subfolder is not even seen here).
    set(imported TRUE)
    if(TARGET ${dependency})
      get_target_property(imported ${dependency} IMPORTED)
    endif()
    if(imported)
      message(FATAL_ERROR "${target} links ${dependency}, which no package of the ${component} component provides: "
                          "add the package that defines it to PRELUDE_${component}_PACKAGES in cmake/PreludeDependencies.cmake")
    endif()
  endforeach()
endfunction()
