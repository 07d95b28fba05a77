// Mesa's software renderer as a yardstick for the rasteriser: llvmpipe on the calling thread alone
// (LP_NUM_THREADS=0: no rasteriser threads) or, when asked, with its own rasteriser threads (as
// many as it takes by default: one per core), without a window. A context made current with no
// surface draws into a framebuffer of a colour renderbuffer and, when asked, a depth one, of the
// given size. Only where Mesa's development files are installed (CORE_BENCH_LLVMPIPE).
#pragma once

#ifdef CORE_BENCH_LLVMPIPE
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

class t_llvmpipe {
 public:
  t_llvmpipe(uint32_t width, uint32_t height, bool depth, bool own_threads = false) : m_width(width), m_height(height) {
    if (own_threads)
      unsetenv("LP_NUM_THREADS");
    else
      setenv("LP_NUM_THREADS", "0", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) return;
    m_display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor)) return;
    eglBindAPI(EGL_OPENGL_API);
    m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (m_context == EGL_NO_CONTEXT || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) return;
    auto gen_framebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(eglGetProcAddress("glGenFramebuffers"));
    auto bind_framebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"));
    auto gen_renderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(eglGetProcAddress("glGenRenderbuffers"));
    auto bind_renderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(eglGetProcAddress("glBindRenderbuffer"));
    auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(eglGetProcAddress("glRenderbufferStorage"));
    auto attach = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(eglGetProcAddress("glFramebufferRenderbuffer"));
    if (!gen_framebuffers || !bind_framebuffer || !gen_renderbuffers || !bind_renderbuffer || !storage || !attach)
      return;
    GLuint fbo = 0, colour = 0, depth_buffer = 0;
    gen_framebuffers(1, &fbo);
    bind_framebuffer(GL_FRAMEBUFFER, fbo);
    gen_renderbuffers(1, &colour);
    bind_renderbuffer(GL_RENDERBUFFER, colour);
    storage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (depth) {
      gen_renderbuffers(1, &depth_buffer);
      bind_renderbuffer(GL_RENDERBUFFER, depth_buffer);
      storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(width), GLsizei(height));
      attach(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_buffer);
    }
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    m_ready = glGetError() == GL_NO_ERROR;
  }
  t_llvmpipe(const t_llvmpipe&) = delete;
  t_llvmpipe& operator=(const t_llvmpipe&) = delete;

  bool ready() const { return m_ready; }

  // The colour target as 0xAARRGGBB, top row first (as the rasteriser's image).
  std::vector<uint32_t> pixels() const {
    std::vector<uint32_t> bottom_up(size_t(m_width) * m_height), out(bottom_up.size());
    glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_BGRA, GL_UNSIGNED_BYTE, bottom_up.data());
    for (uint32_t y = 0; y < m_height; ++y)
      std::memcpy(&out[size_t(y) * m_width], &bottom_up[size_t(m_height - 1 - y) * m_width], size_t(m_width) * 4);
    return out;
  }

 private:
  uint32_t m_width, m_height;
  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLContext m_context = EGL_NO_CONTEXT;
  bool m_ready = false;
};

}  // namespace bench
#endif
