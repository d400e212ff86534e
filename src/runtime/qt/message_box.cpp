#include "runtime/qt/message_box.h"

#include <QAbstractButton>

#include "runtime/qt/runtime_look.h"

namespace rt {

int ShownButtons(int buttons) {
  buttons &= 0xFF;
  return buttons == 0 ? 1 : buttons;
}

static int DefaultCode(const MessageBoxRequest& request) {
  const int shown = ShownButtons(request.buttons);
  if (request.defaultButton & shown) return request.defaultButton;
  return shown & -shown;  // the lowest code shown
}

QMessageBox* NewMessageBox(QWidget* parent, const MessageBoxRequest& request) {
  auto* box = new QMessageBox(parent);
  // A dialog of the window that asks: a caption and a close box, nothing to
  // minimise or maximise, whatever the window manager would add.
  box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint);
  box->setAttribute(Qt::WA_DeleteOnClose, false);
  box->setWindowTitle(QString::fromStdString(request.caption));
  box->setText(QString::fromStdString(request.text));
  box->setIcon(MessageIconOf(request.icon));
  const int shown = ShownButtons(request.buttons);
  QMessageBox::StandardButtons set;
  for (int code = 1; code <= 128; code <<= 1) {
    if (shown & code) set |= StandardButtonOf(code);
  }
  box->setStandardButtons(set);
  box->setDefaultButton(StandardButtonOf(DefaultCode(request)));
  // Esc answers Cancel when there is one, else the lone button; otherwise
  // the user has to choose.
  if (shown & 64) {
    box->setEscapeButton(QMessageBox::Cancel);
  } else if ((shown & (shown - 1)) == 0) {
    box->setEscapeButton(StandardButtonOf(shown));
  }
  return box;
}

int MessageAnswer(const QMessageBox& box, const MessageBoxRequest& request) {
  if (QAbstractButton* clicked = box.clickedButton()) {
    const int code = ButtonCodeOf(box.standardButton(clicked));
    if (code != 0) return code;
  }
  return DefaultCode(request);
}

}  // namespace rt
