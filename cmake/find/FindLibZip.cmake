# libzip, as the imported target libzip::zip (the name its own CMake package uses; that package
# is not used because Debian's names tools it does not install).
include(${CMAKE_CURRENT_LIST_DIR}/PreludeFindLibrary.cmake)
prelude_find_library(LibZip libzip::zip HEADER zip.h NAMES zip PKG_CONFIG libzip)
