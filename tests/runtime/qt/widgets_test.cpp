// The desktop parts that need no runtime thread: the paged list, message
// boxes, popup menus, key numbers and the help pages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "runtime/qt/help_browser.h"
#include "runtime/qt/key_map.h"
#include "runtime/qt/message_box.h"
#include "runtime/qt/paged_list.h"
#include "runtime/qt/popup_menu.h"
#include "runtime/qt/runtime_look.h"
#include "runtime/qt/window_font.h"

namespace rt {
namespace {

// The inventory list's own format: five visible columns, four hidden ones
// and a narrow last one.
const char* kInventoryFormat =
    "68L(2)|FM~SKU~@s16@120L(2)|FM~Description~@s30@49R(4)|FM~Old On Hand~L(2)@n-_9.2@"
    "52R(9)|FM~New On Hand~L(2)@n-_9.2@31C|FM~Scan In~L(2)@s1@0L(2)~Part Number~@s16@"
    "0L(2)~Vendor~@s8@0L(12)~Department~L(2)@n_3@0L(12)~User Sort~L(2)@s3@"
    "12L(12)~USERDEF~L(2)@s3@";

// A list state as the runtime builds it: columns from the format, rows of
// display text, rows 11.. of the list on the page.
std::shared_ptr<ListState> InventoryPage(int rows, long top, long selected) {
  // Rows carry their number in the whole list, not their place on the page. InventoryPage(3, 11,
  // 12) holds rows 11, 12 and 13, so the selected row 12 is the second on the screen.
  auto state = std::make_shared<ListState>();
  const ListFormat format = ParseListFormat(kInventoryFormat);
  for (const ListColumn& c : format.columns) {
    ListColumnState col;
    col.header = c.header;
    col.width = c.width;
    col.align = c.align;
    col.indent = c.indent;
    col.headerAlign = c.headerAlign;
    col.headerIndent = c.headerIndent;
    col.rightBorder = c.rightBorder;
    state->columns.push_back(col);
  }
  state->hasHeaders = true;
  // The list claims 100 rows while the page holds only a few: the widget is given a window onto
  // the list, never the whole of it.
  state->rowCount = 100;
  state->top = top;
  state->items = rows;
  for (int i = 0; i < rows; ++i) {
    ListRowState row;
    row.row = top + i;
    // Ten cells, one for each column of the format. The zero-width columns 6 to 9 need their empty
    // cells too, or "ABC" would land in the wrong column instead of column 10.
    row.cells = {"SKU" + std::to_string(top + i), "Widget", "12.50", "0.00", "", "", "", "", "",
                 "ABC"};
    state->rows.push_back(row);
  }
  state->selected = selected;
  state->immediate = true;
  state->vscroll = true;
  state->vscrollPos = 50;
  return state;
}

// Each test starts with a fresh 600 by 300 list showing rows 11 to 13 with row 12 selected. Tests
// that need another page call SetState again.
class PagedListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.setFont(WindowFont("Arial", 9, 700));
    list.resize(600, 300);
    list.SetState(InventoryPage(3, 11, 12));
    // Measured after setFont, because dialog units depend on the font. Taken earlier, the expected
    // pixel widths would belong to another font.
    units = DialogMetrics(list.font());
  }
  PagedList list;
  FontMetrics units;
};

TEST_F(PagedListTest, ColumnsAreLaidOutInDialogUnitsAndZeroWidthOnesAreHidden) {
  // CellRect takes a screen row and a column, both counted from 1, so x0 is the left edge from
  // which the other columns are measured.
  const int x0 = list.CellRect(1, 1).left();
  EXPECT_EQ(list.CellRect(1, 1).width(), DialogUnitsToPixelsX(68, units));
  EXPECT_EQ(list.CellRect(1, 2).left(), x0 + DialogUnitsToPixelsX(68, units));
  EXPECT_EQ(list.CellRect(1, 2).width(), DialogUnitsToPixelsX(120, units));
  // These four columns have width 0 in the format, and a null rectangle is the answer for a column
  // that is not drawn.
  for (int hidden = 6; hidden <= 9; ++hidden) EXPECT_TRUE(list.CellRect(1, hidden).isNull());
  // Column 10 follows column 5 directly: hidden columns take no room.
  EXPECT_EQ(list.CellRect(1, 10).left(), list.CellRect(1, 5).right() + 1);
  EXPECT_EQ(list.CellRect(2, 1).top() - list.CellRect(1, 1).top(), list.RowHeight());
  EXPECT_EQ(list.CellRect(1, 1).top(), 1 + list.HeaderHeight());
}

