# prelude_game_module(<target> SOURCES <files...>): a game-logic module, a shared library that
# compiles against the engine, toolkit and framework headers and links none of their libraries:
# their symbols come from the host executable that loads it (which exports all of them), so the
# module shares the host's registries and singletons instead of carrying copies.
function(prelude_game_module target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json)
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  # Modules travel in bundles: their debug sections stay behind.
  target_link_options(${target} PRIVATE "LINKER:--strip-debug")
  # Default visibility: the module's copies of inline framework code and template statics must
  # give way to the host's at load time, or it would get a singleton of its own.
  set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()

# prelude_game_module_metadata(<target> NAME <interface name> OUTPUT <file>): the interface
# metadata of a module (engine/module/README.md): the host's ABI version and every symbol of the
# prelude namespace the module takes from the host, read from its dynamic symbol table.
function(prelude_game_module_metadata target)
  cmake_parse_arguments(ARG "" "NAME;OUTPUT" "" ${ARGN})
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${target}> -DNAME=${ARG_NAME}
            -DABI_HEADER=${PROJECT_SOURCE_DIR}/engine/module/ModuleAbi.h -DOUTPUT=${ARG_OUTPUT}
            -P ${PROJECT_SOURCE_DIR}/cmake/PreludeModuleMetadata.cmake
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/PreludeModuleMetadata.cmake ${PROJECT_SOURCE_DIR}/engine/module/ModuleAbi.h
    COMMENT "Interface metadata of ${target}"
    VERBATIM)
endfunction()
