#include "ui/InputBlock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {
// Tool tips and popups close themselves; windows the user could close do not.
bool closesItself(const QObject* receiver) {
  if (!receiver->isWidgetType()) return true;
  const Qt::WindowType type = static_cast<const QWidget*>(receiver)->windowType();
  return type == Qt::ToolTip || type == Qt::Popup || type == Qt::SplashScreen;
}
}  // namespace

TInputBlock::TInputBlock(Allow allow) : m_allow(std::move(allow)) {
  // The filter installed last sees every event first, before the key routing.
  QCoreApplication::instance()->installEventFilter(this);
}

TInputBlock::~TInputBlock() { QCoreApplication::instance()->removeEventFilter(this); }

bool TInputBlock::IsInput(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:  // closing the main window would close the project meanwhile
      return true;
    default:
      return false;
  }
}

bool TInputBlock::eventFilter(QObject* watched, QEvent* event) {
  if (!IsInput(event) || (m_allow && m_allow(watched, event))) return false;
  if (event->type() == QEvent::Close && closesItself(watched)) return false;
  event->ignore();  // a close request refused, a key not taken
  return true;
}
