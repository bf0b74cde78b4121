#include "search/GlobalFindForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "search/FindResults.h"
#include "store/ScriptStore.h"
#include "ui/Commands.h"
#include "ui/InputBlock.h"
#include "ui/Messages.h"
#include "ui/UiFonts.h"
#include "ui/WindowPlace.h"
#include "workspace/Navigation.h"

TGlobalFindForm::TGlobalFindForm(TScriptStore* store, TNavigation* navigation, const TActions& actions,
                                 QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint), Store(store), Navigation(navigation) {
  setObjectName(QStringLiteral("GlobalFindForm"));
  setWindowTitle(QStringLiteral("Global Find"));
  setFont(UiFonts::Tahoma(11));
  setWindowOpacity(192.0 / 255.0);
  setModal(false);
  setSizeGripEnabled(true);
  // Wide enough to read a script's name and its line beside it.
  resize(600, 440);
  setMinimumWidth(245);

  FindLbl = new QLabel(QStringLiteral("Expression:"), this);
  FindLbl->setObjectName(QStringLiteral("FindLbl"));
  RegexChBx = new QCheckBox(QStringLiteral("RegExp"), this);
  RegexChBx->setObjectName(QStringLiteral("RegexChBx"));
  RegexChBx->setToolTip(
      QStringLiteral("Select this if your search term is a regular expression (excluding the outer slashes)"));
  CaseSensChBx = new QCheckBox(QStringLiteral("Case sensitive"), this);
  CaseSensChBx->setObjectName(QStringLiteral("CaseSensChBx"));
  CaseSensChBx->setToolTip(QStringLiteral("Select this if you want to match the text case sensitive"));

  ExprEdit = new QLineEdit(this);
  ExprEdit->setObjectName(QStringLiteral("ExprEdit"));
  ExprEdit->setToolTip(QStringLiteral(
      "Enter search term or RegExp here. You can take advantage of the complete Ruby RegExp span"));
  FindLbl->setBuddy(ExprEdit);
  FindBtn = new QPushButton(QStringLiteral("Find"), this);
  FindBtn->setObjectName(QStringLiteral("FindBtn"));
  FindBtn->setToolTip(QStringLiteral("Click here to start searching through all scripts"));
  FindBtn->setDefault(true);
  StopBtn = new QPushButton(QStringLiteral("Stop"), this);
  StopBtn->setObjectName(QStringLiteral("StopBtn"));
  StopBtn->setToolTip(QStringLiteral("Stop the search (Esc)"));
  StopBtn->setAutoDefault(false);
  StopBtn->hide();

  Results = new TFindResultsModel(this);
  ResultList = new QTreeView(this);
  ResultList->setObjectName(QStringLiteral("ResultList"));
  ResultList->setToolTip(QStringLiteral("This is the result list. It will be populated after search is complete"));
  ResultList->setModel(Results);
  ResultList->setRootIsDecorated(false);
  ResultList->setItemsExpandable(false);
  ResultList->setUniformRowHeights(true);  // no row is measured on its own
  ResultList->setAllColumnsShowFocus(true);
  ResultList->setSelectionBehavior(QAbstractItemView::SelectRows);
  ResultList->setSelectionMode(QAbstractItemView::SingleSelection);
  ResultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ResultList->setTextElideMode(Qt::ElideRight);
  ResultList->setFont(UiFonts::Verdana(9));
  QHeaderView* header = ResultList->header();
  header->setFont(UiFonts::Verdana(9));
  header->setSectionsMovable(false);
  header->setStretchLastSection(true);  // the marked line takes what is left
  header->resizeSection(TFindResultsModel::ScriptColumn, 150);
  header->resizeSection(TFindResultsModel::LineColumn, 50);
  // A click on a column's header sorts by it; a new search shows its own order.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  header->setSortIndicatorShown(true);
  ResultList->setSortingEnabled(true);
  ResultList->installEventFilter(this);

  FindCountLbl = new QLabel(this);
  FindCountLbl->setObjectName(QStringLiteral("FindCountLbl"));
  FindCountLbl->setWordWrap(true);  // on a line of its own, whole however narrow the window
  GotoBtn = new QPushButton(QStringLiteral("Open script"), this);
  GotoBtn->setObjectName(QStringLiteral("GotoBtn"));
  GotoBtn->setToolTip(QStringLiteral("Click here to open the selected result in the editor"));
  GotoBtn->setAutoDefault(false);
  CloseBtn = new QPushButton(QStringLiteral("Close Results"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  CloseBtn->setToolTip(QStringLiteral("Close the search results window"));
  CloseBtn->setAutoDefault(false);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  auto* top = new QHBoxLayout;
  top->addWidget(FindLbl);
  top->addWidget(RegexChBx);
  top->addStretch(1);
  top->addWidget(CaseSensChBx);
  layout->addLayout(top, 0, 0, 1, 2);
  layout->addWidget(ExprEdit, 1, 0);
  layout->addWidget(FindBtn, 1, 1);
  layout->addWidget(StopBtn, 1, 1);
  layout->addWidget(ResultList, 2, 0, 1, 2);
  layout->addWidget(FindCountLbl, 3, 0, 1, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(GotoBtn);
  bottom->addWidget(CloseBtn);
  layout->addLayout(bottom, 4, 0, 1, 2);
  layout->setRowStretch(2, 1);
  layout->setColumnStretch(0, 1);

  connect(FindBtn, &QPushButton::clicked, this, &TGlobalFindForm::FindBtnClick);
  connect(StopBtn, &QPushButton::clicked, this, &TGlobalFindForm::StopBtnClick);
  connect(GotoBtn, &QPushButton::clicked, this, &TGlobalFindForm::GotoBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &TGlobalFindForm::CloseBtnClick);
  connect(ResultList, &QTreeView::doubleClicked, this, &TGlobalFindForm::ResultListItemDblClick);
  connect(actions[Cmd::GlobalFind], &QAction::triggered, this, &TGlobalFindForm::GlobalFindExecute);
}

void TGlobalFindForm::GlobalFindExecute() {
  if (!m_placed) {
    CentreOver(this, parentWidget());
    m_placed = true;
  }
  show();
  raise();
  activateWindow();
  ExprEdit->setFocus();
}

void TGlobalFindForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ExprEdit->setFocus();
}

namespace {
QString seconds(int ms) { return QString::number(ms / 1000.0); }
}  // namespace

void TGlobalFindForm::FindBtnClick() {
  if (m_searching) return;
  const TSearchQuery query{ExprEdit->text().toUtf8(), RegexChBx->isChecked(), CaseSensChBx->isChecked()};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_searching = true;
  m_stopAsked = false;
  TEvalWatch watch;
  watch.timeLimitMs = SearchTimeLimitMs;
  watch.keepGoing = [this] { return searchGoesOn(); };
  // The last search's rows go first: the list would otherwise hold two searches'
  // rows at their largest while the new one is made.
  Results->SetRows({});
  TStoreResult<TSearchRows> found;
  {
    const TInputBlock block([this](QObject* r, QEvent* e) { return allowedWhileSearching(r, e); });
    found = Store->Search(query, watch);
  }
  const bool stopped = found.Fault == EStoreFault::Stopped || found.Fault == EStoreFault::TimedOut;
  QStringList damaged;
  for (const TSearchRows::TDamaged& d : found.Value.Damaged())
    damaged << QStringLiteral("%1 (id %2)").arg(QString::fromUtf8(d.Name), QString::fromLatin1(d.Id));
  ResultList->header()->setSortIndicator(-1, Qt::AscendingOrder);
  const qsizetype total = found.Value.Count();
  // The store gives the first rows of a search that matched more lines.
  const bool capped = found.Value.Capped();
  Results->SetRows(std::move(found.Value));
  FitScriptColumn();
  if (stopped)
    FindCountLbl->setText(QStringLiteral("Search stopped"));
  else if (capped || total > MaxRows)
    FindCountLbl->setText(QStringLiteral("More than 100,000 finds, the first 100,000 shown"));
  else
    FindCountLbl->setText(QStringLiteral("%1 finds").arg(total));
  StopBtn->hide();
  FindBtn->show();
  m_searching = false;
  QApplication::restoreOverrideCursor();
  if (found.Fault == EStoreFault::TimedOut)
    Messages::Show(FormatMessage(Msg::SearchTimedOut, seconds(SearchTimeLimitMs)));
  else if (found.Fault == EStoreFault::Stopped)
    return;  // the user asked for it
  else if (!found)
    Messages::Show(QString::fromUtf8(Msg::SearchFailed));
  else if (!damaged.isEmpty())  // the rows are not all there are
    Messages::Show(FormatMessage(Msg::SearchPassedOver, damaged.join(QLatin1Char('\n'))));
}

bool TGlobalFindForm::searchGoesOn() {
  // Still searching after a slice: the Stop button stands in for Find.
  if (!StopBtn->isVisible()) {
    const bool focused = FindBtn->hasFocus();
    FindBtn->hide();
    StopBtn->show();
    if (focused) StopBtn->setFocus();
    FindCountLbl->setText(QStringLiteral("Searching..."));  // the rows shown are the last search's
  }
  // Only painting and the like: the input block lets no command start.
  QApplication::processEvents(QEventLoop::AllEvents, 20);
  return !m_stopAsked;
}

bool TGlobalFindForm::allowedWhileSearching(QObject* receiver, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    StopBtnClick();
    return false;  // taken here: it does not close the window
  }
  // The Stop button takes its clicks and its Space key.
  return receiver == StopBtn;
}

void TGlobalFindForm::StopBtnClick() {
  if (m_searching) m_stopAsked = true;
}

void TGlobalFindForm::GotoBtnClick() {
  const QModelIndexList selected = ResultList->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  const TSearchRows& rows = Results->Rows();
  const qsizetype r = Results->Row(selected.first().row());
  const std::optional<ScriptId> id = rows.Id(r);
  if (!id) {
    Messages::Dialog(Messages::Kind::Error, Messages::Buttons::Ok, QString::fromUtf8(Msg::SelectedMissing));
    return;
  }
  if (!Navigation->GotoLine(*id, rows.Line(r), rows.Start(r), rows.End(r))) return;
  // The user types over the match at once: the main window comes to the front with
  // the keyboard in the editor; this window stays on top but lets the keyboard go.
  if (QWidget* owner = parentWidget()) {
    owner->window()->raise();
    owner->window()->activateWindow();
    raise();  // still above it, also where no window manager keeps it there
  }
}

void TGlobalFindForm::ResultListItemDblClick() { GotoBtnClick(); }

void TGlobalFindForm::FitScriptColumn() {
  // The longest name, measured once per script (not per row), up to two fifths of the list.
  const QFontMetrics fm(ResultList->font());
  int widest = QFontMetrics(ResultList->header()->font()).horizontalAdvance(QStringLiteral("Script")) + 24;
  for (const QString& name : Results->ScriptNames()) widest = qMax(widest, fm.horizontalAdvance(name) + 16);
  const int most = qMax(75, ResultList->viewport()->width() * 2 / 5);
  ResultList->header()->resizeSection(TFindResultsModel::ScriptColumn, qMin(widest, most));
}

void TGlobalFindForm::CloseBtnClick() { hide(); }

bool TGlobalFindForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ResultList && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter in the list opens the row, instead of searching again.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      GotoBtnClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
