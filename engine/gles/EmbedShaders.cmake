# The shaders of engine/gles/shaders, built into prelude_engine_gles: each file becomes one entry
# of a table (its path in the tree and its text) in a generated source, written again whenever a
# shader changes. Run as a script (cmake -P) it writes that source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(WRITE ${OUTPUT}.tmp "// Generated from engine/gles/shaders by EmbedShaders.cmake.\n#include \"engine/gles/EmbeddedShaders.h\"\n\n"
                            "namespace prelude {\n\nstd::span<const EmbeddedShader> EmbeddedShaders() {\n    static const EmbeddedShader shaders[] = {\n")
  foreach(file IN LISTS SHADERS)
    file(READ ${SOURCE_DIR}/${file} text)
    if(text MATCHES "\\)glsl\"")
      message(FATAL_ERROR "${file}: a shader must not hold the text )glsl\" (it ends the string it is embedded in)")
    endif()
    file(APPEND ${OUTPUT}.tmp "        {\"${file}\", R\"glsl(${text})glsl\"},\n")
  endforeach()
  file(APPEND ${OUTPUT}.tmp "    };\n    return shaders;\n}\n\n}  // namespace prelude\n")
  file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUTPUT}.tmp)
  return()
endif()

file(GLOB _prelude_shaders CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR}/shaders/*)
set(_prelude_shader_source ${PROJECT_BINARY_DIR}/generated/engine/gles/EmbeddedShaders.cpp)
list(TRANSFORM _prelude_shaders PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE _prelude_shader_files)
add_custom_command(OUTPUT ${_prelude_shader_source}
                   COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} "-DSHADERS=${_prelude_shaders}"
                           -DOUTPUT=${_prelude_shader_source} -P ${CMAKE_CURRENT_LIST_FILE}
                   DEPENDS ${_prelude_shader_files} ${CMAKE_CURRENT_LIST_FILE}
                   COMMENT "Embedding the GLES shaders" VERBATIM)
target_sources(prelude_engine_gles PRIVATE ${_prelude_shader_source})
