# The package studios build against: the layers' static libraries, their headers and a CMake
# package config (find_package(Prelude)), installed with `cmake --install <build> --component sdk`.
# Every build also installs it into <build>/sdk, which the demo module and the out-of-tree module
# test build against, so the package is exercised the way a studio uses it.
include(CMakePackageConfigHelpers)

set(PRELUDE_SDK_DIR ${PROJECT_BINARY_DIR}/sdk)
set(PRELUDE_CONFIG_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Prelude)
# Reinstalling the unchanged package on every build names only the files that changed.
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

function(prelude_install_package)
  set(engine_parts)
  get_target_property(parts prelude_engine INTERFACE_LINK_LIBRARIES)
  foreach(part ${parts})
    string(REGEX REPLACE "^prelude_" "" name ${part})
    set_target_properties(${part} PROPERTIES EXPORT_NAME ${name})
    list(APPEND engine_parts ${part})
  endforeach()
  set(layers prelude_engine prelude_tween prelude_toolkit prelude_framework)
  foreach(layer ${layers})
    string(REGEX REPLACE "^prelude_" "" name ${layer})
    set_target_properties(${layer} PROPERTIES EXPORT_NAME ${name})
    prelude_role(${layer} host)
  endforeach()
  prelude_role(prelude_module module)

  install(TARGETS ${engine_parts} ${layers} prelude_module EXPORT PreludeExports
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sdk)
  install(DIRECTORY engine tween toolkit framework DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/prelude COMPONENT sdk
          FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")
  install(EXPORT PreludeExports NAMESPACE Prelude:: DESTINATION ${PRELUDE_CONFIG_INSTALL_DIR} COMPONENT sdk)

  configure_package_config_file(cmake/PreludeConfig.cmake.in ${PROJECT_BINARY_DIR}/PreludeConfig.cmake
                                INSTALL_DESTINATION ${PRELUDE_CONFIG_INSTALL_DIR} PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/PreludeConfigVersion.cmake COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/PreludeConfig.cmake ${PROJECT_BINARY_DIR}/PreludeConfigVersion.cmake
                cmake/PreludeModule.cmake cmake/PreludeModuleMetadata.cmake cmake/PreludeDebugFile.cmake
          DESTINATION ${PRELUDE_CONFIG_INSTALL_DIR} COMPONENT sdk)

  add_custom_target(prelude_sdk ALL
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${PRELUDE_SDK_DIR} --component sdk
    COMMENT "Installing the Prelude package into ${PRELUDE_SDK_DIR}")
  add_dependencies(prelude_sdk ${engine_parts} ${layers})
endfunction()
