#include "runtime/qt/qt_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

#include "runtime/data/utf8.h"
#include "runtime/qt/paged_list.h"
#include "runtime/qt/runtime_look.h"
#include "runtime/ui/format/picture.h"

// RawInput is filled with designated initializers; the fields left out keep
// their defaults, which is what GCC's -Wextra would warn about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// The controls of a window: made from their state, brought up to date,
// placed in dialog units, and wired to report what the user does.

namespace rt {

namespace {

bool Defaulted(int v) { return v == kDefault; }

QPixmap ImageOf(const std::string& reference, QSize size) {
  const int side = std::max(16, std::min({size.width(), size.height(), 32}));
  if (const int icon = RuntimeIconNumber(reference)) {
    return StandardIconOf(icon).pixmap(side, side);
  }
  const QString path = QString::fromStdString(reference);
  if (!path.isEmpty() && QFileInfo::exists(path)) {
    return QPixmap(path).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return QPixmap();
}

}  // namespace

namespace {

// An entry over a list cell shows its text where the cell does, so the
// value does not jump when an edit starts: aligned as the column, at its
// indent (the entry's own frame and margin count towards it).
void AlignAsColumn(QLineEdit* edit, const PagedList& list, int column) {
  const Qt::Alignment align = list.ColumnAlignment(column);
  edit->setAlignment(align | Qt::AlignVCenter);
  QStyleOptionFrame opt;
  opt.initFrom(edit);
  opt.rect = edit->rect();
  opt.lineWidth = edit->hasFrame()
                      ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit)
                      : 0;
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
  constexpr int kLineEditMargin = 2;  // QLineEdit's own, inside its contents
  const int indent = list.ColumnIndent(column);
  QMargins margins;
  if (align & Qt::AlignRight) {
    // Right aligned, the entry keeps room for the cursor after the text.
    const int cursor = edit->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, edit);
    const int inner = edit->width() - 1 - contents.right() + kLineEditMargin + cursor;
    margins.setRight(std::max(0, indent - inner));
  } else if (align & Qt::AlignLeft) {
    margins.setLeft(std::max(0, indent - contents.left() - kLineEditMargin));
  }
  edit->setTextMargins(margins);
}

// Tabs as narrow as a desktop draws them, with padding pixels of room
// either side of their text.
QString TabStyle(int padding) {
  return QStringLiteral(
             "QTabBar::tab { padding: 2px %1px; margin-right: 1px; border: 1px solid palette(mid);"
             " border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px;"
             " background: palette(button); }"
             "QTabBar::tab:selected { background: palette(window); margin-top: -2px; }")
      .arg(padding);
}

constexpr int kTabPadding = 6;

}  // namespace

void QtWindow::FitTabs(int sheet) {
  auto* tabs = qobject_cast<QTabWidget*>(Control(sheet));
  const ControlState* s = state_->Control(sheet);
  if (tabs == nullptr || s == nullptr) return;
  // Window definitions put prompts and entries in the tab row, right of the
  // last tab: the tabs must end before the first of them, at the window's
  // font, so their text margins give way first.
  std::vector<int> tabsOfSheet;
  for (const ControlState& c : state_->controls) {
    if (c.type == ControlType::Tab && c.parent == sheet) tabsOfSheet.push_back(c.number);
  }
  const QRect sheetAt = tabs->geometry();
  int room = sheetAt.width();
  for (const ControlState& c : state_->controls) {
    if (std::find(tabsOfSheet.begin(), tabsOfSheet.end(), c.parent) == tabsOfSheet.end()) continue;
    QWidget* w = Control(c.number);
    if (w == nullptr || c.placement.list != 0) continue;
    const QRect at = PixelRect(c.at, w);
    const bool inTabRow = at.top() < sheetAt.top() + tabs->tabBar()->sizeHint().height();
    if (inTabRow && at.left() > sheetAt.left()) room = std::min(room, at.left() - sheetAt.left());
  }
  // The tab bar starts a little inside the sheet (the style's offset).
  const int offset = tabs->style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, tabs);
  room -= std::max(0, offset);
  for (int padding = kTabPadding; padding >= 1; --padding) {
    tabs->tabBar()->setStyleSheet(TabStyle(padding));
    if (tabs->tabBar()->sizeHint().width() <= room) break;
  }
}

