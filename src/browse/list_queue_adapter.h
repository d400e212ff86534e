// ListQueueAdapter: a runtime queue and a list control of the thread's
// target window, seen as a browse list's BROWSEQUEUE and ILISTCONTROL.
#pragma once

#include "browse/browse_interfaces.h"
#include "runtime/data/any_ref.h"

namespace rt {
class Queue;
}

namespace kit {

class ListQueueAdapter : public BROWSEQUEUE, public ILISTCONTROL {
 public:
  ListQueueAdapter() = default;
  virtual ~ListQueueAdapter() = default;

  // positionField: the row position field of the queue's buffer.
  void Setup(rt::Queue* queue, rt::AnyRef positionField, long listControl);

  long Count() override;
  void Append() override;
  void InsertAt(long n) override;
  int ReadAt(long n) override;
  void Rewrite() override;
  void Remove() override;
  void Clear() override;
  std::string ColumnName(int n) override;
  std::string GetRowPosition() override;
  void SetRowPosition(std::string_view position) override;

  long SelectedRow() override;
  long Control() override { return LC; }
  long VisibleRows() override;
  uint8_t IsVisible() override;
  void SelectRow(long n) override;
  void SetControlNumber(long n) override { LC = static_cast<int32_t>(n); }

  // Fields, in declaration order (the two interfaces come first).
  rt::Queue* Q = nullptr;  // the display queue
  rt::AnyRef S;  // the queue field that holds each row's view position
  int32_t LC = 0;  // the list control
};

}  // namespace kit
