// Field pair lists: ordered pairs of references to variables or record
// fields of any type, compared and copied all at once.
//
// FieldPairList holds (left, right) pairs.  BufferedFieldPairList gives
// every pair a saved value of its own as well, so a caller can remember
// values and later ask whether they changed, or put them back.  Values
// are compared and assigned with the runtime's conversions between types.
// Every operation walks the pairs first to last; comparisons stop at the
// first pair that differs.  An empty list is equal in every comparison.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "runtime/data/any_ref.h"

namespace kit {

struct FieldPair {
  virtual ~FieldPair() = default;
  rt::AnyRef LEFT;  // one field of the pair
  rt::AnyRef RIGHT;  // the other
};

class FieldPairList {
 public:
  using Pairs = std::vector<std::unique_ptr<FieldPair>>;

  FieldPairList() = default;
  virtual ~FieldPairList();
  FieldPairList(const FieldPairList&) = delete;
  FieldPairList& operator=(const FieldPairList&) = delete;

  virtual void AppendPair(const rt::AnyRef& left, const rt::AnyRef& right);  // slot 0

  void Setup();     // a list set up again starts empty
  void Shutdown();

  bool LeftEqualsRight() const;
  bool AllEqual() const { return LeftEqualsRight(); }
  void BlankLeft();
  void BlankRight();
  void SetLeftFromRight();
  void SetRightFromLeft();
  size_t Count() const { return LIST ? LIST->size() : 0; }

  Pairs* LIST = nullptr;  // the pairs, null before Setup
};

// A pair with a saved value: a copy of right's type that the pair owns.
struct BufferedFieldPair : FieldPair {
  std::vector<std::byte> storage;
  rt::AnyRef BUFFER;  // the saved value, in storage
};

class BufferedFieldPairList : public FieldPairList {
 public:
  BufferedFieldPairList() = default;
  ~BufferedFieldPairList() override;

  // The saved value starts as the blank value of right's type.
  void AppendPair(const rt::AnyRef& left, const rt::AnyRef& right) override;

  void Setup();
  void Shutdown();

  bool LeftEqualsBuffer() const;
  bool RightEqualsBuffer() const;
  void SetBufferFromLeft();
  void SetBufferFromRight();
  void SetLeftFromBuffer();
  void SetRightFromBuffer();

  Pairs* REALLIST = nullptr;  // the same list as LIST, reaching BUFFER
};

}  // namespace kit
