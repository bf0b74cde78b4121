#pragma once
// The global search window: looks for a text or a Ruby regular expression in every
// line of every script and lists the lines; a row opens its script with the match
// selected. Modeless and on top; closing only hides it, with its contents kept.
#include <QDialog>

#include "store/SearchRows.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TActions;
class TFindResultsModel;
class TNavigation;
class TScriptStore;

// Runs the command GlobalFind.
class TGlobalFindForm : public QDialog {
  Q_OBJECT
 public:
  TGlobalFindForm(TScriptStore* store, TNavigation* navigation, const TActions& actions, QWidget* mainWindow);

  // A search stops after this long (and when the user stops it), so a pattern that
  // takes for ever cannot hold the program.
  int SearchTimeLimitMs = 30000;
  // The list shows no more rows than this.
  static constexpr int MaxRows = int(TSearchRows::Cap);

  void GlobalFindExecute();  // shows the window, or brings it to the front
  void FindBtnClick();
  void StopBtnClick();
  bool Searching() const { return m_searching; }
  void GotoBtnClick();
  void ResultListItemDblClick();
  void CloseBtnClick();
  // The Script column as wide as the longest name found, up to two fifths of the list.
  void FitScriptColumn();

  QLabel* FindLbl;
  QCheckBox* RegexChBx;
  QCheckBox* CaseSensChBx;
  QLineEdit* ExprEdit;
  QPushButton* FindBtn;
  QPushButton* StopBtn;  // in the place of FindBtn while a search runs long
  QTreeView* ResultList;
  TFindResultsModel* Results;
  QLabel* FindCountLbl;
  QPushButton* GotoBtn;
  QPushButton* CloseBtn;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TScriptStore* Store;
  TNavigation* Navigation;
  // Called between slices of a running search: keeps the windows painted.
  bool searchGoesOn();
  bool allowedWhileSearching(QObject* receiver, QEvent* event);

  bool m_placed = false;  // centred over the main window once, then where the user puts it
  bool m_searching = false;
  bool m_stopAsked = false;
};
