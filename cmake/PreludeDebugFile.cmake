# Moves a binary's debug information into a file of its own, named by the binary's GNU build id
# (DEBUG_DIR/.build-id/<2 hex digits>/<the rest>.debug, where debuggers and prelude-symbolize look
# for it), in place of the one of the binary's previous build. With STRIP on, the binary keeps no
# debug sections, only a .gnu_debuglink to that file.
# Run by prelude_debug_file with -DFILE -DDEBUG_DIR -DOBJCOPY -DREADELF -DSTRIP.
execute_process(COMMAND ${READELF} -n ${FILE} OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
if(failed OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${FILE} has no GNU build id (link it with -Wl,--build-id)")
endif()
set(folder ${DEBUG_DIR}/.build-id/${CMAKE_MATCH_1})
set(debug_file ${folder}/${CMAKE_MATCH_2}.debug)
# Only the newest build of each binary (by its path) is kept: the client's alone is over 100 MB.
string(MAKE_C_IDENTIFIER ${FILE} binary_key)
set(record ${DEBUG_DIR}/.newest/${binary_key})
if(EXISTS ${record})
  file(READ ${record} previous)
  if(NOT previous STREQUAL debug_file)
    file(REMOVE ${previous})
  endif()
endif()
file(MAKE_DIRECTORY ${folder} ${DEBUG_DIR}/.newest)
execute_process(COMMAND ${OBJCOPY} --only-keep-debug ${FILE} ${debug_file}.partial COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${debug_file}.partial ${debug_file})
file(WRITE ${record} ${debug_file})
if(STRIP)
  execute_process(COMMAND ${OBJCOPY} --strip-debug --add-gnu-debuglink=${debug_file} ${FILE} COMMAND_ERROR_IS_FATAL ANY)
endif()
