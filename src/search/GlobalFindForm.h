#pragma once
// The global search window: looks for a text or a Ruby regular expression in every
// line of every script and lists the lines; a row opens its script with the match
// selected. Modeless and on top; closing only hides it, with its contents kept.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TActions;
class TFindResultsModel;
class TNavigation;
class TRubyEval;

// Runs the command GlobalFind.
class TGlobalFindForm : public QDialog {
  Q_OBJECT
 public:
  TGlobalFindForm(TRubyEval* ruby, TNavigation* navigation, const TActions& actions, QWidget* mainWindow);

  void GlobalFindExecute();  // shows the window, or brings it to the front
  void FindBtnClick();
  void GotoBtnClick();
  void ResultListItemDblClick();
  void CloseBtnClick();

  QLabel* FindLbl;
  QCheckBox* RegexChBx;
  QCheckBox* CaseSensChBx;
  QLineEdit* ExprEdit;
  QPushButton* FindBtn;
  QTreeView* ResultList;
  TFindResultsModel* Results;
  QLabel* FindCountLbl;
  QPushButton* GotoBtn;
  QPushButton* CloseBtn;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TRubyEval* Ruby;
  TNavigation* Navigation;
  bool m_placed = false;  // centred over the main window once, then where the user puts it
};
