#pragma once
// The global search window: looks for a text or a Ruby regular expression in every
// line of every script and lists the lines; a row opens its script with the match
// selected. With "Replace with" ticked the list is a preview of replacing every
// match instead, and Replace carries out what is checked. Modeless and on top;
// closing only hides it, with its contents kept.
#include <QDialog>
#include <QStringList>
#include <memory>

#include "store/ReplaceRows.h"
#include "store/SearchRows.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TActions;
class TFindResultsModel;
class TNavigation;
class TReplacePreviewModel;
class TScriptListPanel;
class TScriptStore;
class TScriptReplace;
class TTabHooks;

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

  // Where a replace goes: the list keeps it in its history, the tabs show it.
  void SetReplaceTarget(TScriptListPanel* list, TTabHooks* tabs);

  void GlobalFindExecute();  // shows the window, or brings it to the front
  void FindBtnClick();       // in replace mode, the preview
  void ReplaceChBxClick();
  void ReplaceBtnClick();
  void UndoReplaceBtnClick();
  // What carrying out the checked rows would do, each against the text its script
  // holds now (a tab's unsaved edits included); skipped: the rows whose lines were
  // changed since the preview ("Name: line N").
  std::shared_ptr<TScriptReplace> CheckedReplace(QStringList* skipped);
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
  QPushButton* StopBtn;    // in the place of FindBtn while a search runs long
  QCheckBox* ReplaceChBx;  // "Replace with:": the replace mode
  QLineEdit* ReplaceEdit;
  QTreeView* ResultList;
  TFindResultsModel* Results;
  TReplacePreviewModel* Preview;  // the list's model in replace mode
  QLabel* FindCountLbl;
  QPushButton* ReplaceBtn;
  QPushButton* UndoReplaceBtn;
  QPushButton* GotoBtn;
  QPushButton* CloseBtn;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TScriptStore* Store;
  TNavigation* Navigation;
  TScriptListPanel* List = nullptr;
  TTabHooks* Tabs = nullptr;
  QAction* UndoReplaceAction;
  bool replaceMode() const;
  void showMode();
  void previewReplace();
  void showPreviewCount();
  // Runs a store call that may take long: the hourglass, Stop in place of Find, the
  // time limit, no other input meanwhile.
  template <typename Call>
  auto watched(Call call);
  // Called between slices of a running search: keeps the windows painted.
  bool searchGoesOn();
  bool allowedWhileSearching(QObject* receiver, QEvent* event);

  bool m_placed = false;  // centred over the main window once, then where the user puts it
  bool m_searching = false;
  bool m_applied = false;  // the preview shown was carried out
  QString m_findCount;     // the count of the last search, shown again when the mode comes back
  QString m_appliedCount;
  bool m_stopAsked = false;
};
