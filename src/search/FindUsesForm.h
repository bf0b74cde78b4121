#pragma once
// The uses of a name, listed as Global Find lists its rows (the same list and
// model): script, line and the line itself; a row opens its script with the use
// selected. Modeless and on top; closing only hides it.
#include <QDialog>

#include "search/FindResults.h"

class QLabel;
class QPushButton;
class QTreeView;
class TNavigation;

class TFindUsesForm : public QDialog {
  Q_OBJECT
 public:
  TFindUsesForm(TNavigation* navigation, QWidget* mainWindow);

  // Shows the uses of name, replacing what was listed.
  void ShowUses(const QByteArray& name, TSearchRows rows);
  void GotoBtnClick();

  QTreeView* ResultList;
  TFindResultsModel* Results;
  QLabel* CountLbl;
  QPushButton* GotoBtn;
  QPushButton* CloseBtn;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TNavigation* Navigation;
  bool m_placed = false;
};
