#pragma once
// Ctrl+click on a name in the editor: the caret goes there and Clicked asks for its
// definition (the window opens it). A plain click stays the editor's.
#include <QPointer>
#include <QWidget>

#include "editor/SciComponent.h"

class TSciCodeLinks : public TSciComponent {
  Q_OBJECT
 public:
  using TSciComponent::TSciComponent;

 signals:
  void Clicked();

 protected:
  void Attached() override;
  void Detached() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> m_viewport;
};
