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
set(PRELUDE_engine_PACKAGES Threads nlohmann_json fmt SQLite3 OpenSSL CURL SDL2 LibDeflate LibZip OpenAL SndFile Spng)
set(PRELUDE_tween_PACKAGES "")
set(PRELUDE_toolkit_PACKAGES Freetype)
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

# This build's own look-up: every package of every component, each a hard requirement.
macro(prelude_find_dependencies)
  foreach(_prelude_component IN LISTS PRELUDE_COMPONENTS)
    foreach(_prelude_package IN LISTS PRELUDE_${_prelude_component}_PACKAGES)
      find_package(${_prelude_package} REQUIRED)
    endforeach()
  endforeach()
endmacro()
