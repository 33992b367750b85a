# libspng, as the imported target spng::spng (the name its own CMake package uses).
include(${CMAKE_CURRENT_LIST_DIR}/PreludeFindLibrary.cmake)
prelude_find_library(Spng spng::spng HEADER spng.h NAMES spng PKG_CONFIG spng)
