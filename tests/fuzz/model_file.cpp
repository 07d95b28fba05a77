// Model files of the model-instance service stand-in are read from disk: any bytes must give
// either a model whose every parent comes before its child, or a refusal with a reason.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "render/t_model_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  t_model_file model;
  std::string error;
  const bool ok = model.parse(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!ok && error.empty()) std::abort();  // a refusal always says why
  if (!ok && !model.nodes.empty()) std::abort();
  for (size_t i = 0; i < model.nodes.size(); ++i)
    if (model.nodes[i].parent >= static_cast<int32_t>(i) || model.nodes[i].name.empty()) std::abort();
  return 0;
}
