/*
 * Passes a browse list's row operations to a runtime queue, and its questions about selection and
 * size to a list control. The row position lives in the queue's buffer, so it belongs to the row
 * last read or prepared there: SetRowPosition has to come before the Append, InsertAt or Rewrite
 * that stores it. Until Setup supplies a queue, Count gives 0, reads fail and changes do nothing.
 */
#include "browse/list_queue_adapter.h"

#include <cstdlib>

#include "runtime/core/error_state.h"
#include "runtime/data/queue.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"

namespace kit {

// The queue is only pointed to, never freed here, so it must outlive the adapter's use of it.
void ListQueueAdapter::Setup(rt::Queue* queue, rt::AnyRef positionField, long listControl) {
  Q = queue;
  S = positionField;
  LC = static_cast<int32_t>(listControl);
}

long ListQueueAdapter::Count() { return Q ? Q->Records() : 0; }
void ListQueueAdapter::Append() {
  if (Q) Q->Add();
}
void ListQueueAdapter::InsertAt(long n) {
  if (Q) Q->Add(n);
}
int ListQueueAdapter::ReadAt(long n) {
  if (!Q) return rt::ErrNoMoreRecords;
  if (Q->Get(n)) return rt::ErrNone;
  // A row number beyond the queue is a failure even when the queue left
  // no error code: the caller must not take the buffer for that row.
  const int code = rt::ErrorCodeNow();
  return code != rt::ErrNone ? code : rt::ErrNoMoreRecords;
}
void ListQueueAdapter::Rewrite() {
  if (Q) Q->Put();
}
void ListQueueAdapter::Remove() {
  if (Q) Q->Delete();
}
void ListQueueAdapter::Clear() {
  if (Q) Q->Free();
}
std::string ListQueueAdapter::ColumnName(int n) { return Q ? Q->Who(n) : std::string(); }
std::string ListQueueAdapter::GetRowPosition() { return S.IsNull() ? std::string() : S.Text(); }
void ListQueueAdapter::SetRowPosition(std::string_view position) {
  if (!S.IsNull()) S.SetText(position);
}

long ListQueueAdapter::SelectedRow() { return rt::Choice(LC); }
// The property comes as text; atol makes 0 of anything that is not a number.
long ListQueueAdapter::VisibleRows() { return std::atol(rt::GetProp(LC, rt::PropItems).c_str()); }
uint8_t ListQueueAdapter::IsVisible() { return rt::GetProp(LC, rt::PropVisible) == "1" ? 1 : 0; }
void ListQueueAdapter::SelectRow(long n) { rt::SetProp(LC, rt::PropSelected, n); }

}  // namespace kit
