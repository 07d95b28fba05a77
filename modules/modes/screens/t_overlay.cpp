/*
 * Holds what an overlay object needs to draw: links to other objects, editable parameters, a
 * vertex declaration and effect handles. The constructor names the links, add_links registers the
 * pointers behind those names, and link then uses the pointers to join groups and register the
 * generation step. Drawing needs both device_ready, which the device handlers switch, and enabled,
 * which is set outside these functions.
 */
#include "t_overlay.h"

#include <algorithm>
#include <cstdlib>

#include "h_prop_dialog.h"
#include "i_objman.h"

// Positions in names must match the indices in add_links and describe; slot 7 is the caller's.
// m_defaults keeps the effect name as a bare pointer that set_defaults reads again later, so that
// string must outlive the overlay.
t_overlay::t_overlay(const char* third, const t_overlay_defaults& defaults)
    : names{"i_renderman:renderman", "i_fastfont:fastfont",    "i_text:text", "i_camera:camera",
            "i_effman:effman",       "i_effprior:effprior",    "i_env:env",   third,
            "i_landman:landman",     "i_generprior:generprior"},
      m_defaults(defaults) {
  set_defaults();
}

void t_overlay::set_defaults() {
  priority = -6;
  generator_priority = -1;
  effect_name = m_defaults.effect_name;
  technique_name = "dx9_0";
  blend_colour = m_defaults.blend_colour;
}

void t_overlay::add_links(h_object* self, const t_link& third) {
  t_link links[] = {Link(names[0], &renderman, LF_CRITICAL), Link(names[1], &font, LF_CRITICAL),
                    Link(names[2], &text, LF_CRITICAL),      Link(names[3], &camera, LF_CRITICAL),
                    Link(names[4], &effman, LF_CRITICAL),    Link(names[5], &effprior, LF_CRITICAL),
                    Link(names[6], &env, LF_CRITICAL),       third,
                    Link(names[8], &landman, LF_CRITICAL),   Link(names[9], &generprior, LF_CRITICAL)};
  self->AddLinks(links, std::size(links));
}

void t_overlay::describe(t_field_list& f) {
  f.links(
       {&names[0], &names[1], &names[2], &names[3], &names[4], &names[5], &names[6], &names[7], &names[8], &names[9]})
      .i32("Priority", priority)
      .str("Effect name", effect_name)
      .str("Technique name", technique_name)
      .i32("Generator's priority", generator_priority)
      .u32("Blend color", blend_colour);
}

int32_t t_overlay::edit(h_object* self, t_msg* msg) {
  t_prop_item items[] = {
      {PT_INT, &priority, "Priority"},          {PT_INT, &generator_priority, "Generator's priority"},
      {PT_STRING, &effect_name, "Effect name"}, {PT_STRING, &technique_name, "Technique name"},
      {PT_HEX, &blend_colour, "Blend color"},
  };
  EditProperties(self, msg, items, std::size(items));
  return 0;
}

void t_overlay::link(h_object* self, bool join_default) {
  i_objman* man = self->GetOwner();
  // add_group receives render_group by address and its text names the group joined below, so this
  // call must stay ahead of AddToGroup. effect_group follows the same order.
  if (renderman) renderman->add_group(&render_group, nullptr);
  if (man) {
    if (join_default) man->AddToGroup(self, "effect");
    man->AddToGroup(self, render_group.c_str());
    if (renderman) man->AddToOwnerGroup(self, renderman);
  }
  if (effprior) effprior->add_group(&effect_group);
  if (man) {
    man->AddToGroup(self, effect_group.c_str());
    if (effprior) man->AddToOwnerGroup(self, effprior);
  }
  if (generprior) {
    const std::string name = self->GetName();
    generprior->add(&name, generator_priority);
  }
}

void t_overlay::device_lost() {
  device_ready = 0;
  if (declaration) declaration->release();
  // Null makes a repeated call harmless, as when t_overlay_object's destructor follows a lost
  // device, and lets device_reset create a new declaration.
  declaration = nullptr;
}

void t_overlay::device_reset(const plat::t_vertex_element* elements) {
  device_ready = 1;
  if (declaration) return;
  plat::t_device* d = device();
  // A failed creation leaves null, so the next reset tries again instead of returning early.
  if (d && d->create_vertex_declaration(elements, &declaration) != plat::GFX_OK) declaration = nullptr;
}

bool t_overlay::look_up_effect() {
  if (!effect_pending) return false;
  if (effman) {
    effect = effman->get_effect(effect_name);
    technique = effman->get_handle(effect, EFFECT_TECHNIQUE, technique_name, 0, 0);
    // technique_name is a preference: next_valid replaces it when it has no handle or validate
    // answers nonzero.
    if (technique == 0 || effman->validate(effect, technique) != 0) technique = effman->next_valid(effect, technique);
    matrix_parameter = effman->get_handle(effect, EFFECT_PARAMETER, "m_world_view_proj", 0, 0);
  }
  // Cleared even without an effect manager: the look-up is tried once and still returns true, with
  // the handles at their initial 0.
  effect_pending = 0;
  return true;
}

plat::t_device* t_overlay::device() { return renderman ? renderman->add_group(nullptr, nullptr) : nullptr; }

void t_overlay::target_size(float* width, float* height) {
  plat::t_surface_desc desc;
  if (renderman) renderman->get_target_desc(&desc);
  *width = static_cast<float>(desc.width);
  *height = static_cast<float>(desc.height);
}

t_matrix t_overlay::view_projection() {
  t_matrix view, projection;
  if (camera) {
    camera->get_view(&view);
    camera->get_matrix(&projection, 1);
  }
  return view * projection;
}

float OverlayTopBand(i_fastfont* font, float width) {
  // The arrow's apex is on the edge and its base half a mark below; the label's first line starts
  // on the edge too, its distance line under it.
  float band = width * OVERLAY_MARK_SIZE / 2.0f;
  if (font) {
    static const std::string line = "0";
    int32_t rect[4] = {};
    font->measure(rect, &line, OVERLAY_TEXT_SCALE, 0, 0);
    // At width 1280 the arrows need 1280 / 32 / 2 = 20 pixels; a line measured 16 high makes the
    // label 2 * 16 = 32, which wins. abs accepts either vertical direction.
    band = std::max(band, static_cast<float>(OVERLAY_LABEL_LINES * std::abs(rect[3] - rect[1])));
  }
  return band;
}
