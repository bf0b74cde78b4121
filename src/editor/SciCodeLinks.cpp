#include "editor/SciCodeLinks.h"

#include <QMouseEvent>

void TSciCodeLinks::Attached() {
  m_viewport = Editor()->viewport();
  m_viewport->installEventFilter(this);
}

void TSciCodeLinks::Detached() {
  if (m_viewport) m_viewport->removeEventFilter(this);
  m_viewport = nullptr;
}

bool TSciCodeLinks::eventFilter(QObject* watched, QEvent* event) {
  TScintilla* e = Editor();
  if (!e || watched != e->viewport() || event->type() != QEvent::MouseButtonPress) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::ControlModifier || !e->isEnabled()) return false;
  const QPoint at = mouse->position().toPoint();
  const long position = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, at.x(), long(at.y()));
  if (position < 0) return false;  // past a line's end: the editor's own click
  e->setFocus(Qt::MouseFocusReason);
  e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(position));
  emit Clicked();
  return true;
}
