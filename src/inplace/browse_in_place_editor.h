// BrowseInPlaceEditor: the in-place editor of a browse list, which also
// writes what was edited.
//
// For a change it edits the highlighted row; for an insert it opens a new
// row in the page (after the highlighted row, before it with INSERT 9, at
// the end of the view with INSERT 10); a delete it carries out at once,
// confirmed as DELETEACTION says (RowDeleteAction: ask, delete nothing,
// or delete without asking).  A finished row goes back into the record
// buffers and is written through the list's primary access and relation
// objects; a write that fails leaves the record buffers as they were and
// the row in edit.  Whatever happened, the list then brings its page up to
// date (ResyncAfterAction).
//
//   kit::BrowseInPlaceEditor eip;                 // or none: the list makes one
//   kit::AttachInPlaceEditor(list, &eip);
//   list.SetColumnEditor(&quantityEditor, 4, 0);
//   list.SetColumnEditor(nullptr, 1, 0);          // column of field 1: not editable
//   ... the list's change button now edits the highlighted row in place.
//
// The list binds the editor again before every edit (PrepareInPlaceEditor),
// so its action flags, columns and window are always the list's own.
#pragma once

#include <cstdint>

#include "browse/browse_list.h"
#include "inplace/in_place_editor.h"

namespace kit {

class BrowseList;

// INSERT: where a new row goes (any other value: after the highlighted row).
inline constexpr uint8_t kInsertBefore = 9;   // before the highlighted row
inline constexpr uint8_t kInsertAtEnd = 10;   // at the end of the view

class BrowseInPlaceEditor : public InPlaceEditor {
 public:
  // Extended slots of InPlaceEditor.
  Severity Setup() override;               // 1: 3 (SevFatal) when no row is edited
  Severity Shutdown() override;            // 2: the list resyncs first
  Severity HandleNewSelection() override;  // 18: another row ends this one
  void DetachColumnEditor() override;      // 30: what was typed goes into the row
  void FinishEdit(uint8_t how) override;   // 36: confirms and writes
  // 38: the row is in the record buffers and about to be written; a
  // procedure completes the record here (whatever way the row was left).
  // Nothing in the base class.
  virtual void CompleteRecord();

  // Fields, in declaration order.
  BrowseList* BC = nullptr;  // the list served
  // The list's, copied at every binding.  It hides the controller's
  // DELETEACTION, which speaks of update windows; the controller's own
  // set-up leaves this one alone.
  RowDeleteAction DELETEACTION{};

 private:
  // The parts of Setup per request; false: no row edit.
  bool OpenNewRow();
  void DeleteRecord();
  void StartChange();
  // The highlighted row takes the record as the buffer holds it.
  void RowFromRecord();
  // FinishEdit's outcomes.
  void DiscardRow();
  void SaveRow();
  // After a save refused for another station's change: the row as the
  // file now holds it.
  void ShowTheirRow();
};

// Gives `list` its in-place editor: `editor`, which the caller keeps and
// frees, or, with none, one that the list makes on its first edit and
// frees with itself.  Also lets the list free the cell editors it owns.
void AttachInPlaceEditor(BrowseList& list, BrowseInPlaceEditor* editor = nullptr);

}  // namespace kit
