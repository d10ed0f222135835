// The absolute, canonical form of a path.
#include "support/support.h"

#include <utility>

std::string lrealpath(std::string_view path) {
  std::string name(path);
  // A name the host cannot resolve (say, one that does not exist yet) is
  // still usable as it stands.
  if (std::optional<std::string> full = host::full_path_name(name)) return std::move(*full);
  return name;
}
