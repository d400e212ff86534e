// The widget a window's controls sit on.  Its size hint is the window's own
// size in pixels: the frame's Tile and Cascade, and every layout that asks,
// then see the window as large as its definition makes it, not as the empty
// widget Qt would assume.

#pragma once

#include <QSize>
#include <QWidget>

namespace rt {

class WindowSurface : public QWidget {
 public:
  explicit WindowSurface(QWidget* parent = nullptr, Qt::WindowFlags flags = {})
      : QWidget(parent, flags) {}

  void SetSizeHint(const QSize& size) {
    if (size == hint_) return;
    hint_ = size;
    updateGeometry();
  }

  QSize sizeHint() const override { return hint_.isValid() ? hint_ : QWidget::sizeHint(); }

 private:
  QSize hint_;
};

}  // namespace rt
