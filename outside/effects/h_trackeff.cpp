// The track-mark service stand-in: it keeps the marks it is given and draws nothing.
#include <cstddef>

#include "h_factory.h"
#include "i_trackeff.h"

namespace {

// Marks beyond this many are dropped, oldest first, as ground marks fade: a mark that finds the
// list full drops the older half at once, so that a steady stream of marks moves the list once per
// half of it rather than at every mark.
constexpr size_t MAX_MARKS = 4096;

class h_trackeff final : public i_trackeff {
 public:
  explicit h_trackeff(t_create_ctx* ctx) : i_trackeff(ctx->objman, "i_trackeff:" + ctx->instance, OF_CACHED) {
    LoadFields(ctx);
  }

  int32_t add_mark(const t_vec3* position, const t_vec3* half_sizes, const t_matrix* orientation) override {
    if (!position || !half_sizes || !orientation) return 1;
    // Room for a full list at the first mark: the list never grows afterwards.
    if (m_marks.capacity() == 0) m_marks.reserve(MAX_MARKS);
    if (m_marks.size() >= MAX_MARKS)
      m_marks.erase(m_marks.begin(), m_marks.begin() + static_cast<std::ptrdiff_t>(m_marks.size() / 2));
    m_marks.push_back({*position, *half_sizes, *orientation});
    return 0;
  }

  std::vector<t_track_mark> marks() override { return m_marks; }

 private:
  std::vector<t_track_mark> m_marks;
};

h_object* CreateTrackeff(t_create_ctx* ctx) { return new h_trackeff(ctx); }

}  // namespace

REGISTER_CLASS("i_trackeff", CreateTrackeff);
