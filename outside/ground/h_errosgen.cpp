// The erosion generator "i_errosgen:errosgen" of a level: its eleven settings (passes, pass length
// and nine factors), kept for the missions editor's edit record and its property dialog. The
// stand-in wears nothing away.
// Creation record: the eleven words in the order of the edit record.
#include <string>

#include "h_factory.h"
#include "h_object.h"
#include "h_prop_dialog.h"
#include "t_field_list.h"
#include "t_map_records.h"

namespace {

class h_errosgen final : public h_object {
 public:
  explicit h_errosgen(t_create_ctx* ctx) : h_object(ctx->objman, "i_errosgen:" + ctx->instance, OF_CACHED) {
    // Called from this body, not the base's constructor: m_edit exists by now, and a virtual call
    // reaches this class's DescribeFields only once the base is built.
    LoadFields(ctx);
    static const t_handler_entry handlers[] = {
        {MSG_GET_EDIT, Handler(&h_errosgen::OnGetEdit), 0},
        {MSG_SET_EDIT, Handler(&h_errosgen::OnSetEdit), 0},
        {MSG_EDIT, Handler(&h_errosgen::OnEdit), 0},
    };
    AddHandlers(handlers, std::size(handlers));
  }

 protected:
  void DescribeFields(t_field_list& f) override {
    f.i32("pass", m_edit.pass)
        .i32("pass_length", m_edit.pass_length)
        .f32("absorb", m_edit.absorb)
        .f32("hei_scale", m_edit.hei_scale)
        .f32("max", m_edit.max)
        .f32("blur_rad", m_edit.blur_rad)
        .f32("bias", m_edit.bias)
        .f32("drop", m_edit.drop)
        .f32("intens", m_edit.intens)
        .f32("max_rad", m_edit.max_rad)
        .f32("m2rad", m_edit.m2rad);
  }

 private:
  // Copies the settings but leaves the target its own message header. Assigning the whole struct
  // overwrites the t_msg base too, so the header is set aside first and put back afterwards.
  static void CopyWords(t_msg_errosgen_edit& to, const t_msg_errosgen_edit& from) {
    const t_msg head = to;
    to = from;
    static_cast<t_msg&>(to) = head;
  }

  int32_t OnGetEdit(t_msg* msg) {
    // The size is checked before the cast, since a shorter message has no room for the settings; a
    // longer one passes, and its size field survives the copy.
    if (!msg || msg->size < sizeof(t_msg_errosgen_edit)) return 1;
    CopyWords(*static_cast<t_msg_errosgen_edit*>(msg), m_edit);
    return 0;
  }

  int32_t OnSetEdit(t_msg* msg) {
    if (!msg || msg->size < sizeof(t_msg_errosgen_edit)) return 1;
    // Here m_edit is the target, so the sender's header does not end up in the stored settings.
    CopyWords(m_edit, *static_cast<const t_msg_errosgen_edit*>(msg));
    return 0;
  }

  int32_t OnEdit(t_msg* msg) {
    // The items point straight into m_edit, so a value changed through them is what OnGetEdit
    // hands out next, with no copying back. Each PT_ type has to match the type of its field.
    t_prop_item items[] = {
        {PT_INT, &m_edit.pass, "pass"},       {PT_INT, &m_edit.pass_length, "pass_length"},
        {PT_FLOAT, &m_edit.absorb, "absorb"}, {PT_FLOAT, &m_edit.hei_scale, "hei_scale"},
        {PT_FLOAT, &m_edit.max, "max"},       {PT_FLOAT, &m_edit.blur_rad, "blur_rad"},
        {PT_FLOAT, &m_edit.bias, "bias"},     {PT_FLOAT, &m_edit.drop, "drop"},
        {PT_FLOAT, &m_edit.intens, "intens"}, {PT_FLOAT, &m_edit.max_rad, "max_rad"},
        {PT_FLOAT, &m_edit.m2rad, "m2rad"},
    };
    EditProperties(this, msg, items, std::size(items));
    return 0;
  }

  // Kept as a whole message, header included, so that CopyWords can serve both directions.
  t_msg_errosgen_edit m_edit;
};

h_object* CreateErrosgen(t_create_ctx* ctx) { return new h_errosgen(ctx); }

}  // namespace

REGISTER_CLASS("i_errosgen", CreateErrosgen);
