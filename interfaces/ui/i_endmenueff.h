// The pause and end-of-mission menu "i_endmenueff:endmenueff" laid over a running mission.
#pragma once

#include <cstdint>

#include "h_object.h"

// Its pages, in the order of its layout file's page names.
enum : uint32_t {
  ENDMENU_WAIT = 0,
  ENDMENU_PAUSE = 1,
  ENDMENU_DEFEAT = 2,
  ENDMENU_WIN = 3,
  ENDMENU_OBSERVER = 4,
  ENDMENU_PAGES = 5,
};

class i_endmenueff : public h_object {
 public:
  using h_object::h_object;

  // Returns the current page; a page below ENDMENU_PAGES becomes the current one, a larger value
  // changes nothing. The mission's logic shows the wait, pause, defeat and win pages with it.
  virtual uint32_t set_mode(uint32_t page) = 0;
};
