// BrowseList: one page of a view's records in a list control.
//
// The rows live in the display queue, which never holds more rows than
// the control shows.  Each row keeps the record position of the view row
// it came from, so the list can restart reading next to any row it shows,
// re-read the highlighted record, and find it again after a reload.
//
//   BrowseList b;
//   b.Setup(listControl, positionField, &window, relations, &queue, &view);
//   b.DefineSortOrder(nullptr, PID::PISKUKEY);
//   b.AttachLocator(&skuLocator);  skuLocator.Setup(entry, skuField, 1, &b);
//   b.BindColumn(skuField, queueSkuField);
//   ... the window opens, calls RegisterKeys and Refresh: the first page loads.
//
// The window drives the list through its WINDOWCOMPONENT member, which
// forwards to the list's own operations.  The virtual operations continue
// the view cursor's table; configuring procedures replace single ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "browse/browse_interfaces.h"
#include "browse/column_editor_entry.h"
#include "browse/view_cursor.h"
#include "data/field_pair_list.h"
#include "window/window_component.h"

namespace rt {
class Queue;
}

namespace kit {

class BrowseThumb;
class ListLocator;
class ListQueueAdapter;
class PopupMenu;
class ToolbarRouter;
class WindowController;

// The query-by-example object a list may use; no list of this program
// has one.
class QueryByExample {
 public:
  virtual ~QueryByExample() = default;
  virtual void Shutdown() = 0;
};

struct BrowseSortOrder : SortOrder {
  ListLocator* LOCATOR = nullptr;  // the locator of this order, or null
  std::unique_ptr<FieldPairList> RESETS;  // left: watched field, right: its saved copy
  BrowseThumb* THUMB = nullptr;  // turns free-element values into scroll positions and back, or null
};

class BrowseSortOrderList : public SortOrderList {
 public:
  std::unique_ptr<SortOrder> NewEntry() override { return std::make_unique<BrowseSortOrder>(); }
};

// LoadPage modes.
enum LoadMode : uint8_t {
  LoadAroundFirstRow = 1,  // rebuild from the first row shown, keep the highlighted record
  LoadFromPosition = 2,    // from where the caller put the view; highlight the first read
};

// FillRows directions.
enum FillDirection : uint8_t { FillUp = 1, FillDown = 2 };

// A delete in place: the list's DELETEACTION, which its in-place editor
// copies.  Not an update window's DeleteAction (window_controller.h),
// whose 2 asks where this one's deletes nothing.
enum class RowDeleteAction : uint8_t {
  AtOnce = 1,   // delete without asking (as any value but 2 and 4)
  Nothing = 2,  // the delete request deletes nothing
  Asks = 4,     // ask "Confirm Delete" first
};

class BrowseList : public ViewCursor {
 public:
  BrowseList();
  ~BrowseList() override;

  // Replaced view cursor operations.
  bool ApplyLimits() override;        // 4
  void Shutdown() override;           // 11
  Severity ReadNext() override;       // 12
  Severity ReadPrevious() override;   // 14
  using ViewCursor::ResetView;

  virtual uint8_t RunRecordAction(uint8_t request);          // 32 -> response
  virtual uint8_t EditInPlace(uint8_t request);              // 33 -> response
  virtual void FillRows(uint8_t direction);                  // 34
  virtual uint8_t ChangeSortOrder(uint8_t n);                // 35
  virtual uint8_t ReportStaleRow();                          // 36
  virtual void ResyncAfterAction(uint8_t& request, uint8_t& response);  // 37
  virtual void ResyncFromRecord();                           // 38
  virtual void ResyncFromFile();                             // 39
  virtual void RefreshThumbLimits();                         // 40
  virtual void LoadPage(uint8_t mode);                       // 41
  virtual void ReapplySort(uint8_t force);                   // 42
  virtual void ScrollToEnd(int event);                       // 43
  virtual void ScrollByRow(int event);                       // 44
  virtual void ScrollByPage(int event);                      // 45
  virtual void RegisterKeys();                               // 46
  virtual void CopyRecordToRow();                            // 47
  virtual uint8_t SelectSort(uint8_t n, uint8_t force);      // 48
  virtual void EnablePopup(uint8_t flag);                    // 49
  virtual void ApplyLocatorEntry();                          // 50
  virtual void HandleEvent();                                // 51
  virtual uint8_t HandleKey();                               // 52
  virtual void RunQuery();                                   // 53
  virtual void HandleNewSelection();                         // 54
  virtual void HandleScroll(int event);                      // 55: 0 the current event
  virtual void HandleNavigationRequest(int32_t request);     // 56
  virtual void CopyRowToRecord();                            // 57
  virtual void RereadCurrentRow();                           // 58
  virtual void RefreshDisplay();                             // 59

