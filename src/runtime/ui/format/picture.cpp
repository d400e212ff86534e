#include "runtime/ui/format/picture.h"

namespace rt {

Picture Picture::Parse(std::string_view text) {
  Picture p;
  p.text = std::string(text);
  return p;
}

std::string Picture::Format(std::string_view value) const {
  return std::string(value);
}

std::string Picture::Deformat(std::string_view display, bool* ok) const {
  if (ok) *ok = true;
  return std::string(display);
}

std::string FormatWithPicture(std::string_view picture, std::string_view value) {
  return Picture::Parse(picture).Format(value);
}

}  // namespace rt
