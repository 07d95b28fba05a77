// The window object "i_window:window": runs a world (its MSG_RUN returns when the window closes)
// and delivers the window's messages to the groups it was handed as MSG_WINDOW.
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "handles.h"

// Window message numbers that worlds exchange with the window (the values stored and sent are
// the Windows ones).
inline constexpr uint32_t WINDOW_MSG_CLOSE = 0x0010;   // closes the window: the run ends
inline constexpr uint32_t WINDOW_MSG_READY = 0x8001;   // the first application message: the window exists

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
  // caller joins the group itself). Returns the game window's handle; with two nulls it only
  // returns the handle.
  virtual plat::t_window add_group(const std::string* group, void* unused) = 0;
  // Sets the window title.
  virtual void set_title(const char* text) = 0;
  // Queues a message to the game window; WINDOW_MSG_CLOSE ends the run once it is taken from
  // the queue. 1 when the window is already closed.
  virtual int32_t post(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
  // Hands over the name of a group whose members receive MSG_FRAME every frame.
  virtual int32_t add_frame_group(const std::string* group) = 0;
  // Frames run so far and the simulated seconds they covered.
  virtual uint64_t get_frames() = 0;
  virtual double get_time() = 0;
  // The window title.
  virtual const std::string& get_title() = 0;
};
