cmake_policy(VERSION 3.25)
# Mirrors the folder FROM into TO, leaving the folders named in KEEP (relative to TO) alone: a file
# is copied only when it differs and a file that FROM no longer has is removed, so the copy of an
# unchanged file keeps its time and what builds from TO stays up to date. Run with -DFROM -DTO
# [-DKEEP=<folders>].
file(GLOB_RECURSE sources RELATIVE ${FROM} ${FROM}/*)
foreach(file IN LISTS sources)
  get_filename_component(folder ${TO}/${file} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${FROM}/${file} ${TO}/${file} ONLY_IF_DIFFERENT)
endforeach()
file(GLOB_RECURSE copies RELATIVE ${TO} ${TO}/*)
foreach(file IN LISTS copies)
  set(kept FALSE)
  foreach(folder IN LISTS KEEP)
    string(FIND "${file}" "${folder}/" at)
    if(at EQUAL 0)
      set(kept TRUE)
    endif()
  endforeach()
  if(NOT kept AND NOT file IN_LIST sources)
    file(REMOVE ${TO}/${file})
  endif()
endforeach()