QRect QtWindow::PixelRect(const Rect& at, QWidget* widget) const {
  QSize hint = widget ? widget->sizeHint() : QSize(0, 0);
  const int x = Defaulted(at.x) ? 0 : DialogUnitsToPixelsX(at.x, units_);
  const int y = Defaulted(at.y) ? 0 : DialogUnitsToPixelsY(at.y, units_);
  const int w = Defaulted(at.width) ? hint.width() : DialogUnitsToPixelsX(at.width, units_);
  const int h = Defaulted(at.height) ? hint.height() : DialogUnitsToPixelsY(at.height, units_);
  return QRect(x, y, std::max(0, w), std::max(0, h));
}

QWidget* QtWindow::CreateControl(const ControlState& c) {
  QWidget* w = nullptr;
  const int number = c.number;
  switch (c.type) {
    case ControlType::Prompt: {
      auto* label = new QLabel(surface_);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      w = label;
      break;
    }
    case ControlType::Image: {
      auto* label = new QLabel(surface_);
      label->setAlignment(Qt::AlignCenter);
      w = label;
      break;
    }
    case ControlType::Entry: {
      auto* edit = new QLineEdit(surface_);
      const Picture picture = Picture::Parse(c.picture);
      const size_t bytes = picture.kind == PictureKind::String && picture.width > 0 ? picture.width : 0;
      connect(edit, &QLineEdit::textEdited, this, [this, number, edit, bytes](const QString& text) {
        std::string now = text.toStdString();
        if (bytes != 0 && now.size() > bytes) {
          // The field holds bytes, not characters: what does not fit is
          // refused here, after the last whole character, so the widget
          // never shows more than the program keeps.
          now.resize(Utf8Prefix(now, bytes));
          const QString kept = QString::fromStdString(now);
          const int cursor = std::min(edit->cursorPosition(), static_cast<int>(kept.size()));
          edit->setText(kept);
          edit->setCursorPosition(cursor);
          QApplication::beep();
        }
        typed_[number].push_back(now);
        Send(RawInput{.kind = InputKind::Text, .control = number, .text = now});
      });
      w = edit;
      break;
    }
    case ControlType::Button: {
      auto* button = new QPushButton(surface_);
      button->setAutoDefault(false);
      connect(button, &QPushButton::clicked, this, [this, number] {
        Send(RawInput{.kind = InputKind::Click, .control = number});
      });
      w = button;
      break;
    }
    case ControlType::Check: {
      auto* check = new QCheckBox(surface_);
      // The runtime decides the state: a click is input, and the box shows
      // what the model says once the change comes back.
      connect(check, &QCheckBox::clicked, this, [this, number, check] {
        if (applying_ > 0) return;
        check->setChecked(!check->isChecked());
        Send(RawInput{.kind = InputKind::Click, .control = number});
      });
      w = check;
      break;
    }
    case ControlType::Group: {
      w = new QGroupBox(surface_);
      w->setFocusPolicy(Qt::NoFocus);
      break;
    }
    case ControlType::Sheet: {
      auto* tabs = new QTabWidget(surface_);
      tabs->setFocusPolicy(Qt::TabFocus);
      tabs->tabBar()->setStyleSheet(TabStyle(kTabPadding));
      connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
        if (applying_ > 0 || index < 0) return;
        const int tab = tabs->widget(index)->property(kControlProperty).toInt();
        Send(RawInput{.kind = InputKind::ChooseTab, .control = tab});
      });
      w = tabs;
      break;
    }
    case ControlType::List: {
      auto* list = new PagedList(surface_);
      connect(list, &PagedList::mousePressed, this,
              [this, number](Qt::MouseButton button, bool doubleClick, long row, int column,
                             int zone) {
                InputKind kind = doubleClick ? InputKind::DoubleClick : InputKind::Click;
                if (button == Qt::RightButton) kind = InputKind::RightClick;
                else if (button != Qt::LeftButton) return;
                Send(RawInput{.kind = kind, .control = number, .row = row, .column = column,
                              .zone = zone});
              });
      connect(list, &PagedList::wheelTurned, this, [this, number](int notches) {
        Send(RawInput{.kind = InputKind::Wheel, .control = number, .delta = notches});
      });
      connect(list, &PagedList::scrollPartPressed, this, [this, number](ScrollPart part) {
        Send(RawInput{.kind = InputKind::ScrollBar, .control = number, .part = part});
      });
      connect(list, &PagedList::thumbReleased, this, [this, number](int position) {
        Send(RawInput{.kind = InputKind::Thumb, .control = number, .position = position});
      });
      w = list;
      break;
    }
    case ControlType::Tab:
    case ControlType::Menu:
    case ControlType::Item:
      return nullptr;  // tabs live in their sheet, menus in the menu bar
  }
  w->setProperty(kControlProperty, number);
  w->installEventFilter(this);
  return w;
}

