// Notifications around every driver operation on a file.  An object
// registered with File::RegisterCallback is called before and after each
// operation with the operation's number and its parameter block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rt {

// Operation numbers.  The groups are what a listener tells apart.
enum DriverOp : int {
  // record inserts
  OpAdd = 1,
  OpAddWithLength = 4,
  OpAppend = 51,
  OpAppendWithLength = 59,
  // record delete
  OpDelete = 11,
  // record updates
  OpPut = 30,
  OpPutWithLength = 54,
  OpPutPosition = 55,
  // record reads
  OpGetKey = 15,
  OpGetPosition = 16,
  OpNext = 17,
  OpPrevious = 24,
  OpReget = 31,
  OpRegetKey = 53,
  OpNextSkip = 66,
  OpPreviousSkip = 67,
  // blobs and properties
  OpBlobWrite = 76,
  OpPropertySet = 78,
  // the instance ends (thread end, or EndThreadFiles)
  OpInstanceEnd = 104,
  // operations outside the groups above
  OpOpen = 2,
  OpClose = 3,
  OpCreate = 5,
  OpBuild = 6,
  OpSet = 7,
  OpReset = 8,
  OpWatch = 9,
  OpBuffer = 10,
  OpFlush = 12,
  OpSend = 13,
  OpDuplicate = 14,
  OpLogout = 18,
  OpCommit = 19,
  OpRollback = 20,
  OpPosition = 21,
  OpClear = 22,
  OpNoMemo = 23,
  OpSetNulls = 25,
  OpRestoreState = 26,
};

bool IsInsertOp(int op);
bool IsDeleteOp(int op);
bool IsUpdateOp(int op);
bool IsReadOp(int op);

// The parameter block of one operation.  Listeners read 32-bit words at
// fixed offsets:
//   0x20  at OpInstanceEnd: 0 means "clean up now"
//   0x2C  inserts and updates: the record length
//   0x34  updates: the row's version before the write (0 when unknown)
//   0x40  at OpPropertySet: the property number as decimal text (Text())
//   0x44  the length of that text
//   0x7A  non-zero when a view performs the operation
class DriverParams {
 public:
  static constexpr size_t kInstanceEnd = 0x20;
  static constexpr size_t kRecordLength = 0x2C;
  static constexpr size_t kVersion = 0x34;
  static constexpr size_t kText = 0x40;
  static constexpr size_t kTextLength = 0x44;
  static constexpr size_t kViewFlag = 0x7A;
  static constexpr size_t kSize = 0x80;

  int32_t Word(size_t offset) const {
    int32_t v = 0;
    if (offset + 4 <= kSize) std::memcpy(&v, bytes_.data() + offset, 4);
    return v;
  }
  void SetWord(size_t offset, int32_t v) {
    if (offset + 4 <= kSize) std::memcpy(bytes_.data() + offset, &v, 4);
  }
  // The text addressed at 0x40; its length is the word at 0x44.
  std::string_view Text() const { return text_; }
  void SetText(std::string text) {
    text_ = std::move(text);
    SetWord(kTextLength, static_cast<int32_t>(text_.size()));
  }
  bool ByView() const { return Word(kViewFlag) != 0; }

 private:
  std::array<std::byte, kSize> bytes_{};
  std::string text_;
};

class FileCallback {
 public:
  virtual ~FileCallback() = default;
  // Before the operation.  `errorCode` and `errorText` start as "0" and "";
  // answering false skips the operation, which then fails with the code in
  // `errorCode` (ErrNotSupported when it is not a non-zero number) and `errorText`.
  virtual bool BeforeDriverCall(int op, const DriverParams& params, std::string& errorCode,
                                std::string& errorText) = 0;
  // After the operation, with its result code (decimal text) and ERROR()
  // text.  The answer is ignored; the thread's error state is the
  // operation's whatever the listener does.
  virtual bool AfterDriverCall(int op, const DriverParams& params, std::string& errorCode,
                               std::string& errorText) = 0;
};

}  // namespace rt
