// Locators: jump to a record of a browse list by typing the beginning of
// the active sort order's free key element.
//
// ListLocator binds a search field (a field of the primary record buffer)
// and an entry control; EntryListLocator keeps the typed text, which the
// entry edits directly; IncrementalListLocator also takes keystrokes typed
// on the list.  The list positions itself at the search value when the
// entry is accepted (ApplyLocatorEntry) or a key is typed on it.
//
//   IncrementalListLocator sku;
//   browse.DefineSortOrder(nullptr, PID::PISKUKEY);
//   browse.AttachLocator(&sku);
//   sku.Setup(skuEntry, access->BufferField(PID::SKU), 1, &browse);
//
// In a descending order the search value ends with character 254, so the
// list lands on the first record whose value begins with the typed text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/data/any_ref.h"

namespace kit {

class ViewCursor;

class ListLocator {
 public:
  ListLocator() = default;
  virtual ~ListLocator() = default;
  ListLocator(const ListLocator&) = delete;
  ListLocator& operator=(const ListLocator&) = delete;

  // In slot order.
  virtual void Dispose();                                        // 0
  virtual std::string GetTypedText();                            // 1
  virtual void Bind(int32_t control, rt::AnyRef searchField, uint8_t noCase);  // 2
  virtual void AfterLocate();                                    // 3
  virtual void ClearSearch();                                    // 4
  virtual void BindSearchField(rt::AnyRef field);                // 5
  virtual void RegisterKeys(int32_t listControl);                // 6
  virtual void SetTypedText(std::string_view text);              // 7
  virtual uint8_t AcceptEntry();                                 // 8: the search value is not blank
  virtual uint8_t HandleKey();                                   // 9: 1 the key was taken
  virtual void RefreshDisplay();                                 // 10
  virtual void UpdateSearchValue();                              // 11

  void Setup(int32_t control, rt::AnyRef searchField, uint8_t noCase, ViewCursor* browse);
  void EnableEntry(bool flag);  // the entry is disabled while the list is empty

  // Fields, in declaration order.
  ViewCursor* VIEWMANAGER = nullptr;  // the list whose order says whether the search field sorts ascending
  int32_t CONTROL = 0;  // the entry control that shows and edits the typed text; 0 = none
  rt::AnyRef FREEELEMENT;  // the search field: the record field that receives the search value
  uint8_t NOCASE = 0;  // 1: the typed text is upper-cased when the search value is built

 protected:
  bool Ascending();
};

class EntryListLocator : public ListLocator {
 public:
  static constexpr size_t kMaxTyped = 39;

  void Dispose() override;
  std::string GetTypedText() override;
  void Bind(int32_t control, rt::AnyRef searchField, uint8_t noCase) override;
  void ClearSearch() override;
  void SetTypedText(std::string_view text) override;
  uint8_t AcceptEntry() override;
  void RefreshDisplay() override;
  void UpdateSearchValue() override;

  char SHADOW[kMaxTyped + 1] = {};  // the typed text; the entry control edits it

 protected:
  void BindEntry();  // the entry control shows and edits SHADOW
};

class IncrementalListLocator : public EntryListLocator {
 public:
  void RegisterKeys(int32_t listControl) override;
  uint8_t HandleKey() override;
};

}  // namespace kit