void QtWindow::RemoveControl(int number) {
  auto it = controls_.find(number);
  if (it == controls_.end()) {
    // A tab: its sheet rebuilds without it.
    return;
  }
  if (it->second) {
    if (auto* list = qobject_cast<PagedList*>(it->second->parentWidget())) {
      list->RemoveFromCell(it->second);
    }
    delete it->second.data();
  }
  controls_.erase(it);
  typed_.erase(number);
}

void QtWindow::PlaceControl(const ControlState& c, QWidget* w) {
  if (c.placement.list != 0) {
    if (auto* list = qobject_cast<PagedList*>(Control(c.placement.list))) {
      if (c.visible) {
        list->PlaceOverCell(w, c.placement.row, c.placement.column);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) AlignAsColumn(edit, *list, c.placement.column);
      } else {
        list->RemoveFromCell(w);
        w->hide();
      }
      return;
    }
  }
  QWidget* home = HomeOf(c);
  if (w->parentWidget() != home) {
    if (auto* list = qobject_cast<PagedList*>(w->parentWidget())) list->RemoveFromCell(w);
    w->setParent(home);
  }
  // The kept row of a window scrolled inside itself starts lower down.
  w->setGeometry(PixelRect(c.at, w).translated(0, home == surface_ ? 0 : -keptRowTop_));
  w->setVisible(c.visible);
}

void QtWindow::ApplyControl(const ControlState& c) {
  if (frameWindow_) return;  // the frame shows no controls of its own
  if (c.type == ControlType::Tab) {
    RebuildTabs(c.parent);
    return;
  }
  QWidget* w = Control(c.number);
  if (w == nullptr) {
    w = CreateControl(c);
    if (w == nullptr) return;
    controls_[c.number] = w;
  }
  const QString text = QString::fromStdString(c.text);
  switch (c.type) {
    case ControlType::Prompt:
      static_cast<QLabel*>(w)->setText(text);
      break;
    case ControlType::Image: {
      auto* label = static_cast<QLabel*>(w);
      label->setPixmap(ImageOf(c.text, PixelRect(c.at, w).size()));
      break;
    }
    case ControlType::Entry: {
      auto* edit = static_cast<QLineEdit*>(w);
      const Picture picture = Picture::Parse(c.picture);
      // A string shows without the blanks that pad it to its picture, or
      // the padding would fill the entry and leave no room to type.
      auto unpadded = [&picture](std::string s) {
        if (picture.kind == PictureKind::String) {
          while (!s.empty() && s.back() == ' ') s.pop_back();
        }
        return s;
      };
      const std::string shown = unpadded(c.text);
      const QString shownText = QString::fromStdString(shown);
      const bool widgetShows = unpadded(edit->text().toStdString()) == shown;
      std::deque<std::string>& sent = typed_[c.number];
      // A blank the user typed at the end is the same value as the padding
      // the runtime echoes: it must not be taken back while they type on.
      auto echoed = std::find_if(sent.begin(), sent.end(),
                                 [&](const std::string& s) { return unpadded(s) == shown; });
      if (echoed != sent.end()) {
        // The runtime caught up with what was typed; newer keystrokes may
        // be on their way, so the widget keeps what it has.
        sent.erase(sent.begin(), echoed + 1);
        if (sent.empty() && !widgetShows) edit->setText(shownText);
      } else {
        sent.clear();
        if (!widgetShows) edit->setText(shownText);
      }
      edit->setReadOnly(c.readOnly);
      // Setting the length sets the text again, which drops a selection:
      // an entry reached by its letter lost the selected value the user
      // means to type over when the runtime echoed the focus.
      const int maxLength = picture.kind == PictureKind::String && picture.width > 0 ? picture.width : 32767;
      if (edit->maxLength() != maxLength) edit->setMaxLength(maxLength);
      break;
    }
    case ControlType::Button: {
      auto* button = static_cast<QPushButton*>(w);
      button->setText(text);
      button->setDefault(c.isDefault);
      if (!c.icon.empty()) {
        if (const int icon = RuntimeIconNumber(c.icon)) button->setIcon(StandardIconOf(icon));
      }
      break;
    }
    case ControlType::Check: {
      auto* check = static_cast<QCheckBox*>(w);
      check->setText(text);
      check->setChecked(c.selected != 0);
      break;
    }
    case ControlType::Group:
      static_cast<QGroupBox*>(w)->setTitle(text);
      break;
    case ControlType::Sheet:
      RebuildTabs(c.number);
      break;
    case ControlType::List:
      static_cast<PagedList*>(w)->SetState(c.list);
      break;
    default: break;
  }
  w->setEnabled(!c.disabled);
  w->setToolTip(QString::fromStdString(c.tip));
  PlaceControl(c, w);
}

