// What a scripted user reads from a list on the desktop: the text the list
// paints, each piece inside the cell it belongs to.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "runtime/qt/painted_text.h"
#include "runtime/qt/paged_list.h"
#include "runtime/qt/window_font.h"

namespace rt {
namespace {

ListColumnState Column(int width, char align) {
  ListColumnState c;
  c.width = width;
  c.align = align;
  c.headerAlign = 'L';
  c.rightBorder = true;
  return c;
}

TEST(PaintedText, EachCellsTextLiesInItsCellAndHiddenColumnsAndChildrenPaintNothing) {
  auto state = std::make_shared<ListState>();
  state->columns = {Column(60, 'L'), Column(0, 'L'), Column(50, 'R'), Column(30, 'C')};
  state->columns[0].header = "SKU";
  state->hasHeaders = true;
  state->items = 3;
  state->rowCount = 3;
  for (long r = 1; r <= 3; ++r) {
    ListRowState row;
    row.row = r;
    row.cells = {"S-00" + std::to_string(r), "unseen", std::to_string(r) + ".50", "M"};
    if (r == 1) row.cells[0] = "a  b c";
    state->rows.push_back(row);
  }
  state->selected = 2;
  PagedList list;
  list.setFont(WindowFont("Arial", 9, 700));
  list.resize(400, 200);
  list.SetState(state);
  // An editor over a cell is a widget of its own, not the list's painting.
  auto* editor = new QLineEdit("editor", &list);
  list.PlaceOverCell(editor, 2, 3);
  editor->show();

  const std::vector<PaintedText> painted = PaintedTextOf(&list);
  auto cellOf = [&](const QString& text) {
    for (const PaintedText& t : painted) {
      if (t.text != text) continue;
      for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 4; ++c) {
          const QRect cell = list.CellRect(r, c);
          if (!cell.isNull() && cell.contains(t.at.toPoint())) return QPoint(r, c);
        }
      }
      return QPoint(-1, -1);   // painted, but in no cell
    }
    return QPoint(0, 0);       // not painted
  };
  for (int r = 2; r <= 3; ++r) EXPECT_EQ(cellOf(QString("S-00%1").arg(r)), QPoint(r, 1));
  // Words are painted one by one; joined again they keep their spaces.
  std::vector<const PaintedText*> first;
  for (const PaintedText& t : painted) {
    if (list.CellRect(1, 1).contains(t.at.toPoint())) first.push_back(&t);
  }
  EXPECT_EQ(JoinedText(first), "a  b c");
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(cellOf(QString("%1.50").arg(r)), QPoint(r, 3)) << "right-aligned";
  }
  EXPECT_EQ(cellOf("unseen"), QPoint(0, 0)) << "a zero-width column shows nothing";
  EXPECT_EQ(cellOf("editor"), QPoint(0, 0)) << "children are not the list's painting";
  EXPECT_EQ(cellOf("SKU"), QPoint(-1, -1)) << "the header is painted above the rows";
}

}  // namespace
}  // namespace rt
