# OpenGL ES 3.0 (its headers, and libGLESv2, which carries every ES 2 and 3 function), as the
# imported target GLES3::GLES3.
include(${CMAKE_CURRENT_LIST_DIR}/PreludeFindLibrary.cmake)
prelude_find_library(GLES3 GLES3::GLES3 HEADER GLES3/gl3.h NAMES GLESv2 PKG_CONFIG glesv2)
