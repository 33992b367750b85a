# libsndfile, as the imported target SndFile::sndfile (the name its own CMake package uses).
include(${CMAKE_CURRENT_LIST_DIR}/PreludeFindLibrary.cmake)
prelude_find_library(SndFile SndFile::sndfile HEADER sndfile.h NAMES sndfile PKG_CONFIG sndfile)