  // Over a runtime queue and a list control of the window: the list makes
  // (and owns) the adapter.
  void Setup(long listControl, rt::AnyRef rowPositionField, WindowController* window,
             RelationLinks* primary, rt::Queue* displayQueue, rt::View* view);
  void Setup(ILISTCONTROL* list, BROWSEQUEUE* queue, rt::View* view, RelationLinks* primary,
             WindowController* window);

  uint8_t DefineSortOrder(BrowseThumb* thumb, int key);
  // Binds EIP to this list before an edit or a SetColumnEditor, making
  // one first when none was given; false when the list has no in-place
  // editing (EDITING unset).
  bool PrepareInPlaceEditor();
  // The cell editor (none: not editable) of the column that shows queue
  // field `field`.  Without in-place editing SevProgram, and the caller
  // keeps the editor.
  Severity SetColumnEditor(CellEditor* editor, int32_t field, uint8_t freeOnShutdown);
  void AttachLocator(ListLocator* locator);  // to the order defined last
  void BindColumn(uint32_t recordSize, void* recordField, uint32_t queueSize, void* queueField);
  void BindColumn(int32_t* recordField, int32_t* queueField);
  void BindColumn(const rt::AnyRef& recordValue, const rt::AnyRef& queueValue);

  long RowCount();
  // The reload after the highlighted row went stale (NEEDREFRESH).
  void ReloadAfterStaleRow();
  void SaveResetFields();
  void RestoreResetFields();
  BrowseSortOrder* ActiveSort() const;

  // Scrolling helpers.
  void FinishScroll();
  void PostSelectionChange();
  void RefreshThumb();
  void SetFixedThumb();
  // The page is put somewhere new (a locate, another order): the last
  // scroll no longer says at which end of the view it stands.
  void ForgetScroll() { CURRENTEVENT = 0; }
  // EventScrollDrag on the list control: the thumb was dragged.
  void HandleThumbDrag();

  // The window's face: forwards to the list.
  class Component : public kit::WINDOWCOMPONENT {
   public:
    explicit Component(BrowseList& list) : list_(list) {}
    void Shutdown() override { list_.Shutdown(); }
    void Refresh(uint8_t force) override { list_.ReapplySort(force); }
    uint8_t NeedsRefresh() override { return list_.ApplyLimits() ? 1 : 0; }
    void RegisterKeys() override { list_.RegisterKeys(); }
    Severity HandleEvent() override {
      list_.HandleEvent();
      return SevBenign;
    }
    void UpdateRecord() override { list_.RereadCurrentRow(); }
    void RefreshDisplay() override { list_.RefreshDisplay(); }

   private:
    BrowseList& list_;
  };

