#include "search/GlobalFindForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <type_traits>

#include "search/FindResults.h"
#include "search/ReplacePreview.h"
#include "store/ScriptStore.h"
#include "ui/Commands.h"
#include "ui/InputBlock.h"
#include "ui/Messages.h"
#include "ui/UiFonts.h"
#include "ui/WindowPlace.h"
#include "workspace/Navigation.h"
#include "workspace/ScriptList.h"
#include "workspace/ScriptReplace.h"
#include "workspace/TabHooks.h"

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
  ExprEdit->setToolTip(
      QStringLiteral("Enter search term or RegExp here. You can take advantage of the complete Ruby RegExp span"));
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

  ReplaceChBx = new QCheckBox(QStringLiteral("Replace with:"), this);
  ReplaceChBx->setObjectName(QStringLiteral("ReplaceChBx"));
  ReplaceChBx->setToolTip(QStringLiteral(
      "Select this to replace what the expression finds in all scripts: Find then shows each line as it is and "
      "as it will be"));
  ReplaceEdit = new QLineEdit(this);
  ReplaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
  ReplaceEdit->setToolTip(QStringLiteral(
      "The replacement. With RegExp, \\1 or \\k<name> stands for what a group matched and \\0 for the whole match, "
      "as in Ruby's gsub"));
  ReplaceEdit->setEnabled(false);

  Results = new TFindResultsModel(this);
  Preview = new TReplacePreviewModel(this);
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
  ResultList->setItemDelegate(new TMarkedLineDelegate(ResultList));

  FindCountLbl = new QLabel(this);
  FindCountLbl->setObjectName(QStringLiteral("FindCountLbl"));
  FindCountLbl->setWordWrap(true);  // on a line of its own, whole however narrow the window
  ReplaceBtn = new QPushButton(QStringLiteral("Replace"), this);
  ReplaceBtn->setObjectName(QStringLiteral("ReplaceBtn"));
  ReplaceBtn->setToolTip(QStringLiteral(
      "Replace in the checked rows. A script open in a tab is changed there; nothing is saved until you save"));
  ReplaceBtn->setAutoDefault(false);
  UndoReplaceBtn = new QPushButton(QStringLiteral("Undo replace"), this);
  UndoReplaceBtn->setObjectName(QStringLiteral("UndoReplaceBtn"));
  UndoReplaceBtn->setToolTip(QString::fromUtf8(Commands::Def(Cmd::UndoReplace).hint));
  UndoReplaceBtn->setAutoDefault(false);
  UndoReplaceAction = actions[Cmd::UndoReplace];
  UndoReplaceBtn->setEnabled(UndoReplaceAction->isEnabled());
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
  auto* replaceRow = new QHBoxLayout;
  replaceRow->addWidget(ReplaceChBx);
  replaceRow->addWidget(ReplaceEdit, 1);
  layout->addLayout(replaceRow, 2, 0, 1, 2);
  layout->addWidget(ResultList, 3, 0, 1, 2);
  layout->addWidget(FindCountLbl, 4, 0, 1, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ReplaceBtn);
  bottom->addWidget(UndoReplaceBtn);
  bottom->addStretch(1);
  bottom->addWidget(GotoBtn);
  bottom->addWidget(CloseBtn);
  layout->addLayout(bottom, 5, 0, 1, 2);
  layout->setRowStretch(3, 1);
  layout->setColumnStretch(0, 1);

  connect(FindBtn, &QPushButton::clicked, this, &TGlobalFindForm::FindBtnClick);
  connect(StopBtn, &QPushButton::clicked, this, &TGlobalFindForm::StopBtnClick);
  connect(GotoBtn, &QPushButton::clicked, this, &TGlobalFindForm::GotoBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &TGlobalFindForm::CloseBtnClick);
  connect(ResultList, &QTreeView::doubleClicked, this, &TGlobalFindForm::ResultListItemDblClick);
  connect(actions[Cmd::GlobalFind], &QAction::triggered, this, &TGlobalFindForm::GlobalFindExecute);
  connect(ReplaceChBx, &QCheckBox::clicked, this, &TGlobalFindForm::ReplaceChBxClick);
  connect(ReplaceBtn, &QPushButton::clicked, this, &TGlobalFindForm::ReplaceBtnClick);
  connect(UndoReplaceBtn, &QPushButton::clicked, this, &TGlobalFindForm::UndoReplaceBtnClick);
  connect(Preview, &TReplacePreviewModel::CheckedChanged, this, &TGlobalFindForm::showPreviewCount);
  connect(UndoReplaceAction, &QAction::changed, this,
          [this] { UndoReplaceBtn->setEnabled(UndoReplaceAction->isEnabled()); });
  // Taken back, the scripts hold what the preview was made from again.
  connect(UndoReplaceAction, &QAction::triggered, this, [this] {
    if (!m_applied) return;
    m_applied = false;
    showPreviewCount();
  });
  showMode();
}

