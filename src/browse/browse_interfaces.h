// The two faces through which a browse list reaches its rows and its list
// control, so that it never depends on how either is made.
//
// BROWSEQUEUE is the display queue: rows in the order the list shows them,
// one row buffer that every operation reads or writes, and the row's
// record position.  ILISTCONTROL is the list control that shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

class BROWSEQUEUE {
 public:
  // In slot order.
  virtual long Count() = 0;
  virtual void Append() = 0;            // the buffer as the last row
  virtual void InsertAt(long n) = 0;    // the buffer as row n
  virtual int ReadAt(long n) = 0;       // row n into the buffer; 0, or the runtime's code
  virtual void Rewrite() = 0;           // the buffer over the row read last
  virtual void Remove() = 0;            // the row read last
  virtual void Clear() = 0;
  virtual std::string ColumnName(int n) = 0;
  virtual std::string GetRowPosition() = 0;
  virtual void SetRowPosition(std::string_view position) = 0;

 protected:
  ~BROWSEQUEUE() = default;
};

class ILISTCONTROL {
 public:
  // In slot order.
  virtual long SelectedRow() = 0;
  virtual long Control() = 0;
  virtual long VisibleRows() = 0;  // rows the control shows
  virtual uint8_t IsVisible() = 0;
  virtual void SelectRow(long n) = 0;
  virtual void SetControlNumber(long n) = 0;

 protected:
  ~ILISTCONTROL() = default;
};

}  // namespace kit
