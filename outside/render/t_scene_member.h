// A member of the renderer's groups that draws part of the world: it links the renderer and the
// camera by name (saved with the owner's links, or found by name where the owner's record has no
// room for them; neither is critical: a world without them draws nothing), joins its render
// group when linked, and gives each frame its view.
#pragma once

#include <string>

#include "h_object.h"
#include "i_camera.h"
#include "i_objman.h"
#include "i_renderman.h"
#include "t_scene_view.h"

namespace outside {

class t_scene_member {
 public:
  // The link names, for the owner's saved fields (in the order of its link table).
  std::string* renderer_name() { return &m_renderer_name; }
  std::string* camera_name() { return &m_camera_name; }

  // The link rows for the owner's link table.
  t_link renderer_link() { return Link(m_renderer_name, &m_renderer); }
  t_link camera_link() { return Link(m_camera_name, &m_camera); }

  // Joins the render group once the links are resolved (the owner's MSG_LINK).
  void join(h_object* self, i_objman* man, const char* group) {
    if (!m_renderer || !man) return;
    const std::string name = group;
    m_device = m_renderer->add_group(&name, nullptr);
    man->AddToGroup(self, group);
  }

  // The device and the view of this frame; false when there is nothing to draw on or from.
  bool begin_frame(t_scene_view* view) {
    if (!m_device && m_renderer) m_device = m_renderer->add_group(nullptr, nullptr);
    return m_renderer && m_renderer->is_device_ready() && MakeSceneView(m_camera, m_device, view);
  }

  // The same for an owner that keeps these links out of its saved record (a service whose record
  // is fixed): the renderer and the camera are found by their names when it joins and again at
  // every frame, so that one leaving the world is never used.
  void join_by_name(h_object* self, i_objman* man, const char* group) {
    find(man);
    join(self, man, group);
  }
  bool begin_frame_by_name(i_objman* man, t_scene_view* view) {
    find(man);
    return begin_frame(view);
  }

  plat::t_device* device() const { return m_device; }
  i_renderman* renderer() const { return m_renderer; }

 private:
  void find(i_objman* man) {
    h_object* found = nullptr;
    m_renderer = man && man->FindObject(m_renderer_name, &found) == 0 ? dynamic_cast<i_renderman*>(found) : nullptr;
    found = nullptr;
    m_camera = man && man->FindObject(m_camera_name, &found) == 0 ? dynamic_cast<i_camera*>(found) : nullptr;
  }

  std::string m_renderer_name = "i_renderman:renderman";
  std::string m_camera_name = "i_camera:camera";
  i_renderman* m_renderer = nullptr;
  i_camera* m_camera = nullptr;
  plat::t_device* m_device = nullptr;
};

}  // namespace outside