TEST_F(PagedListTest, RowsThatFitAgreeWithTheMetricsTheRuntimeIsGiven) {
  // The runtime computes PropItems from ListRowHeight/ListHeaderHeight and
  // the list's height; the widget must show exactly that many.
  const int height = DialogUnitsToPixelsY(170, units);
  list.resize(600, height);
  // The division drops a row that fits only in part. With a height of 250, a header of 20 and rows
  // of 18, 230 / 18 gives 12, and the 14 pixels left over show no countable row.
  const int expected = (height - ListHeaderHeight(list.font())) / ListRowHeight(list.font());
  EXPECT_EQ(list.VisibleRows(), expected);
}

TEST_F(PagedListTest, HitTestNamesListRowColumnAndZone) {
  const QRect cell = list.CellRect(2, 3);
  PagedList::Hit hit = list.HitTest(cell.center());
  EXPECT_EQ(hit.row, 12);  // screen row 2 of a page starting at row 11
  EXPECT_EQ(hit.column, 3);
  EXPECT_EQ(hit.zone, ZoneRow);

  // Same x as the cell but halfway down the header: the column is still found, while row 0 says
  // that no list row was hit.
  hit = list.HitTest(QPoint(cell.center().x(), list.HeaderHeight() / 2));
  EXPECT_EQ(hit.zone, ZoneHeader);
  EXPECT_EQ(hit.row, 0);
  EXPECT_EQ(hit.column, 3);

  // Five pixels under the last of the three rows lies in the empty part of the list, which belongs
  // to no row.
  hit = list.HitTest(QPoint(cell.center().x(), list.CellRect(3, 3).bottom() + 5));
  EXPECT_EQ(hit.zone, ZoneBelow);
  EXPECT_EQ(hit.row, 0);
}

TEST_F(PagedListTest, HighlightIsTheSelectedRowWhileItIsOnThePage) {
  // Row 12 on a page that starts at 11 is screen row 12 - 11 + 1 = 2.
  EXPECT_EQ(list.HighlightedScreenRow(), 2);
  // The page now holds rows 20 to 22 while the selection stays at 12, so 0 is expected: nothing is
  // highlighted.
  list.SetState(InventoryPage(3, 20, 12));
  EXPECT_EQ(list.HighlightedScreenRow(), 0);
}

