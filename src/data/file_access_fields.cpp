// FileAccess: values into the fields of the record buffer, refused when
// the field cannot hold them.
#include <string>
#include <vector>

#include "data/file_access.h"
#include "errors/error_reporter.h"
#include "runtime/storage/file.h"
#include "runtime/storage/properties.h"

namespace kit {
namespace {

constexpr int kRangeError = 18;  // "The value of %Field must be in range %Message."

// "-99999.99 to 99999.99" for a number field, "0 to 16 characters" for text.
std::string RangeOf(const rt::AnyRef& field) {
  if (!rt::IsNumeric(field.Type())) {
    const uint32_t room = field.Type() == rt::FieldType::CString && field.Size() > 0 ? field.Size() - 1 : field.Size();
    return "0 to " + std::to_string(room) + " characters";
  }
  rt::FieldDesc d;
  d.type = field.Type();
  d.size = field.Size();
  d.places = static_cast<uint8_t>(field.Places());
  std::vector<std::byte> scratch(field.Size());
  rt::AnyRef v(scratch.data(), d);
  v.Clear(rt::ClearTo::Lowest);
  std::string low = v.Text();
  v.Clear(rt::ClearTo::Highest);
  return low + " to " + v.Text();
}

}  // namespace

Severity FileAccess::AssignField(int field, std::string_view text) {
  Severity r = TryAssignField(field, text);
  if (r != SevNotify) return r;
  if (ERRORS && FILE) ERRORS->NoteField(FILE->Decl().Property(rt::PropFieldLabel, field));
  ReportErrorWithText(kRangeError, RangeOf(BufferField(field)));
  return SevNotify;
}

Severity FileAccess::TryAssignField(int field, std::string_view text) {
  rt::AnyRef f = BufferField(field);
  if (f.IsNull()) return SevProgram;
  if (!f.HoldsText(text)) {
    SetLastError(kRangeError);
    return SevNotify;
  }
  f.SetText(text);
  return SevBenign;
}

}  // namespace kit
