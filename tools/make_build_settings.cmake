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
# Each value comes from the SOURCE document unless a release build gives it, in this order of
# precedence:
#   - the environment variable of the build step (PRELUDE_REPORT_SIGNING_SECRET=... cmake --build ...),
#   - the JSON document named by -DPRELUDE_BUILD_SETTINGS_FILE=<path> (same keys as SOURCE).
# Values are read when the build runs, never at configure time, so none of them is kept in
# CMakeCache.txt or anywhere else in the build folder but the document made; -D with a value's
# own variable is refused for that reason. No value goes on a command line, so build logs do not
# show them, and the generator's messages name settings, never their values. The document made is
# readable by its owner only, whatever the umask.
#
# Run as a script (-P) it is the generator itself: -DSOURCE=... -DSETTINGS_FILE=... -DOUTPUT=...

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

# Writes `content` to `file`, readable by its owner only, and only when it differs, so that an
# unchanged value rebuilds nothing; `changed` tells which it was. The new text goes into a file
# that is owner-only before it holds anything, then takes the final name.
function(_prelude_write_private_if_changed file content changed)
  set(${changed} FALSE PARENT_SCOPE)
  if(EXISTS "${file}")
    file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE)
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  set(${changed} TRUE PARENT_SCOPE)
  set(partial "${file}.partial")
  file(REMOVE "${partial}")
  file(TOUCH "${partial}")
  file(CHMOD "${partial}" PERMISSIONS OWNER_READ OWNER_WRITE)
  file(APPEND "${partial}" "${content}")
  file(RENAME "${partial}" "${file}")
endfunction()

function(_prelude_read_settings_object out file what)
  file(READ "${file}" json)
  string(JSON type ERROR_VARIABLE error TYPE "${json}")
  if(error OR NOT type STREQUAL "OBJECT")
    message(FATAL_ERROR "build settings: ${what} ${file} is not a JSON object")
  endif()
  set(${out} "${json}" PARENT_SCOPE)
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

# The string value of `key` in a settings document; empty when missing or null.
function(_prelude_settings_value out json key file)
  set(value "")
  string(JSON type ERROR_VARIABLE missing TYPE "${json}" ${key})
  if(NOT missing)
    if(type STREQUAL "STRING")
      string(JSON value GET "${json}" ${key})
    elseif(NOT type STREQUAL "NULL")
      message(FATAL_ERROR "build settings: ${key} in ${file} is not a string")
    endif()
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  _prelude_read_settings_object(source_json "${SOURCE}" "the source")
  set(file_json "{}")
  if(SETTINGS_FILE)
    if(NOT EXISTS "${SETTINGS_FILE}")
      message(FATAL_ERROR "build settings: PRELUDE_BUILD_SETTINGS_FILE ${SETTINGS_FILE} does not exist")
    endif()
    _prelude_read_settings_object(file_json "${SETTINGS_FILE}" "PRELUDE_BUILD_SETTINGS_FILE")
  endif()

  set(out "{}")
  foreach(key variable IN ZIP_LISTS PRELUDE_BUILD_SETTING_KEYS PRELUDE_BUILD_SETTING_VARIABLES)
    _prelude_settings_value(value "${source_json}" ${key} "${SOURCE}")
    _prelude_settings_value(from_file "${file_json}" ${key} "${SETTINGS_FILE}")
    if(NOT from_file STREQUAL "")
      set(value "${from_file}")
    endif()
    if(NOT "$ENV{${variable}}" STREQUAL "")
      set(value "$ENV{${variable}}")
    endif()
    _prelude_check_build_setting(${key} "${value}")
    if(value STREQUAL "")
      list(APPEND unset_keys ${key})
    endif()
    _prelude_json_string(quoted "${value}")
    string(JSON out SET "${out}" ${key} "${quoted}")
  endforeach()
  get_filename_component(folder "${OUTPUT}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  _prelude_write_private_if_changed("${OUTPUT}" "${out}\n" changed)
  if(changed)
    foreach(key IN LISTS unset_keys)
      message(STATUS "build settings: ${key} is not set")
    endforeach()
  endif()
  return()
endif()

function(prelude_build_settings)
  cmake_parse_arguments(ARG "" "TARGET;SOURCE;OUTPUT" "AFTER" ${ARGN})
  foreach(variable IN LISTS PRELUDE_BUILD_SETTING_VARIABLES)
    if(DEFINED CACHE{${variable}})
      # Taken out again before the cache is written, so that the value does not stay there. An
      # empty one is left over from an older build folder and goes quietly.
      set(given "$CACHE{${variable}}")
      unset(${variable} CACHE)
      if(given STREQUAL "")
        continue()
      endif()
      message(FATAL_ERROR "build settings: ${variable} cannot be given with -D (CMakeCache.txt would keep it); "
                          "set it in the environment of the build step, or name a settings document with "
                          "-DPRELUDE_BUILD_SETTINGS_FILE=<path>")
    endif()
  endforeach()
  # Older build folders kept the values given at configure time here.
  file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/build_settings_overrides.json")
  set(PRELUDE_BUILD_SETTINGS_FILE "" CACHE FILEPATH
      "A JSON document with release build settings (same keys as ${ARG_SOURCE}); empty: none")

  # Runs on every build, since the environment it reads is no file the build could watch; the
  # document is rewritten only when a value changed.
  add_custom_target(${ARG_TARGET} ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${ARG_SOURCE} -DSETTINGS_FILE=${PRELUDE_BUILD_SETTINGS_FILE} -DOUTPUT=${ARG_OUTPUT}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    BYPRODUCTS "${ARG_OUTPUT}"
    COMMENT "Making the build settings"
    VERBATIM)
  foreach(dependency IN LISTS ARG_AFTER)
    add_dependencies(${ARG_TARGET} ${dependency})
  endforeach()
endfunction()
