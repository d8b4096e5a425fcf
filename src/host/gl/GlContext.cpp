/*
 * Opens an OpenGL ES 3 context through EGL on Mesa's surfaceless platform, so that the client can
 * draw without a window. The constructor opens the display, creates the context and makes it
 * current, in that order, and a failed step undoes the earlier ones before it throws.
 */
#include "host/gl/GlContext.h"

#include "base/Exception.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <fmt/format.h>

namespace Host {
namespace {

class HeadlessContext final : public GlContext {
public:
    HeadlessContext() : m_Display(eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)) {
        constexpr EGLint Attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        Require(eglInitialize(m_Display, nullptr, nullptr) && eglBindAPI(EGL_OPENGL_ES_API), "open a display");
        // With neither config nor surface there is no default framebuffer, so drawing has to go to
        // framebuffer objects.
        m_Context = eglCreateContext(m_Display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, Attributes);
        Require(m_Context != EGL_NO_CONTEXT, "create an OpenGL ES 3 context");
        Require(eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context), "use its context");
    }
    ~HeadlessContext() override { Close(); }

private:
    void Require(bool done, const char* step) {
        if (done) {
            return;
        }
        // Read before Close, whose own EGL calls would replace the error.
        const EGLint error = eglGetError();
        Close();
        throw Base::NotSupportedException(fmt::format("EGL could not {} (error {:#x}).", step, error));
    }

    /// The display stays open: ending it unloads the driver, which then leaks what its globals held.
    void Close() {
        // A context that is still current would outlive its destruction, so it is let go first.
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_Context != EGL_NO_CONTEXT) {
            eglDestroyContext(m_Display, m_Context);
        }
        eglReleaseThread();
    }

    EGLDisplay m_Display;
    EGLContext m_Context = EGL_NO_CONTEXT;
};

} // namespace

std::unique_ptr<GlContext> GlContext::OpenHeadless() {
    return std::make_unique<HeadlessContext>();
}

} // namespace Host
