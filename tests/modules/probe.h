// The interface through which tests look into the objects of the test modules.
#pragma once

#include <string>

#include "h_object.h"

class i_probe : public h_object {
 public:
  using h_object::h_object;
  virtual uint32_t GetValue() = 0;
  virtual const std::string& GetText() = 0;
  virtual int32_t GetRuns() = 0;
  virtual h_object* GetPeer() = 0;
  virtual const char* ModuleName() = 0;
};