TEST_F(PagedListTest, InputIsReportedAndChangesNothing) {
  // A child widget counts as visible only once its parent is shown, and the scroll bar is checked
  // for that below.
  list.show();
  // Each spy keeps one entry per emission, so keys[1][0] is the first argument of the second key
  // press.
  QSignalSpy keys(&list, &PagedList::keyPressed);
  QSignalSpy presses(&list, &PagedList::mousePressed);
  QSignalSpy parts(&list, &PagedList::scrollPartPressed);
  QSignalSpy thumbs(&list, &PagedList::thumbReleased);

  QTest::keyClick(&list, Qt::Key_Down);
  QTest::keyClick(&list, Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(keys.count(), 2);  // the Ctrl key itself is not reported
  EXPECT_EQ(keys[1][0].toInt(), int(Qt::Key_End));
  EXPECT_EQ(keys[1][1].value<Qt::KeyboardModifiers>(), Qt::ControlModifier);

  QTest::mouseClick(&list, Qt::LeftButton, {}, list.CellRect(3, 2).center());
  ASSERT_EQ(presses.count(), 1);
  // The signal gives the row of the list, not of the screen: the third row on a page starting at
  // 11 is 13.
  EXPECT_EQ(presses[0][2].toLongLong(), 13);
  EXPECT_EQ(presses[0][3].toInt(), 2);

  auto* bar = list.findChild<QScrollBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  // triggerAction takes the path of a click on the bar's arrows or trough, so these three calls
  // stand in for the user's scrolling.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  ASSERT_EQ(parts.count(), 3);
  EXPECT_EQ(parts[0][0].value<ScrollPart>(), ScrollPart::PageDown);
  EXPECT_EQ(parts[1][0].value<ScrollPart>(), ScrollPart::LineUp);
  EXPECT_EQ(parts[2][0].value<ScrollPart>(), ScrollPart::Bottom);

  // Dragging the thumb reports where it was let go.
  bar->setSliderDown(true);
  // Moving the slider while it is held down is a drag. Only letting go, in the next line, may be
  // reported, and once.
  bar->setSliderPosition(90);
  bar->setSliderDown(false);
  ASSERT_EQ(thumbs.count(), 1);
  EXPECT_EQ(thumbs[0][0].toInt(), 90);

  // The list is the runtime's: nothing moved on its own.
  EXPECT_EQ(list.HighlightedScreenRow(), 2);
  // A Qt scroll bar would normally keep the value its actions give it. Here it must be back at the
  // vscrollPos of the state, since only SetState moves the page.
  EXPECT_EQ(bar->value(), 50);
}

TEST_F(PagedListTest, OverlaySitsOnItsCellAndFollowsTheRow) {
  QLineEdit editor;
  list.show();
  // The overlay is tied to row 12 of the list, not to a screen position. That is why later calls
  // of SetState can move or hide it.
  list.PlaceOverCell(&editor, 12, 4);
  EXPECT_EQ(editor.parentWidget(), &list);
  EXPECT_EQ(editor.geometry(), list.CellRect(2, 4));
  EXPECT_TRUE(editor.isVisible());
  // The page moves up by one: the row is now the third on the screen.
  list.SetState(InventoryPage(3, 10, 12));
  EXPECT_EQ(editor.geometry(), list.CellRect(3, 4));
  // Off the page: hidden, not left over another row.
  list.SetState(InventoryPage(3, 20, 12));
  EXPECT_FALSE(editor.isVisible());
  // The editor lives on the stack, while a Qt parent deletes its children. Taking it off the cell
  // and clearing the parent ends that tie before the editor goes out of scope.
  list.RemoveFromCell(&editor);
  editor.setParent(nullptr);
}

TEST(RuntimeLookTest, IconsColoursAndButtons) {
  // Of these three strings only the first yields a number. A different second byte, or plain text,
  // answers 0 for no icon.
  EXPECT_EQ(RuntimeIconNumber("\xFF\x01\x05\x7F"), 5);
  EXPECT_EQ(RuntimeIconNumber("\xFF\x02\x05\x7F"), 0);
  EXPECT_EQ(RuntimeIconNumber("abc"), 0);
  EXPECT_EQ(MessageIconOf(3), QMessageBox::Question);
  EXPECT_EQ(MessageIconOf(4), QMessageBox::Warning);
  EXPECT_EQ(MessageIconOf(5), QMessageBox::Information);

  QPalette pal = QApplication::palette();
  // This value has its high bit set and is looked up in the palette, so it follows the desktop's
  // colours instead of being a fixed mix.
  EXPECT_EQ(RuntimeColor(0x80000011u, pal), pal.color(QPalette::Disabled, QPalette::Text));
  EXPECT_EQ(RuntimeColor(0x000000FFu, pal), QColor(255, 0, 0));  // 0x00BBGGRR
  EXPECT_FALSE(RuntimeColor(0xFFFFFFFFu, pal).has_value());

  // The codes are single bits, 1, 2, 4 up to 128, so that a request can add them up. The round
  // trip also proves that no two codes share a Qt button.
  for (int code = 1; code <= 128; code <<= 1) EXPECT_EQ(ButtonCodeOf(StandardButtonOf(code)), code);
}

// Button codes are bits, and `buttons` is their sum: 2 + 4 + 64 = 70 asks for Yes, No and Cancel.
// A `defaultButton` of 0 names none.
struct MessageCase {
  int buttons;
  int defaultButton;
  int press;      // button code to click; 0 presses Escape
  int expected;
};

// The cases run under the name Buttons/MessageBoxTest, which keeps them apart from the plain TEST
// of the same suite name further down.
class MessageBoxTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageBoxTest, AnswersTheButtonPressed) {
  const MessageCase c = GetParam();
  MessageBoxRequest request{"Text", "Caption", 5, c.buttons, c.defaultButton};
  // With no parent nobody else deletes the box, so the test owns it.
  std::unique_ptr<QMessageBox> box(NewMessageBox(nullptr, request));
  // open() shows the box and returns at once, which lets the test press a button. exec() would
  // wait here for an answer.
  box->open();
  if (c.press != 0) {
    // button() gives null for a button the box lacks. For the case without any buttons this also
    // proves that an Ok was added.
    QAbstractButton* button = box->button(StandardButtonOf(c.press));
    ASSERT_NE(button, nullptr);
    button->click();
  } else {
    QTest::keyClick(box.get(), Qt::Key_Escape);
  }
  EXPECT_EQ(MessageAnswer(*box, request), c.expected);
}

