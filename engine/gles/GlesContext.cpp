/*
 * Creates an OpenGL ES 3 context by one of two routes and wraps it in the same class. Headless
 * opens an EGL display, picks a configuration and makes the context current, with a tiny surface
 * only where one is needed; ForWindow lets SDL create the context and then checks what came back.
 * Both fill an Impl step by step, so an early error return releases whatever had been made by
 * then. The GL queries at the end work on the current context and need it to be this one.
 */
#include "engine/gles/GlesContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <SDL.h>


#include "engine/gles/GlesCounters.h"
#include "engine/window/Window.h"

namespace prelude {
namespace {

std::string EglErrorName(EGLint code) {
    switch (code) {
        case EGL_SUCCESS: return "EGL_SUCCESS";
        case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
        case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
        case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
        case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
        case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
        case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
        case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
        case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
        default: return "EGL error " + std::to_string(code);
    }
}

// Compares whole space-separated words, so a name that is merely the start of a longer extension
// name does not match. For "a bc", the first round compares "a" and leaves "bc"; the second finds
// no space, compares the rest and stops.
bool HasWord(const char* list, std::string_view word) {
    if (!list) return false;
    for (std::string_view rest = list; !rest.empty();) {
        std::size_t end = rest.find(' ');
        if (rest.substr(0, end) == word) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// The surfaceless platform needs no display server and no surface at all; without it, a 1×1
// pbuffer on the default display holds the context (everything is drawn into framebuffer
// objects either way).
EGLDisplay OpenDisplay(bool& surfaceless) {
    surfaceless = false;
    // Asking without a display lists the client extensions, which are known before any display is
    // opened. The result is null where EGL has no such list, and HasWord then answers false.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasWord(client, "EGL_MESA_platform_surfaceless") && HasWord(client, "EGL_EXT_platform_base")) {
        // Extension functions are looked up at run time; a null pointer leads on to the default
        // display, as does a display that will not initialize.
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
                surfaceless = true;
                return display;
            }
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    return EGL_NO_DISPLAY;
}

}  // namespace

// Holds either the EGL handles or the SDL pair, the other set staying at its empty values. The
// destructor tests each handle, so it also cleans up after a half-finished creation. The window is
// only borrowed and is not destroyed here.
struct GlesContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    SDL_Window* window = nullptr;
    SDL_GLContext windowContext = nullptr;

    ~Impl() {
        if (windowContext) SDL_GL_DeleteContext(windowContext);
        if (display != EGL_NO_DISPLAY) {
            // A context that is still current is not really destroyed until it is released, so it
            // is let go first. The surface and context go next, while their display is still
            // initialized.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
            if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
            eglTerminate(display);
        }
    }
};

GlesContext::GlesContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
GlesContext::~GlesContext() = default;

Result<std::unique_ptr<GlesContext>> GlesContext::Headless() {
    auto impl = std::make_unique<Impl>();
    // eglGetError reports on the latest EGL call of this thread and resets the code, so this has
    // to run before any other EGL call.
    auto fail = [](const char* call) { return Error{"", "EGL", std::string(call) + " failed (" + EglErrorName(eglGetError()) + ")"}; };
    bool surfaceless = false;
    impl->display = OpenDisplay(surfaceless);
    if (impl->display == EGL_NO_DISPLAY) return fail("eglInitialize");
    // Selects which kind of context eglCreateContext makes on this thread, so it comes before that
    // call.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("eglBindAPI");
    // The surface type is written out even when it is 0, since leaving it out would ask for window
    // support by default. The colour sizes are minimums.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                       EGL_SURFACE_TYPE,    surfaceless ? 0 : EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,        8,
                                       EGL_GREEN_SIZE,      8,
                                       EGL_BLUE_SIZE,       8,
                                       EGL_ALPHA_SIZE,      8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(impl->display, configAttributes, &config, 1, &configs)) return fail("eglChooseConfig");
    // Finding no match still counts as success for eglChooseConfig, so there is no EGL error to
    // name here.
    if (configs == 0) return Error{"", "EGL", "no configuration offers OpenGL ES 3 with 8-bit RGBA"};
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    impl->context = eglCreateContext(impl->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (impl->context == EGL_NO_CONTEXT) return fail("eglCreateContext");
    if (!surfaceless) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        impl->surface = eglCreatePbufferSurface(impl->display, config, pbufferAttributes);
        if (impl->surface == EGL_NO_SURFACE) return fail("eglCreatePbufferSurface");
    }
    // On the surfaceless platform the surface is still EGL_NO_SURFACE, and the context becomes
    // current without one.
    if (!eglMakeCurrent(impl->display, impl->surface, impl->surface, impl->context)) return fail("eglMakeCurrent");
    return std::unique_ptr<GlesContext>(new GlesContext(std::move(impl)));
}

Result<std::unique_ptr<GlesContext>> GlesContext::ForWindow(Window& window) {
    auto impl = std::make_unique<Impl>();
    impl->window = window.sdlWindow();
    if (!impl->window || window.graphics() != WindowGraphics::Gles) return Error{"", "SDL", "the window was not opened for OpenGL ES"};
    // SDL also makes the new context current, which the glGetString call below depends on.
    impl->windowContext = SDL_GL_CreateContext(impl->window);
    if (!impl->windowContext) return Error{"", "SDL", std::string("SDL_GL_CreateContext failed (") + SDL_GetError() + ")"};
    // What the driver made, which may be less than what was asked for.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const std::string_view prefix = "OpenGL ES ";
    // In "OpenGL ES 3.2" the prefix takes 10 characters, so index 10 holds the major version's
    // digit. A string that ends right after the prefix has its terminating zero there, which is
    // below '3' and is refused too.
    if (!version || !std::string_view(version).starts_with(prefix) || version[prefix.size()] < '3')
        return Error{"", "SDL", std::string("the window's context is ") + (version ? version : "of no known version") + ", not OpenGL ES 3"};
    // The game paces its own frames; a swap must not wait for the display.
    SDL_GL_SetSwapInterval(0);
    return std::unique_ptr<GlesContext>(new GlesContext(std::move(impl)));
}

void GlesContext::Swap() {
    if (!impl_->window) return;
    SDL_GL_SwapWindow(impl_->window);
    GlesCounters::CountSwap();
}

bool GlesContext::windowed() const { return impl_->window != nullptr; }

void GlesContext::Finish() { glFinish(); }

// Asks for the names one by one, as ES 3 allows, and compares each in full; a null entry is passed
// over.
bool GlesContext::HasExtension(std::string_view name) const {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        if (auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))); e && name == e) return true;
    return false;
}

std::string GlesContext::rendererName() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "unknown";
}

}  // namespace prelude
