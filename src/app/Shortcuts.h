#pragma once
// Menus and keys. Menu entries show a key but register none with Qt: Qt treats two
// active shortcuts for one key as ambiguous and runs neither, and the same key means
// different commands depending on the focus. One application event filter decides
// instead: the context menu of the focused control first, then those of its
// containers from the inside out, up to the window's own keys (main menu and the
// commands' own shortcuts); a key that nothing claims goes to the control.
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

class QAction;
class QKeyEvent;

// Keys and the commands they run. A disabled or hidden command does not claim its
// key, nor does one whose menu (the gate) is hidden.
class TKeyTable {
 public:
  void Add(const QKeySequence& key, QAction* command, QAction* gate = nullptr);
  QAction* Find(const QKeySequence& key) const;
  // The key a command has here; empty when it has none.
  QKeySequence KeyOf(const QAction* command) const;
  bool isEmpty() const { return m_entries.isEmpty(); }

 private:
  struct Entry {
    QKeySequence key;
    QAction* command;
    QAction* gate;
  };
  QList<Entry> m_entries;
};

// A menu entry standing for a command: it shows the command's caption (or its own),
// image, hint and state, and the key given here.
QAction* MakeMenuEntry(QAction* command, const QKeySequence& shownKey, QObject* parent, const QString& caption = {});

// One entry of a menu definition; a null command is a separator.
struct TMenuEntryDef {
  QAction* command;
  QKeySequence key;
  QString caption = {};
};

// A context menu with the keys its entries carry.
class TPopupMenu : public QMenu {
  Q_OBJECT
 public:
  TPopupMenu(const QString& name, const QList<TMenuEntryDef>& entries, QWidget* parent);
  const TKeyTable& Keys() const { return m_keys; }

 private:
  TKeyTable m_keys;
};

class TShortcutRouter : public QObject {
  Q_OBJECT
 public:
  explicit TShortcutRouter(QObject* parent = nullptr);
  ~TShortcutRouter() override;

  // The context menu of a control, with its keys: one call per control.
  void AttachPopup(QWidget* control, TPopupMenu* popup);
  // The keys of a window itself (main menu and own shortcuts); checked last.
  void SetWindowKeys(QWidget* window, const TKeyTable& keys);

  // The command a key runs with focus in this control, or null.
  QAction* Resolve(QWidget* focus, const QKeySequence& key) const;
  static QKeySequence KeyOf(const QKeyEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Binding {
    QPointer<TPopupMenu> popup;
    TKeyTable keys;
  };
  void Forget(QObject* widget);
  QHash<const QWidget*, Binding> m_bindings;
};
