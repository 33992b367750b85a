# Game-logic modules, in this tree and, installed with the package, in a studio's own project
# (find_package(Prelude) includes this file). Prelude::module and PRELUDE_MODULE_ABI_HEADER come
# from the includer: cmake/PreludePackage.cmake here, PreludeConfig.cmake in an installed package.
set(PRELUDE_MODULE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# prelude_game_module(<target> SOURCES <files...> [DEFINITIONS <definitions...>]): a game-logic
# module, a shared library that compiles against the engine, toolkit and framework headers and
# links none of their libraries: their symbols come from the host executable that loads it (which
# exports all of them), so the module shares the host's registries and singletons instead of
# carrying copies.
function(prelude_game_module target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE Prelude::module)
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  # Modules travel in bundles: their debug sections stay behind, in the debug folder.
  prelude_debug_file(${target} STRIP)
  # Default visibility: the module's copies of inline framework code and template statics must
  # give way to the host's at load time, or it would get a singleton of its own.
  set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()

# Where prelude_debug_file puts debug files: <folder>/.build-id/xx/<rest of the build id>.debug.
set(PRELUDE_DEBUG_DIR ${CMAKE_BINARY_DIR}/debug CACHE PATH "Folder of the separate debug files, by build id")

# prelude_debug_file(<target> [STRIP]): after each link, the target's debug information is copied
# into a file of the debug folder named by its GNU build id; with STRIP the binary then keeps none
# of it, only a .gnu_debuglink to that file. prelude-symbolize --debug-dir finds it there.
function(prelude_debug_file target)
  cmake_parse_arguments(ARG "STRIP" "" "" ${ARGN})
  target_link_options(${target} PRIVATE "LINKER:--build-id")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DDEBUG_DIR=${PRELUDE_DEBUG_DIR} -DOBJCOPY=${CMAKE_OBJCOPY}
            -DREADELF=${CMAKE_READELF} -DSTRIP=${ARG_STRIP} -P ${PRELUDE_MODULE_CMAKE_DIR}/PreludeDebugFile.cmake
    VERBATIM)
endfunction()

# prelude_game_module_metadata(<target> NAME <interface name> OUTPUT <file>): the interface
# metadata of a module (engine/module/README.md): the host's ABI version and every symbol of the
# prelude namespace the module takes from the host, read from its dynamic symbol table. It is
# written with the module by the default build (target <target>_interface); a relative OUTPUT is
# in the build folder.
function(prelude_game_module_metadata target)
  cmake_parse_arguments(ARG "" "NAME;OUTPUT" "" ${ARGN})
  cmake_path(ABSOLUTE_PATH ARG_OUTPUT BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_custom_target(${target}_interface ALL DEPENDS ${ARG_OUTPUT})
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${target}> -DNAME=${ARG_NAME}
            -DABI_HEADER=${PRELUDE_MODULE_ABI_HEADER} -DOUTPUT=${ARG_OUTPUT}
            -P ${PRELUDE_MODULE_CMAKE_DIR}/PreludeModuleMetadata.cmake
    DEPENDS ${target} ${PRELUDE_MODULE_CMAKE_DIR}/PreludeModuleMetadata.cmake ${PRELUDE_MODULE_ABI_HEADER}
    COMMENT "Interface metadata of ${target}"
    VERBATIM)
endfunction()
