# The package studios build against: the layers' static libraries, their headers, the content and
# dev-server tools and a CMake package config (find_package(Prelude)), installed with
# `cmake --install <build> --component sdk`. Every build also installs it into <build>/sdk, which
# the demo module and the out-of-tree tests build against, so the package is exercised the way a
# studio uses it. Each component of cmake/PreludeDependencies.cmake is an export set of its own,
# so a consumer that asks for some components gets their targets and dependencies and no others.
include(CMakePackageConfigHelpers)

set(PRELUDE_SDK_DIR ${PROJECT_BINARY_DIR}/sdk)
set(PRELUDE_CONFIG_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Prelude)
# Reinstalling the package after a change names only the files that changed.
set(CMAKE_INSTALL_MESSAGE LAZY)

# What a game module compiles against: the headers and the language level, and no library. A module
# is loaded into a running client and resolves the framework's symbols from it; linking the static
# libraries into the module would give it a second, separate copy of every process-wide holder
# (the world, the registries, the singletons), which the client never sees. The module role is a
# compatible interface string, so a target that links Prelude::module and any layer library fails
# at configure time instead of at load.
add_library(prelude_module INTERFACE)
target_include_directories(prelude_module INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                                    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/prelude>)
target_compile_features(prelude_module INTERFACE cxx_std_20)
target_link_libraries(prelude_module INTERFACE nlohmann_json::nlohmann_json)
set_target_properties(prelude_module PROPERTIES EXPORT_NAME module INTERFACE_POSITION_INDEPENDENT_CODE ON)
add_library(Prelude::module ALIAS prelude_module)
set(PRELUDE_MODULE_ABI_HEADER ${PROJECT_SOURCE_DIR}/engine/module/ModuleAbi.h)

# Tags a target with the role that a program linking it plays: "host" for the layers, "module" for
# the module interface. CMake refuses a program whose dependencies disagree.
function(prelude_role target role)
  set_target_properties(${target} PROPERTIES INTERFACE_PRELUDE_ROLE ${role} COMPATIBLE_INTERFACE_STRING PRELUDE_ROLE)
endfunction()

# The targets of one component: prelude_<component> and, for the engine, each of its parts.
function(_prelude_component_targets out component)
  set(targets "")
  if(TARGET prelude_${component})
    list(APPEND targets prelude_${component})
    if(component STREQUAL "engine")
      get_target_property(parts prelude_engine INTERFACE_LINK_LIBRARIES)
      list(APPEND targets ${parts})
    endif()
  endif()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Exports each component as an export set of its own, and the tools <tools...>, under Prelude::
# (an ALIAS gives the build tree the same names, so add_subdirectory and find_package consumers
# write the same). Sets <built> to what the build makes of them: libraries and programs.
function(_prelude_export_targets built)
  cmake_parse_arguments(ARG "" "" "TOOLS" ${ARGN})
  set(made "")
  foreach(component IN LISTS PRELUDE_COMPONENTS)
    _prelude_component_targets(targets ${component})
    foreach(target IN LISTS targets)
      string(REGEX REPLACE "^prelude_" "" name ${target})
      set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
      if(NOT TARGET Prelude::${name})
        add_library(Prelude::${name} ALIAS ${target})
      endif()
      if(NOT component STREQUAL "module")
        prelude_role(${target} host)
      endif()
      prelude_check_dependencies(${component} ${target})
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        list(APPEND made ${target})
      endif()
    endforeach()
    install(TARGETS ${targets} EXPORT Prelude_${component} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sdk)
    install(EXPORT Prelude_${component} NAMESPACE Prelude:: FILE PreludeTargets-${component}.cmake
            DESTINATION ${PRELUDE_CONFIG_INSTALL_DIR} COMPONENT sdk)
  endforeach()
  prelude_role(prelude_module module)

  foreach(tool IN LISTS ARG_TOOLS)
    add_executable(Prelude::${tool} ALIAS ${tool})
  endforeach()
  install(TARGETS ${ARG_TOOLS} EXPORT Prelude_tools RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sdk)
  install(EXPORT Prelude_tools NAMESPACE Prelude:: FILE PreludeTargets-tools.cmake
          DESTINATION ${PRELUDE_CONFIG_INSTALL_DIR} COMPONENT sdk)
  set(${built} ${made} ${ARG_TOOLS} PARENT_SCOPE)
endfunction()

# The headers and the package config; sets <headers> to the headers installed.
function(_prelude_install_files headers)
  set(layer_folders engine tween toolkit framework)
  install(DIRECTORY ${layer_folders} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/prelude COMPONENT sdk
          FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")
  list(TRANSFORM layer_folders APPEND "/*.h" OUTPUT_VARIABLE header_globs)
  list(TRANSFORM layer_folders APPEND "/*.inc" OUTPUT_VARIABLE inc_globs)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${header_globs} ${inc_globs})
  set(${headers} ${found} PARENT_SCOPE)

  configure_package_config_file(cmake/PreludeConfig.cmake.in ${PROJECT_BINARY_DIR}/PreludeConfig.cmake
                                INSTALL_DESTINATION ${PRELUDE_CONFIG_INSTALL_DIR} PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/PreludeConfigVersion.cmake COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/PreludeConfig.cmake ${PROJECT_BINARY_DIR}/PreludeConfigVersion.cmake
                cmake/PreludeDependencies.cmake cmake/PreludeModule.cmake cmake/PreludeModuleMetadata.cmake
                cmake/PreludeDebugFile.cmake cmake/PreludeContent.cmake
          DESTINATION ${PRELUDE_CONFIG_INSTALL_DIR} COMPONENT sdk)
  file(GLOB find_modules cmake/find/*.cmake)
  install(FILES ${find_modules} DESTINATION ${PRELUDE_CONFIG_INSTALL_DIR}/find COMPONENT sdk)
endfunction()

# The package of this build's components and tools <tools...>, and the prelude_sdk target that
# installs it into <build>/sdk (PRELUDE_SDK_STAMP is touched when it did).
function(prelude_install_package)
  cmake_parse_arguments(ARG "" "" "TOOLS" ${ARGN})
  _prelude_export_targets(built TOOLS ${ARG_TOOLS})
  _prelude_install_files(headers)

  # Installed again only when a library, a tool, a header or the CMake code that describes them
  # changed, so a build with nothing to do runs nothing.
  file(GLOB_RECURSE described_by CONFIGURE_DEPENDS cmake/*.cmake cmake/*.in)
  list(TRANSFORM ARG_TOOLS PREPEND apps/ OUTPUT_VARIABLE tool_folders)
  foreach(folder . apps engine tween toolkit framework ${tool_folders})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      list(APPEND described_by ${folder}/CMakeLists.txt)
    endif()
  endforeach()
  set(PRELUDE_SDK_STAMP ${PROJECT_BINARY_DIR}/prelude_sdk.stamp PARENT_SCOPE)
  # The config folder is laid anew, so no file of an older layout stays behind in it.
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/prelude_sdk.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${PRELUDE_SDK_DIR}/${PRELUDE_CONFIG_INSTALL_DIR}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${PRELUDE_SDK_DIR} --component sdk
    COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/prelude_sdk.stamp
    DEPENDS ${built} ${headers} ${described_by}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Installing the Prelude package into ${PRELUDE_SDK_DIR}"
    VERBATIM)
  add_custom_target(prelude_sdk ALL DEPENDS ${PROJECT_BINARY_DIR}/prelude_sdk.stamp)
endfunction()