  // Fields, in declaration order, after the view cursor's.
  Component WINDOWCOMPONENT;  // the list's face towards its WindowController
  uint8_t ACTIVEINVISIBLE = 0;  // 1: pages load even while the list control is hidden
  // 1: the last page may stay short; the scroll bar shows with fewer rows than fit
  uint8_t ALLOWUNFILLED = 0;
  uint8_t ARROWACTION = 0;  // in-place editing: action flags for Up and Down (ActionFlag...)
  RowDeleteAction DELETEACTION{};  // in-place delete (0: as AtOnce)
  int32_t ASKPROCEDURE = 0;  // the update procedure record actions call; 0: rows are edited in place
  std::unique_ptr<ListQueueAdapter> BEHAVIOR;  // the adapter the Setup over a runtime queue made; owned
  uint16_t BUFFER = 0;  // the primary record buffer Setup saved when SELECTING, restored at close
  int32_t CHANGECONTROL = 0;  // the Change button; 0 = none
  int32_t CURRENTCHOICE = 0;  // the highlighted row, 1-based in the display queue; 0 = none
  int32_t CURRENTEVENT = 0;  // the last scroll event, 0 after a locate; a load from the start counts as EventScrollTop
  int32_t DELETECONTROL = 0;  // the Delete button; 0 = none
  BrowseInPlaceEditor* EIP = nullptr;  // the rows' in-place editor: given, or made by PrepareInPlaceEditor
  std::unique_ptr<ColumnEditorQueue> EDITLIST;  // the column editors handed to the in-place editor; owned
  uint8_t ENTERACTION = 0;  // in-place editing: action flags for Enter
  // column bindings, owned: left the record field, right the display queue field
  std::unique_ptr<FieldPairList> FIELDS;
  uint8_t FILELOADED = 0;  // 1: whole-file mode, the display queue holds every row of the view
  uint8_t FOCUSLOSSACTION = 0;  // in-place editing: action flags for the focus leaving the editors
  uint8_t FREEEIP = 0;  // 1: the list made EIP and frees it at Shutdown
  uint8_t HASTHUMB = 0;  // 1: the list control had a vertical scroll bar when keys were registered
  uint8_t HIDESELECT = 0;  // 1: when not SELECTING, the Select button is disabled and hidden
  ILISTCONTROL* ILC = nullptr;  // the list control, seen through ILISTCONTROL
  int32_t INSERTCONTROL = 0;  // the Insert button; 0 = none
  int32_t ITEMSTOFILL = 0;  // rows the running fill still wants; after a fill, the rows it did not get
  // rows the control shows: the display queue's upper bound (INT32_MAX when FILELOADED)
  int32_t LASTITEMS = 0;
  BROWSEQUEUE* LISTQUEUE = nullptr;  // the display queue, seen through BROWSEQUEUE
  uint8_t LOADPENDING = 0;  // 1: a reload is due (page size or limits changed, or it waited while hidden)
  uint8_t LOADED = 0;  // 1 once a page load has run
  uint8_t NEEDREFRESH = 0;  // 1: the highlighted row went stale; the page reloads at the end of the event
  // NEEDREFRESH when the re-read failed for a lost database server: the
  // action is refused, the page stays as shown.
  static constexpr uint8_t kPageStands = 2;
  std::unique_ptr<PopupMenu> POPUP;  // the list's popup menu; owned
  uint8_t USEPOPUP = 0;  // 1: a right click on the list opens POPUP
  uint8_t EDITVIAPOPUP = 0;  // 1: RegisterKeys adds Insert, Change, Delete and View items and keys to POPUP
  int32_t PREVCHOICE = 0;  // the row whose selection change was posted last
  int32_t PRINTCONTROL = 0;  // the Print button; 0 = none
  uint16_t PRINTPROCEDURE = 0;  // the procedure that prints the highlighted record
  QueryByExample* QUERY = nullptr;  // the query-by-example object, or null (no list of this program has one)
  int32_t QUERYCONTROL = 0;  // the Query button; 0 = none
  int32_t QUERYRESULT = 0;  // control that would show a query's filter; nothing in this program sets it
  uint8_t QUERYSHARED = 0;  // 1: a query's filter for every sort order; nothing in this program sets it
  uint8_t QUICKSCAN = 0;  // 1: fills of more than one row run with the primary file's quick scan on
  uint8_t RETAINROW = 0;  // 1 (Setup's default): the highlighted row keeps its screen row across reloads
  int32_t SELECTCONTROL = 0;  // the Select button; 0 = none
  // 1: a completed selection re-reads the record from the file, not from the row
  uint8_t SELECTWHOLERECORD = 0;
  uint8_t SELECTING = 0;  // 1: the list was opened to pick a record (the window's request is ReqSelect)
  std::unique_ptr<BrowseSortOrderList> SORT;  // the sort orders, owned; the current entry is the active one
  uint8_t STARTATCURRENT = 0;  // 1: the first load starts at the primary record's key values
  uint8_t TABACTION = 0;  // in-place editing: action flags for Tab
  int32_t TOOLCONTROL = 0;  // the Toolbox button; 0 = none
  // a toolbar router for the list, or null; no list of this program sets one
  ToolbarRouter* TOOLBAR = nullptr;
  int32_t VIEWCONTROL = 0;  // the View button; 0 = none
  WindowController* WINDOW = nullptr;  // the window controller that owns the list

  // Filled in by whoever gives the list an editor it is to free.
  EditorFreeing EDITORFREEING;
  // Filled in, with EIP, by whoever gives the list its in-place editor.
  const InPlaceEditing* EDITING = nullptr;

 private:
  // Sets CURRENTCHOICE to the row at position h (1 when h is blank) and,
  // when rows are retained, b to the rows missing above it.
  void FindHighlight(const std::string& h, int32_t r, int32_t& b);
  bool IsBlank(const std::string& s) const;
  // Whole-file mode: puts the selection on CURRENTCHOICE so that the
  // highlighted row keeps its screen row s.
  void Reselect(long s);
  bool shutDown_ = false;
  // ResyncAfterAction asked for the next pass of RunRecordAction to insert.
  bool insertNext_ = false;
  bool inPlaceEdit_ = false;  // an in-place edit of a row is under way
};

}  // namespace kit
