#pragma once
// Where the program's dialogs appear: centred over the window they belong to.
#include <QWidget>

inline void CentreOver(QWidget* window, const QWidget* owner) {
  if (!owner) return;
  const QRect frame = window->frameGeometry();
  window->move(owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
}
