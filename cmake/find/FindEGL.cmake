# libEGL, as the imported target EGL::EGL.
include(${CMAKE_CURRENT_LIST_DIR}/PreludeFindLibrary.cmake)
prelude_find_library(EGL EGL::EGL HEADER EGL/egl.h NAMES EGL PKG_CONFIG egl)