void TGlobalFindForm::SetReplaceTarget(TScriptListPanel* list, TTabHooks* tabs) {
  List = list;
  Tabs = tabs;
  showPreviewCount();
}

bool TGlobalFindForm::replaceMode() const { return ReplaceChBx->isChecked(); }

void TGlobalFindForm::ReplaceChBxClick() {
  // Each line shows as it is and as it will be: a narrow window grows to give both
  // room, as far as the screen allows.
  constexpr int kReplaceWidth = 960;
  if (replaceMode() && width() < kReplaceWidth) {
    const QScreen* where = screen();
    const QRect room = where ? where->availableGeometry() : QRect(x(), y(), kReplaceWidth, height());
    const int frame = frameGeometry().width() - width();
    resize(qMax(width(), qMin(kReplaceWidth, room.width() - frame)), height());
    if (frameGeometry().right() > room.right())
      move(qMax(room.left(), room.right() + 1 - frameGeometry().width()), y());
  }
  showMode();
  if (replaceMode()) ReplaceEdit->setFocus();
}

void TGlobalFindForm::showMode() {
  const bool on = replaceMode();
  ReplaceEdit->setEnabled(on);
  ReplaceBtn->setVisible(on);
  UndoReplaceBtn->setVisible(on);
  QAbstractItemModel* want = on ? static_cast<QAbstractItemModel*>(Preview) : Results;
  if (ResultList->model() != want) {
    QItemSelectionModel* old = ResultList->selectionModel();
    ResultList->setSortingEnabled(false);
    ResultList->setModel(want);
    delete old;
    ResultList->setRootIsDecorated(on);
    ResultList->setItemsExpandable(on);
    QHeaderView* header = ResultList->header();
    if (on) {
      ResultList->expandAll();
      header->resizeSection(TReplacePreviewModel::WhereColumn, 150);
      header->resizeSection(TReplacePreviewModel::BeforeColumn, qMax(120, (ResultList->viewport()->width() - 150) / 2));
    } else {
      header->setSortIndicator(-1, Qt::AscendingOrder);
      ResultList->setSortingEnabled(true);
      header->resizeSection(TFindResultsModel::LineColumn, 50);
      FitScriptColumn();
    }
  }
  if (on)
    showPreviewCount();
  else
    FindCountLbl->setText(m_findCount);
}

void TGlobalFindForm::showPreviewCount() {
  if (!replaceMode() || m_searching) return;
  const TReplaceRows& rows = Preview->Rows();
  if (rows.Capped()) {
    FindCountLbl->setText(
        QStringLiteral("More than 100,000 lines or 1,000,000 matches: too many to replace at "
                       "once, nothing can be replaced. Narrow the expression."));
  } else if (m_applied) {
    FindCountLbl->setText(m_appliedCount);
  } else if (m_findCount.isEmpty() && rows.Count() == 0) {
    FindCountLbl->clear();
  } else {
    FindCountLbl->setText(Preview->Summary());
  }
  ReplaceBtn->setEnabled(List && !m_applied && !rows.Capped() && Preview->CheckedReplacements() > 0);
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

template <typename Call>
auto TGlobalFindForm::watched(Call call) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_searching = true;
  m_stopAsked = false;
  TEvalWatch watch;
  watch.timeLimitMs = SearchTimeLimitMs;
  watch.keepGoing = [this] { return searchGoesOn(); };
  decltype(call(watch)) found;
  // The last search's rows go first: the list would otherwise hold two searches'
  // rows at their largest while the new one is made.
  if constexpr (std::is_same_v<decltype(found), TStoreResult<TSearchRows>>) Results->SetRows({});
  {
    const TInputBlock block([this](QObject* r, QEvent* e) { return allowedWhileSearching(r, e); });
    found = call(watch);
  }
  StopBtn->hide();
  FindBtn->show();
  m_searching = false;
  QApplication::restoreOverrideCursor();
  return found;
}

