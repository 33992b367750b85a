/*
 * Opens a GLES 3 context without any window through Mesa's surfaceless EGL platform and keeps it
 * current on the constructing thread while the object lives; ok() tells whether a context was
 * created.
 */
#pragma once
// TEMPORARY until the foundation's context lands.
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace prelude::test {

struct HeadlessGles {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    HeadlessGles() {
        auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        eglInitialize(display, nullptr, nullptr);
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    }
    ~HeadlessGles() {
        // Releases the context first, as EGL puts off destroying one that is still current.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
    }
    bool ok() const { return context != EGL_NO_CONTEXT; }
};

}  // namespace prelude::test