void QtWindow::RebuildTabs(int sheet) {
  auto* tabs = qobject_cast<QTabWidget*>(Control(sheet));
  const ControlState* s = state_->Control(sheet);
  if (tabs == nullptr || s == nullptr) return;
  std::vector<const ControlState*> wanted;
  for (const ControlState& c : state_->controls) {
    if (c.type == ControlType::Tab && c.parent == sheet) wanted.push_back(&c);
  }
  ApplyScope guard(applying_);
  while (tabs->count() > static_cast<int>(wanted.size())) {
    QWidget* page = tabs->widget(tabs->count() - 1);
    tabs->removeTab(tabs->count() - 1);
    delete page;
  }
  for (size_t i = 0; i < wanted.size(); ++i) {
    const int index = static_cast<int>(i);
    if (index >= tabs->count()) {
      auto* page = new QWidget;
      page->setFocusPolicy(Qt::NoFocus);
      tabs->addTab(page, QString());
    }
    tabs->widget(index)->setProperty(kControlProperty, wanted[i]->number);
    tabs->setTabText(index, QString::fromStdString(wanted[i]->text));
    tabs->setTabEnabled(index, !wanted[i]->disabled);
    tabs->setTabVisible(index, !wanted[i]->hidden);
    tabs->setTabToolTip(index, QString::fromStdString(wanted[i]->tip));
  }
  const int current = static_cast<int>(s->selected) - 1;
  if (current >= 0 && current < tabs->count()) tabs->setCurrentIndex(current);
}

void QtWindow::FinishControls() {
  for (const ControlState& c : state_->controls) {
    if (c.type == ControlType::Sheet) FitTabs(c.number);
  }
  // Sheets and groups lie under the controls drawn over them.
  for (const ControlState& c : state_->controls) {
    if (c.type == ControlType::Group) {
      if (QWidget* w = Control(c.number)) w->lower();
    }
  }
  for (const ControlState& c : state_->controls) {
    if (c.type == ControlType::Sheet) {
      if (QWidget* w = Control(c.number)) w->lower();
    }
  }
  // A prompt's mnemonic moves the focus to the control after it.
  for (size_t i = 0; i < state_->controls.size(); ++i) {
    const ControlState& c = state_->controls[i];
    if (c.type != ControlType::Prompt) continue;
    auto* label = qobject_cast<QLabel*>(Control(c.number));
    if (!label) continue;
    QWidget* buddy = nullptr;
    for (size_t j = i + 1; j < state_->controls.size() && !buddy; ++j) {
      const ControlState& next = state_->controls[j];
      if (next.type == ControlType::Entry || next.type == ControlType::List ||
          next.type == ControlType::Button) {
        buddy = Control(next.number);
      }
    }
    label->setBuddy(buddy);
  }
}

}  // namespace rt
