#pragma once
// The Problems window: every error and note of the collection (script, line,
// message), kept current as the background check goes on; a row opens its script
// at the place, as Global Find opens a find. Modeless; closing only hides it.
#include <QDialog>

class QLabel;
class QPushButton;
class QTreeView;
class TActions;
class TNavigation;
class TProblemsCheck;
class TProblemsModel;

// Runs the command CheckAll.
class TProblemsForm : public QDialog {
  Q_OBJECT
 public:
  TProblemsForm(TProblemsCheck& check, TNavigation& navigation, const TActions& actions, QWidget* mainWindow);

  void CheckAllExecute();  // every script anew, and the window shows
  void GotoBtnClick();
  void CloseBtnClick();

  QTreeView* ProblemList;
  TProblemsModel* Problems;
  QLabel* CountLbl;
  QPushButton* GotoBtn;
  QPushButton* CheckBtn;
  QPushButton* CloseBtn;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();

  TProblemsCheck& Check;
  TNavigation& Navigation;
  bool m_placed = false;
};
