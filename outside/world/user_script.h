// The scripted user of host runs: CORE_USER_SCRIPT names a file of actions that the window
// takes frame by frame, as a person at the game window would act.
//
//   # a comment
//   [cache\demo.ca]          the actions of the host run on that program cache ("[*]": any)
//   move 512 384             the cursor to client pixel (512, 384): WM_SETCURSOR, WM_MOUSEMOVE
//   down left                a button pressed (left or right); "up left" releases it
//   key 27                   a key pressed and released (virtual-key code, 0x.. allowed);
//   keydown 27, keyup 27     pressed or released alone
//   text abc                 typed text, one WM_CHAR a character
//   wait 80                  the actions after it come that many frames later
//   picture out/pause.bmp    the renderer's last frame written as a bitmap
//   close                    the game window closed
//
// A host plays the first section naming its program cache (compared with '\' and '/' alike and
// by the file name alone too), else the first "[*]" section. Lines that cannot be read are
// skipped, each with a diagnostic line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace outside {

struct t_user_action {
  enum t_kind : uint8_t { MOVE, BUTTON_DOWN, BUTTON_UP, KEY_DOWN, KEY_UP, TEXT, WAIT, PICTURE, CLOSE };
  t_kind kind = WAIT;
  int32_t x = 0, y = 0;  // MOVE: the pixel; BUTTON_*: x 0 left, 1 right; KEY_*: x the key; WAIT: x frames
  std::string text;      // TEXT, PICTURE
};

// The actions of the section for the cache; problems (one line each) go to *problems.
std::vector<t_user_action> ParseUserScript(const std::string& script, const std::string& cache,
                                           std::vector<std::string>* problems);

}  // namespace outside
