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
  # Default visibility: the module's copies of inline framework code and template statics must
  # give way to the host's at load time, or it would get a singleton of its own.
  set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()