void TGlobalFindForm::FindBtnClick() {
  if (m_searching) return;
  if (replaceMode()) {
    previewReplace();
    return;
  }
  const TSearchQuery query{ExprEdit->text().toUtf8(), RegexChBx->isChecked(), CaseSensChBx->isChecked()};
  TStoreResult<TSearchRows> found = watched([&](const TEvalWatch& watch) { return Store->Search(query, watch); });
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
    m_findCount = QStringLiteral("Search stopped");
  else if (capped || total > MaxRows)
    m_findCount = QStringLiteral("More than 100,000 finds, the first 100,000 shown");
  else
    m_findCount = QStringLiteral("%1 finds").arg(total);
  FindCountLbl->setText(m_findCount);
  if (found.Fault == EStoreFault::TimedOut)
    Messages::Show(FormatMessage(Msg::SearchTimedOut, seconds(SearchTimeLimitMs)));
  else if (found.Fault == EStoreFault::Stopped)
    return;  // the user asked for it
  else if (!found)
    Messages::Show(QString::fromUtf8(Msg::SearchFailed));
  else if (!damaged.isEmpty())  // the rows are not all there are
    Messages::Show(FormatMessage(Msg::SearchPassedOver, damaged.join(QLatin1Char('\n'))));
}

void TGlobalFindForm::previewReplace() {
  const TSearchQuery query{ExprEdit->text().toUtf8(), RegexChBx->isChecked(), CaseSensChBx->isChecked()};
  const QByteArray with = ReplaceEdit->text().toUtf8();
  // What the tabs show is what is replaced in, unsaved edits included.
  QList<std::pair<ScriptId, QByteArray>> texts;
  if (Tabs) {
    const QPointer<QWidget> focus = QApplication::focusWidget();
    texts = Tabs->UnsavedTexts();
    if (focus) focus->setFocus();
  }
  TStoreResult<TReplaceRows> planned =
      watched([&](const TEvalWatch& watch) { return Store->PlanReplace(query, with, texts, watch); });
  QStringList damaged;
  for (const TReplaceRows::TDamaged& d : planned.Value.Damaged())
    damaged << QStringLiteral("%1 (id %2)").arg(QString::fromUtf8(d.Name), QString::fromLatin1(d.Id));
  m_applied = false;
  Preview->SetRows(planned ? std::move(planned.Value) : TReplaceRows());
  ResultList->expandAll();
  if (planned.Fault == EStoreFault::Stopped || planned.Fault == EStoreFault::TimedOut) {
    FindCountLbl->setText(QStringLiteral("Search stopped"));
    ReplaceBtn->setEnabled(false);
  }
  if (planned.Fault == EStoreFault::TimedOut)
    Messages::Show(FormatMessage(Msg::SearchTimedOut, seconds(SearchTimeLimitMs)));
  else if (planned.Fault == EStoreFault::Stopped)
    return;
  else if (!planned)
    Messages::Show(QString::fromUtf8(Msg::SearchFailed));
  else if (!damaged.isEmpty())
    Messages::Show(FormatMessage(Msg::SearchPassedOver, damaged.join(QLatin1Char('\n'))));
}

