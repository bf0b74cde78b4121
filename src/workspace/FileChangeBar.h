#pragma once
// The bar above the script tabs that says another program changed the script file,
// with what the user can do about it. It takes no keyboard focus when it shows, so
// typing goes on.
#include <QFrame>

#include "workspace/ScriptFileGuard.h"

class QLabel;
class QPushButton;

class TFileChangeBar : public QFrame {
  Q_OBJECT
 public:
  explicit TFileChangeBar(QWidget* parent = nullptr);
  // Hidden for Notice::None; fileName is the script file's own name. The words follow
  // the cause, the buttons the notice.
  void ShowNotice(TScriptFileGuard::Notice notice, TScriptFileGuard::Cause cause, const QString& fileName,
                  bool replacedByFolder = false);

  QLabel* Text;
  QPushButton* ReloadBtn;      // "Reload"
  QPushButton* KeepMineBtn;    // "Keep mine"
  QPushButton* SaveAgainBtn;   // "Save it again"
  QPushButton* ReloadFileBtn;  // "Reload the file"

 signals:
  void Reload();
  void KeepMine();
  void SaveAgain();
};
