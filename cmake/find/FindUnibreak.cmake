# libunibreak, as the imported target unibreak::unibreak.
include(${CMAKE_CURRENT_LIST_DIR}/PreludeFindLibrary.cmake)
prelude_find_library(Unibreak unibreak::unibreak HEADER linebreak.h NAMES unibreak PKG_CONFIG libunibreak)
