#pragma once
// A behaviour attached to the editor (brace highlighting, kept indentation, call
// tips, search): the editor hands each attached component the notifications it
// gets, the component attached last first, so a later one can act before the
// ones it builds on.
#include <QObject>
#include <QPointer>

#include "editor/Scintilla.h"

class QKeyEvent;

class TSciComponent : public QObject {
  Q_OBJECT
 public:
  explicit TSciComponent(QObject* parent = nullptr) : QObject(parent) {}
  ~TSciComponent() override;

  TScintilla* Editor() const { return m_editor; }
  // Attaches to an editor (detaching from the one before); null detaches.
  void SetEditor(TScintilla* editor);

 protected:
  friend class TScintilla;
  virtual void Attached() {}
  virtual void Detached() {}
  // SCN_CHARADDED, SCN_CALLTIPCLICK (1 up arrow, 2 down arrow, 0 elsewhere), SCN_UPDATEUI.
  virtual void CharAdded(int /*ch*/) {}
  virtual void CallTipClicked(int /*part*/) {}
  virtual void UpdateUi(int /*updated*/) {}
  // A key pressed in the editor, before the editor acts on it; true takes it.
  virtual bool KeyPressed(const QKeyEvent* /*key*/) { return false; }

 private:
  QPointer<TScintilla> m_editor;
};
