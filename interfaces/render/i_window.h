// The window object "i_window:window": runs a world (its MSG_RUN returns when the window closes)
// and delivers the window's messages to the groups it was handed as MSG_WINDOW.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "ui_types.h"

// Closes the game window: the run ends once the message is taken from the queue.
inline constexpr uint32_t WINDOW_MSG_CLOSE = plat::WM_CLOSE;
// Posted to the game window once the world is set up, before the first frame.
inline constexpr uint32_t WINDOW_MSG_READY = plat::WM_APP + 1;
// Delivered to the groups before a close that someone asked for (the window's close box, a
// scripted user's close, a mode's WINDOW_MSG_CLOSE): a member that answers WINDOW_KEEP_OPEN keeps
// the window open (it asked its user, who said no), and the WM_CLOSE is not delivered. A limit's
// close is not asked about.
inline constexpr uint32_t WINDOW_MSG_QUERY_CLOSE = plat::WM_APP + 2;
inline constexpr int32_t WINDOW_KEEP_OPEN = 0x4B4F;

// Argument of MSG_WINDOW: one message of the game window.
struct t_msg_window : t_msg {
  plat::t_window window = nullptr;  // the window the message was sent to
  uint32_t message = 0;             // the window message number
  uintptr_t wparam = 0;
  intptr_t lparam = 0;

  t_msg_window(plat::t_window window_, uint32_t message_, uintptr_t wparam_, intptr_t lparam_,
               h_object* owner_ = nullptr)
      : t_msg(owner_, sizeof(t_msg_window)), window(window_), message(message_), wparam(wparam_), lparam(lparam_) {}
};

class i_window : public h_object {
 public:
  using h_object::h_object;

  // With a group name: the window's messages go to that group's members as MSG_WINDOW (the
  // caller joins the group itself). Returns the game window's handle (created on first use;
  // null once the run has closed it); with two nulls it only returns the handle.
  virtual plat::t_window add_group(const std::string* group, void* unused) = 0;
  // Sets the window title.
  virtual void set_title(const char* text) = 0;
  // Posts a message to the game window (as the platform layer's post_message does, but from
  // any module); WM_CLOSE ends the run once it is taken from the queue. 1 when the window is
  // already closed.
  virtual int32_t post(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
  // Hands over the name of a group whose members receive MSG_FRAME every frame.
  virtual int32_t add_frame_group(const std::string* group) = 0;
  // Frames run so far and the simulated seconds they covered.
  virtual uint64_t get_frames() = 0;
  virtual double get_time() = 0;
  // The window title.
  virtual const std::string& get_title() = 0;
  // The simulated seconds of one frame (0 from a window that does not say).
  virtual float get_step() { return 0.0f; }
};