std::shared_ptr<TScriptReplace> TGlobalFindForm::CheckedReplace(QStringList* skipped) {
  auto out = std::make_shared<TScriptReplace>();
  const TReplaceRows& rows = Preview->Rows();
  for (const qsizetype script : Preview->CheckedScriptList()) {
    const QList<qsizetype> checked = Preview->CheckedRows(script);
    const QString name = QString::fromUtf8(rows.ScriptName(script));
    auto skipAll = [&] {
      for (const qsizetype r : checked) *skipped << QStringLiteral("%1: line %2").arg(name).arg(rows.Line(r));
    };
    const std::optional<ScriptId> id = rows.ScriptIdOf(script);
    std::optional<QByteArray> now = id && Tabs ? Tabs->TabText(*id) : std::nullopt;
    if (id && !now) {
      if (const auto text = Store->Text(*id)) now = text.Value;
    }
    if (!now) {
      skipAll();
      continue;
    }
    TScriptChange c;
    c.Id = *id;
    c.Name = name;
    c.Before = *now;
    const QByteArrayView searched = rows.ScriptText(script);
    // Where the text changed since, a row applies only where its lines are still there
    // as they were, at the same line number.
    std::vector<qsizetype> starts;
    if (searched != QByteArrayView(*now)) {
      starts.push_back(0);
      for (qsizetype i = 0; i < now->size(); ++i)
        if (now->at(i) == '\n') starts.push_back(i + 1);
    }
    for (const qsizetype r : checked) {
      qsizetype shift = 0;
      if (!starts.empty()) {
        const QByteArrayView lines = rows.Lines(r);
        const size_t line = size_t(rows.Line(r) - 1);
        const qsizetype at = line < starts.size() ? starts[line] : -1;
        const bool same = at >= 0 && at + lines.size() <= now->size() &&
                          QByteArrayView(*now).sliced(at, lines.size()) == lines &&
                          (lines.endsWith('\n') || at + lines.size() == now->size());
        if (!same) {
          *skipped << QStringLiteral("%1: line %2").arg(name).arg(rows.Line(r));
          continue;
        }
        shift = at - qsizetype(rows.Row(r).LineStart);
      }
      for (TReplaceRows::TEdit e : rows.Edits(r)) {
        e.Start += shift;
        e.End += shift;
        c.Edits.append(e);
      }
    }
    if (c.Edits.isEmpty()) continue;
    c.Replacements = c.Edits.size();
    c.After.reserve(c.Before.size());
    qsizetype at = 0;
    for (const TReplaceRows::TEdit& e : c.Edits) {
      c.After.append(QByteArrayView(c.Before).sliced(at, e.Start - at));
      c.After.append(e.With);
      at = e.End;
    }
    c.After.append(QByteArrayView(c.Before).sliced(at));
    out->Scripts << c;
  }
  return out;
}

void TGlobalFindForm::ReplaceBtnClick() {
  if (!replaceMode() || m_applied || m_searching || !List || Preview->Rows().Capped()) return;
  QStringList skipped;
  const std::shared_ptr<TScriptReplace> replace = CheckedReplace(&skipped);
  QStringList scripts;
  if (!replace->Scripts.isEmpty()) {
    if (!List->ApplyReplace(replace, &scripts)) return;
    m_applied = true;
    const qsizetype n = replace->Replacements(), m = replace->ScriptsChanged();
    m_appliedCount = QStringLiteral("%1 replacement%2 made in %3 script%4; not saved yet")
                         .arg(n)
                         .arg(n == 1 ? QString() : QStringLiteral("s"))
                         .arg(m)
                         .arg(m == 1 ? QString() : QStringLiteral("s"));
    showPreviewCount();
  }
  skipped += scripts;
  if (!skipped.isEmpty()) Messages::Show(FormatMessage(Msg::ReplaceSkipped, skipped.join(QLatin1Char('\n')).toUtf8()));
}

void TGlobalFindForm::UndoReplaceBtnClick() {
  if (UndoReplaceAction->isEnabled()) UndoReplaceAction->trigger();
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
  if (replaceMode()) {
    const TReplaceRows& rows = Preview->Rows();
    const qsizetype script = Preview->Script(selected.first());
    const std::optional<ScriptId> id = script >= 0 ? rows.ScriptIdOf(script) : std::nullopt;
    if (!id) return;
    const qsizetype r = Preview->Row(selected.first());
    if (r >= 0 ? !Navigation->GotoLine(*id, rows.Line(r), rows.Start(r), rows.End(r)) : !Navigation->OpenScript(*id))
      return;
    if (QWidget* owner = parentWidget()) {
      owner->window()->raise();
      owner->window()->activateWindow();
      raise();
    }
    return;
  }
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
    // Space checks or unchecks the row whichever of its cells is current.
    if (replaceMode() && key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      const QModelIndex box = ResultList->currentIndex().siblingAtColumn(TReplacePreviewModel::WhereColumn);
      if (box.isValid())
        Preview->setData(box, box.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                         Qt::CheckStateRole);
      return true;
    }
    // Enter in the list opens the row, instead of searching again.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      GotoBtnClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
