// Scratch folders of the fuzz targets: new folders under $TMPDIR (scripts/fuzz.sh gives each
// target a $TMPDIR of its own and removes it afterwards).
#pragma once

#include <stdlib.h>

#include <string>

inline std::string ScratchFolder(const char* hint) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + hint + "XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string(tmp && *tmp ? tmp : "/tmp");
}