// Where the default and the pressed button differ, as in 8 + 16 + 32 with default 16 and 32
// pressed, the pressed one must win.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MessageBoxTest,
    ::testing::Values(MessageCase{1, 1, 1, 1},             // Ok alone
                      MessageCase{2 + 4 + 64, 64, 4, 4},   // Yes No Cancel, No pressed
                      MessageCase{2 + 4 + 64, 64, 0, 64},  // Esc is Cancel
                      MessageCase{1 + 128, 1, 128, 128},   // Help ends the box too
                      MessageCase{8 + 16 + 32, 16, 32, 32},
                      MessageCase{0, 0, 1, 1},             // no buttons: Ok
                      MessageCase{1, 0, 0, 1}));           // lone Ok is also Esc

TEST(MessageBoxTest, ShowsTextCaptionIconAndDefault) {
  MessageBoxRequest request{"This is where you would update inventory if a change was made.",
                            "You Should See This", 5, 2 + 4 + 64, 64};
  std::unique_ptr<QMessageBox> box(NewMessageBox(nullptr, request));
  EXPECT_EQ(box->windowTitle().toStdString(), "You Should See This");
  EXPECT_EQ(box->icon(), QMessageBox::Information);
  EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
  // Exactly the three buttons asked for: nothing is added when the request names some.
  EXPECT_EQ(box->buttons().size(), 3);
}

TEST(PopupMenuTest, BuildsSubmenusSeparatorsAndCheckItemsWithTheirNumbers) {
  // The bars part the items and the braces hold A's submenu. "-" alone is a separator, "~"
  // disables, and "+" or "-" before a text makes a check item that is on or off.
  MenuText text = ParseMenuText("|A{B|C}D|-|~+Bold|-Plain");
  std::unique_ptr<QMenu> menu(NewPopupMenu(text, nullptr));
  const QList<QAction*> top = menu->actions();
  ASSERT_EQ(top.size(), 5);  // A, D, separator, Bold, Plain
  // An ASSERT, because the submenu is dereferenced below.
  ASSERT_NE(top[0]->menu(), nullptr);
  EXPECT_EQ(top[0]->text().toStdString(), "A");
  EXPECT_EQ(PopupNumberOf(top[0]), 0);  // a header is no choice
  // Numbers run through the submenu first: B is 1, C is 2 and D, back on the top level, is 3.
  EXPECT_EQ(PopupNumberOf(top[0]->menu()->actions()[1]), 2);
  EXPECT_EQ(PopupNumberOf(top[1]), 3);
  EXPECT_TRUE(top[2]->isSeparator());
  EXPECT_FALSE(top[3]->isEnabled());
  EXPECT_TRUE(top[3]->isCheckable());
  EXPECT_TRUE(top[3]->isChecked());
  EXPECT_TRUE(top[4]->isCheckable());
  EXPECT_FALSE(top[4]->isChecked());
  // The search goes down into submenus: B sits under A, not in the top menu.
  EXPECT_EQ(FindPopupAction(menu.get(), 1)->text().toStdString(), "B");
  EXPECT_EQ(FindPopupAction(menu.get(), 99), nullptr);
}

