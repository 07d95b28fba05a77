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
//   until run.log Joined     the actions after it wait until the file holds the text (the rest
//                            of the line; none: until the file exists), looked at every frame:
//                            one host's user waits for what another host wrote
//   picture out/pause.bmp    the renderer's last frame written as a bitmap
//   close                    the game window closed
//   dialog click 1044        in the modal dialog that waits: a click on the control of that id
//   dialog cell 1043 2 1     a click on a list view's cell (row 2, column 1)
//   dialog select 1092 3     a list box's entry chosen (as a click on it: the owner is told)
//   dialog pick 2            an entry of the drop-down list that has the focus
//   dialog type 50           text typed into the control that has the focus
//   dialog key 13            a key pressed and released there
// The dialog actions run as the user's steps whenever a modal dialog waits for input, in order,
// apart from the frames of the game window.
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
  enum t_kind : uint8_t {
    MOVE,
    BUTTON_DOWN,
    BUTTON_UP,
    KEY_DOWN,
    KEY_UP,
    TEXT,
    WAIT,
    UNTIL,
    PICTURE,
    CLOSE,
    DIALOG_CLICK,
    DIALOG_CELL,
    DIALOG_SELECT,
    DIALOG_PICK,
    DIALOG_TYPE,
    DIALOG_KEY,
  };
  t_kind kind = WAIT;
  // MOVE: the pixel; BUTTON_*: x 0 left, 1 right; KEY_*: x the key; WAIT: x frames; DIALOG_*: x
  // the control id (the entry of PICK, the key of KEY), y the row or entry, z the column.
  int32_t x = 0, y = 0, z = 0;
  bool is_dialog() const { return kind >= DIALOG_CLICK; }
  std::string text;     // TEXT, PICTURE; UNTIL: the file
  std::string awaited;  // UNTIL: the text the file must hold (empty: none)
};

// The actions of the section for the cache; problems (one line each) go to *problems.
std::vector<t_user_action> ParseUserScript(const std::string& script, const std::string& cache,
                                           std::vector<std::string>* problems);

// Queues the dialog actions among these as the user-interface area's user steps.
void QueueDialogActions(const std::vector<t_user_action>& actions);
// Once per process: the dialog actions of CORE_USER_SCRIPT's section for the cache, queued.
void QueueScriptDialogActions(const std::string& cache);

}  // namespace outside
