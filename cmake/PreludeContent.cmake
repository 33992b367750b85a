# prelude_add_content(TARGET <target> BUNDLES <description>... [KEY <private key>] [OUT <folder>]
#                     [SERVER <folder>] [PLATFORM <name>] [DEPENDS <files or targets>...])
#
# Content built by prelude-bundle as part of the build: a target <target> (built by default) that
# builds each content description. The first description is the one that ships: its package goes
# to OUT/package (OUT defaults to <current binary dir>/<target>). Every description's bundles go to
# the content-server tree SERVER (default OUT/server) under their resource version, so later
# descriptions are further versions the content server offers; their own packages stay in
# <current binary dir>/<target>.dir/. KEY signs the code modules; PLATFORM names the server
# tree's platform folder (the tool's default: android). DEPENDS names what must be built first
# (the targets that make the files the descriptions name, say).
#
# Each description is one custom command whose depfile the tool writes: it names every file the
# build read (descriptions, assets, "files" folders, the key), so the content builds again when,
# and only when, one of them changes, the tool itself included, and a build with nothing to do
# runs nothing. The descriptions need not exist before the build: DEPENDS may name what makes
# them. Relative descriptions and keys are taken from the current source folder, a relative OUT
# or SERVER from the current binary folder.
function(prelude_add_content)
  cmake_parse_arguments(ARG "" "TARGET;KEY;OUT;SERVER;PLATFORM" "BUNDLES;DEPENDS" ${ARGN})
  if(NOT ARG_TARGET OR NOT ARG_BUNDLES)
    message(FATAL_ERROR "prelude_add_content: TARGET and BUNDLES are required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "prelude_add_content(${ARG_TARGET}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_OUT)
    set(ARG_OUT ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET})
  endif()
  get_filename_component(out ${ARG_OUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  if(ARG_SERVER)
    get_filename_component(server ${ARG_SERVER} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  else()
    set(server ${out}/server)
  endif()
  set(options --server ${server})
  set(inputs "")
  if(ARG_KEY)
    get_filename_component(key ${ARG_KEY} ABSOLUTE)
    list(APPEND options --key ${key})
    list(APPEND inputs ${key})
  endif()
  if(ARG_PLATFORM)
    list(APPEND options --platform ${ARG_PLATFORM})
  endif()

  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.dir)
  set(outputs "")
  set(stems "")
  foreach(description IN LISTS ARG_BUNDLES)
    get_filename_component(description ${description} ABSOLUTE)
    get_filename_component(stem ${description} NAME_WE)
    if(stem IN_LIST stems)
      message(FATAL_ERROR "prelude_add_content(${ARG_TARGET}): two descriptions are named ${stem}")
    endif()
    set(description_out ${scratch}/${stem})
    if(NOT outputs)
      set(description_out ${out})
    endif()
    # The tool names the package's snapshot as the target of its depfile.
    set(snapshot ${description_out}/package/streaming/bundle_1/assetHashSnapshot)
    add_custom_command(OUTPUT ${snapshot}
      COMMAND Prelude::prelude-bundle build --quiet ${description} --out ${description_out} ${options}
              --depfile ${scratch}/${stem}.d
      DEPENDS Prelude::prelude-bundle ${inputs} ${ARG_DEPENDS}
      DEPFILE ${scratch}/${stem}.d
      COMMENT "Building content ${stem}"
      VERBATIM)
    list(APPEND outputs ${snapshot})
    list(APPEND stems ${stem})
  endforeach()
  add_custom_target(${ARG_TARGET} ALL DEPENDS ${outputs})
endfunction()
