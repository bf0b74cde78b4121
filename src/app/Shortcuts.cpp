#include "app/Shortcuts.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

void TKeyTable::Add(const QKeySequence& key, QAction* command, QAction* gate) {
  if (!key.isEmpty() && command) m_entries.append({key, command, gate});
}

QAction* TKeyTable::Find(const QKeySequence& key) const {
  for (const Entry& e : m_entries)
    if (e.key == key && e.command->isEnabled() && e.command->isVisible() && (!e.gate || e.gate->isVisible()))
      return e.command;
  return nullptr;
}

QKeySequence TKeyTable::KeyOf(const QAction* command) const {
  for (const Entry& e : m_entries)
    if (e.command == command) return e.key;
  return {};
}

QAction* MakeMenuEntry(QAction* command, const QKeySequence& shownKey, QObject* parent, const QString& caption) {
  auto* entry = new QAction(parent);
  auto sync = [entry, command, shownKey, caption] {
    QString text = caption.isEmpty() ? command->text() : caption;
    // QMenu draws what follows a tab as the entry's key.
    if (!shownKey.isEmpty()) text += QLatin1Char('\t') + shownKey.toString(QKeySequence::NativeText);
    entry->setText(text);
    entry->setIcon(command->icon());
    entry->setStatusTip(command->statusTip());
    entry->setEnabled(command->isEnabled());
    entry->setVisible(command->isVisible());
  };
  sync();
  QObject::connect(command, &QAction::changed, entry, sync);
  QObject::connect(entry, &QAction::triggered, command, [command] {
    if (command->isEnabled()) command->trigger();
  });
  return entry;
}

TPopupMenu::TPopupMenu(const QString& name, const QList<TMenuEntryDef>& entries, QWidget* parent) : QMenu(parent) {
  setObjectName(name);
  for (const TMenuEntryDef& e : entries) {
    if (!e.command) {
      addSeparator();
      continue;
    }
    // Owned by the window, so that the entry's hint reaches its status bar.
    addAction(MakeMenuEntry(e.command, e.key, parent ? static_cast<QObject*>(parent) : this, e.caption));
    m_keys.Add(e.key, e.command);
  }
}

TShortcutRouter::TShortcutRouter(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

TShortcutRouter::~TShortcutRouter() {
  if (qApp) qApp->removeEventFilter(this);
}

void TShortcutRouter::Forget(QObject* widget) { m_bindings.remove(static_cast<const QWidget*>(widget)); }

void TShortcutRouter::AttachPopup(QWidget* control, TPopupMenu* popup) {
  Binding& b = m_bindings[control];
  b.popup = popup;
  b.keys = popup->Keys();
  connect(control, &QObject::destroyed, this, &TShortcutRouter::Forget, Qt::UniqueConnection);
}

void TShortcutRouter::SetWindowKeys(QWidget* window, const TKeyTable& keys) {
  m_bindings[window].keys = keys;
  connect(window, &QObject::destroyed, this, &TShortcutRouter::Forget, Qt::UniqueConnection);
}

QKeySequence TShortcutRouter::KeyOf(const QKeyEvent* event) {
  int key = event->key();
  switch (key) {
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
      return {};
    case Qt::Key_Backtab:
      key = Qt::Key_Tab;
      break;  // Shift+Tab arrives as Backtab
    default:
      break;
  }
  Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

QAction* TShortcutRouter::Resolve(QWidget* focus, const QKeySequence& key) const {
  if (key.isEmpty()) return nullptr;
  for (QWidget* w = focus; w; w = w->parentWidget()) {
    auto it = m_bindings.constFind(w);
    if (it != m_bindings.constEnd())
      if (QAction* command = it->keys.Find(key)) return command;
    if (w->isWindow()) break;  // keys of one window never act in another
  }
  return nullptr;
}

bool TShortcutRouter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::ContextMenu) return false;
  if (!watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);

  if (type == QEvent::ContextMenu) {
    const QWidget* control = w;
    if (!m_bindings.contains(control) && w->parentWidget())
      if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
        control = area;
    auto it = m_bindings.constFind(control);
    if (it == m_bindings.constEnd() || !it->popup) return false;
    it->popup->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }

  // An open menu handles its own keys.
  if (QApplication::activePopupWidget()) return false;
  // Seen once, where the key arrives: not again while it travels up to the parents.
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus != w && w->isAncestorOf(focus)) return false;

  QAction* command = Resolve(w, KeyOf(static_cast<QKeyEvent*>(event)));
  if (!command) return false;
  event->accept();
  if (type == QEvent::KeyPress) command->trigger();
  return true;
}
