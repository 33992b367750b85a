# libdeflate, as the imported target LibDeflate::LibDeflate.
include(${CMAKE_CURRENT_LIST_DIR}/PreludeFindLibrary.cmake)
prelude_find_library(LibDeflate LibDeflate::LibDeflate HEADER libdeflate.h NAMES deflate PKG_CONFIG libdeflate)