TEST(RuntimeLookTest, GreyTextReadsOnItsBackground) {
  struct Case {
    QColor text, background;
  };
  const Case cases[] = {
      {Qt::black, Qt::white},
      {Qt::white, QColor(0x30, 0x8c, 0xc6)},  // a light highlight: too light for 4.5:1
      {Qt::white, QColor(0x10, 0x30, 0x60)},
      {QColor(0x20, 0x20, 0x20), QColor(0xf0, 0xf0, 0xe0)},
  };
  for (const Case& c : cases) {
    // The order matters: the background is first moved until the text reaches 7:1, and the grey is
    // then chosen against that new background. This leaves room for a grey between 4.5 and 5 that
    // still differs from normal text.
    const QColor background = rt::ReadableBackground(c.background, c.text, 7.0);
    EXPECT_GE(rt::ContrastRatio(c.text, background), 7.0) << c.background.name().toStdString();
    const QColor grey = rt::ReadableGrey(c.text, background);
    EXPECT_GE(rt::ContrastRatio(grey, background), 4.5) << c.background.name().toStdString();
    EXPECT_LT(rt::ContrastRatio(grey, background), 5.0) << "as grey as it can be";
    // Equal channels mean a neutral grey, without a tint from the text or the background.
    EXPECT_EQ(grey.red(), grey.blue());
    EXPECT_EQ(grey.red(), grey.green());
  }
  // Black on white is the largest contrast there is: (1 + 0.05) / (0 + 0.05) = 21. It pins down
  // the scale on which the limits above are measured.
  EXPECT_NEAR(rt::ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(rt::ContrastRatio(QColor(0xbe, 0xbe, 0xbe), Qt::white), 1.9, 0.05) << "the old grey";
}

TEST(KeyMapTest, RuntimeNumbersOfKeys) {
  struct Case {
    int qt;
    Qt::KeyboardModifiers mods;
    int code;
  };
  // The low byte is the key; Shift adds 0x100, Ctrl 0x200 and Alt 0x400. Ctrl+Home is 0x200 + 0x24
  // = 0x224, and Alt+A is 0x400 + 0x41 = 0x441. The keypad modifier adds nothing, and 0 means the
  // key has no number.
  const Case cases[] = {
      {Qt::Key_Up, {}, 0x26},
      {Qt::Key_Down, {}, 0x28},
      {Qt::Key_PageUp, {}, 0x21},
      {Qt::Key_PageDown, {}, 0x22},
      {Qt::Key_Home, Qt::ControlModifier, 0x224},
      {Qt::Key_End, Qt::ControlModifier, 0x223},
      {Qt::Key_Return, {}, 0x0D},
      {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, 0x10D},
      {Qt::Key_Return, Qt::ControlModifier, 0x20D},
      {Qt::Key_Backtab, Qt::ShiftModifier, 0x109},
      {Qt::Key_Escape, {}, 0x1B},
      {Qt::Key_A, Qt::AltModifier, 0x441},
      {Qt::Key_F2, {}, 0x71},
      {Qt::Key_CapsLock, {}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuntimeKeyCode(c.qt, c.mods), c.code) << "Qt key " << std::hex << c.qt;
    // Return and Enter share 0x0D, so the way back can only give Return, and 0 leads back to no
    // key.
    if (c.code != 0 && c.qt != Qt::Key_Enter) {
      EXPECT_EQ(QtKeyOf(c.code), c.qt);
    }
  }
}

TEST(WindowFontTest, DialogUnitsFollowTheFont) {
  const QFont small = WindowFont("MS Sans Serif", 8, 400);
  const QFont large = WindowFont("Arial", 16, 700);
  // QFontInfo describes the font really found on the system, not the one asked for.
  EXPECT_EQ(QFontInfo(large).weight(), 700);
  const FontMetrics s = DialogMetrics(small);
  const FontMetrics l = DialogMetrics(large);
  EXPECT_GT(l.averageCharWidth, s.averageCharWidth);
  EXPECT_GT(l.height, s.height);
  // Four horizontal units are one average character width and eight vertical units one character
  // height.
  EXPECT_EQ(DialogSizeToPixels(4, 8, s), QSize(s.averageCharWidth, s.height));
  // Rounding must not lose a unit on the way back. At an average width of 6, 349 units are 523.5
  // pixels, and the whole number chosen must still convert to 349.
  EXPECT_EQ(PixelSizeToDialog(DialogSizeToPixels(349, 235, s), s), QSize(349, 235));
}

TEST(HelpBrowserTest, PagesShipAndSearchFindsThem) {
  const QString folder = HelpFolder();
  // Everything below reads pages from this folder, so without it the test stops here.
  ASSERT_FALSE(folder.isEmpty());
  HelpBrowser help(folder);
  EXPECT_TRUE(help.Search("tile cascade").contains("frame.html"));
  // The plus sign is part of the key's name and must not break the search.
  EXPECT_TRUE(help.Search("Ctrl+Home").contains("keys.html"));
  EXPECT_TRUE(help.Search("no-such-word-anywhere").isEmpty());
  // A query of blanks finds nothing, rather than every page.
  EXPECT_TRUE(help.Search("   ").isEmpty());
  help.ShowContents();
  EXPECT_TRUE(help.Browser()->toPlainText().contains("RUD Erez Help"));
  help.ShowHowToUse();
  EXPECT_TRUE(help.Browser()->toPlainText().contains("How to use Help"));

  // Esc puts it away, from the page and from the search field alike.
  for (QWidget* focus : {static_cast<QWidget*>(help.Browser()), static_cast<QWidget*>(help.SearchField())}) {
    // The Esc of the previous round hid the window, so it is shown again.
    help.ShowContents();
    // Keyboard focus takes hold only in an active window; without this wait the outcome would
    // depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible());
  }
}

}  // namespace
}  // namespace rt
