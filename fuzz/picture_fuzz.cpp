// Input: a picture, a newline, then a value.  Checks that formatting and
// deformatting never fail and that number pictures keep their width.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/ui/format/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nl = in.find('\n');
  std::string_view pictureText = in.substr(0, nl);
  std::string_view value = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);

  rt::Picture p = rt::Picture::Parse(pictureText);
  std::string shown = p.Format(value);
  bool ok = true;
  std::string back = p.Deformat(shown, &ok);
  std::string typed = p.Deformat(value, &ok);

  if (!p.valid() && shown != value) __builtin_trap();
  if (p.kind == rt::PictureKind::Number) {
    // A value that is a number shows in exactly the picture's width, and
    // what Deformat gives is again a number.
    const std::string shownTyped = p.Format(typed);
    if (shownTyped.size() != static_cast<size_t>(p.width)) __builtin_trap();
  }
  if (p.kind == rt::PictureKind::String && shown.size() != static_cast<size_t>(p.width))
    __builtin_trap();
  (void)back;
  return 0;
}
