# The package's build settings document (resources "Settings/BuildSettings"): the values that
# identify the game's outside accounts, kept out of the code.
#
# In a CMakeLists.txt:
#   include(${PROJECT_SOURCE_DIR}/tools/make_build_settings.cmake)
#   prelude_build_settings(TARGET build_settings
#                          SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/demo/build_settings.json
#                          OUTPUT ${PROJECT_BINARY_DIR}/package/resources/Settings/BuildSettings.json
#                          AFTER demo_package)
#
# Each value comes from the SOURCE document unless its cache variable is set (a release build
# passes -DPRELUDE_REPORT_SIGNING_SECRET=... and so on, or sets the environment variable of the
# same name before the first configure). Cache values reach the generator through a file in the
# build folder, readable by its owner only, never on a command line, so build logs do not show
# them; the generator's messages name settings, never their values.
#
# Run as a script (-P) it is the generator itself: -DSOURCE=... -DOVERRIDES=... -DOUTPUT=...

set(PRELUDE_BUILD_SETTING_KEYS
    crashAppId analyticsToken analyticsTrackHost analyticsReportHost reportSigningSecret gameTag platformTag
    moduleVerificationKey crashReportHost)
set(PRELUDE_BUILD_SETTING_VARIABLES
    PRELUDE_CRASH_APP_ID PRELUDE_ANALYTICS_TOKEN PRELUDE_ANALYTICS_TRACK_HOST PRELUDE_ANALYTICS_REPORT_HOST
    PRELUDE_REPORT_SIGNING_SECRET PRELUDE_GAME_TAG PRELUDE_PLATFORM_TAG PRELUDE_MODULE_VERIFICATION_KEY
    PRELUDE_CRASH_REPORT_HOST)

function(_prelude_json_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Writes `content` to `file` only when it differs, so that an unchanged value rebuilds nothing.
function(_prelude_write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()

function(_prelude_check_build_setting key value)
  if(value STREQUAL "")
    return()
  endif()
  string(LENGTH "${value}" length)
  set(ok TRUE)
  if(key STREQUAL "crashAppId" OR key STREQUAL "analyticsToken" OR key STREQUAL "moduleVerificationKey")
    set(digits 10)
    set(form "10 hexadecimal digits")
    if(key STREQUAL "analyticsToken")
      set(digits 32)
      set(form "32 hexadecimal digits")
    elseif(key STREQUAL "moduleVerificationKey")
      set(digits 64)
      set(form "64 hexadecimal digits")
    endif()
    if(NOT length EQUAL digits OR NOT value MATCHES "^[0-9a-fA-F]+$")
      set(ok FALSE)
    endif()
  elseif(key STREQUAL "analyticsTrackHost" OR key STREQUAL "analyticsReportHost" OR key STREQUAL "crashReportHost")
    set(form "an http:// or https:// address")
    if(NOT value MATCHES "^https?://[!-~]+$")
      set(ok FALSE)
    endif()
  elseif(key STREQUAL "reportSigningSecret")
    set(form "32 printable characters")
    if(NOT length EQUAL 32 OR NOT value MATCHES "^[!-~]+$")
      set(ok FALSE)
    endif()
  elseif(key STREQUAL "gameTag")
    set(form "a short lower-case identifier")
    if(length GREATER 32 OR NOT value MATCHES "^[a-z][a-z0-9_]*$")
      set(ok FALSE)
    endif()
  elseif(key STREQUAL "platformTag")
    set(form "a lower-case word")
    if(NOT value MATCHES "^[a-z]+$")
      set(ok FALSE)
    endif()
  endif()
  if(NOT ok)
    message(FATAL_ERROR "build settings: ${key} is not ${form}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  file(READ "${SOURCE}" source_json)
  string(JSON source_type ERROR_VARIABLE source_error TYPE "${source_json}")
  if(source_error OR NOT source_type STREQUAL "OBJECT")
    message(FATAL_ERROR "build settings: ${SOURCE} is not a JSON object")
  endif()
  set(overrides_json "{}")
  if(OVERRIDES AND EXISTS "${OVERRIDES}")
    file(READ "${OVERRIDES}" overrides_json)
  endif()

  set(out "{}")
  foreach(key IN LISTS PRELUDE_BUILD_SETTING_KEYS)
    set(value "")
    string(JSON type ERROR_VARIABLE missing TYPE "${source_json}" ${key})
    if(NOT missing)
      if(type STREQUAL "STRING")
        string(JSON value GET "${source_json}" ${key})
      elseif(NOT type STREQUAL "NULL")
        message(FATAL_ERROR "build settings: ${key} in ${SOURCE} is not a string")
      endif()
    endif()
    string(JSON override ERROR_VARIABLE no_override GET "${overrides_json}" ${key})
    if(NOT no_override AND NOT override STREQUAL "")
      set(value "${override}")
    endif()
    _prelude_check_build_setting(${key} "${value}")
    if(value STREQUAL "")
      message(STATUS "build settings: ${key} is not set")
    endif()
    _prelude_json_string(quoted "${value}")
    string(JSON out SET "${out}" ${key} "${quoted}")
  endforeach()
  # Always written: the build runs this only when an input changed, and a fresh time stamp
  # keeps it from running again.
  file(WRITE "${OUTPUT}" "${out}\n")
  return()
endif()

function(prelude_build_settings)
  cmake_parse_arguments(ARG "" "TARGET;SOURCE;OUTPUT" "AFTER" ${ARGN})
  set(overrides_json "{}")
  foreach(key variable IN ZIP_LISTS PRELUDE_BUILD_SETTING_KEYS PRELUDE_BUILD_SETTING_VARIABLES)
    set(${variable} "$ENV{${variable}}" CACHE STRING "Build setting ${key} (empty: take it from ${ARG_SOURCE})")
    mark_as_advanced(${variable})
    if(NOT "${${variable}}" STREQUAL "")
      _prelude_json_string(quoted "${${variable}}")
      string(JSON overrides_json SET "${overrides_json}" ${key} "${quoted}")
    endif()
  endforeach()
  set(overrides "${CMAKE_CURRENT_BINARY_DIR}/build_settings_overrides.json")
  _prelude_write_if_changed("${overrides}" "${overrides_json}\n")
  file(CHMOD "${overrides}" PERMISSIONS OWNER_READ OWNER_WRITE)

  add_custom_command(
    OUTPUT "${ARG_OUTPUT}"
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${ARG_SOURCE} -DOVERRIDES=${overrides} -DOUTPUT=${ARG_OUTPUT}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS "${ARG_SOURCE}" "${overrides}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Making the build settings"
    VERBATIM)
  add_custom_target(${ARG_TARGET} ALL DEPENDS "${ARG_OUTPUT}")
  foreach(dependency IN LISTS ARG_AFTER)
    add_dependencies(${ARG_TARGET} ${dependency})
  endforeach()
endfunction()
