#include "workspace/ScriptList.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <limits>

#include "store/ScriptStore.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "ui/UiFonts.h"
#include "workspace/ScriptReplace.h"
#include "workspace/TabHooks.h"

namespace {
// Entries are 13 pixels high, whatever the style would make of them.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(13);
    return s;
  }
};
}  // namespace

TScriptListPanel::TScriptListPanel(TScriptStore* store, const TActions& actions, QWidget* parent)
    : QWidget(parent), Store(store) {
  setObjectName(QStringLiteral("LeftPanel"));

  ScriptLbl = new QLabel(QStringLiteral("Script"), this);
  ScriptLbl->setObjectName(QStringLiteral("ScriptLbl"));
  ScriptLbl->setAlignment(Qt::AlignCenter);
  ScriptLbl->setFixedHeight(28);
  ScriptLbl->setFont(UiFonts::Tahoma(19));
  ScriptLbl->setAutoFillBackground(true);
  QPalette pal = ScriptLbl->palette();
  pal.setColor(QPalette::Window, QColor(0x6B, 0x88, 0xD3));
  pal.setColor(QPalette::WindowText, Qt::white);
  ScriptLbl->setPalette(pal);
  ScriptLbl->setStatusTip(QStringLiteral("An asterisk behind \"Script\" means that there are unsaved changes"));

  ScriptList = new QListWidget(this);
  ScriptList->setObjectName(QStringLiteral("ScriptList"));
  ScriptList->setSelectionMode(QAbstractItemView::SingleSelection);
  ScriptList->setUniformItemSizes(true);
  ScriptList->setItemDelegate(new FixedHeightDelegate(ScriptList));
  ScriptList->setStatusTip(QStringLiteral("Double click a script to open it"));
  ScriptList->viewport()->installEventFilter(this);
  ScriptList->installEventFilter(this);

  NameLbl = new QLabel(QStringLiteral("Name:"), this);
  NameLbl->setObjectName(QStringLiteral("NameLbl"));
  NameLbl->setFixedWidth(35);
  NameEdit = new QLineEdit(this);
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  NameEdit->setFixedHeight(21);
  NameEdit->setMaxLength(std::numeric_limits<int>::max());
  NameEdit->setStatusTip(QStringLiteral("Change the currently selected script's name. Press Enter to apply"));
  NameEdit->installEventFilter(this);

  auto* nameRow = new QHBoxLayout;
  nameRow->setContentsMargins(2, 0, 0, 0);
  nameRow->setSpacing(0);
  nameRow->addWidget(NameLbl);
  nameRow->addWidget(NameEdit, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 4, 6);
  layout->setSpacing(0);
  layout->addWidget(ScriptLbl);
  layout->addSpacing(3);
  layout->addWidget(ScriptList, 1);
  layout->addSpacing(6);
  layout->addLayout(nameRow);

  connect(ScriptList, &QListWidget::itemSelectionChanged, this, &TScriptListPanel::ScriptListClick);
  connect(NameEdit, &QLineEdit::textChanged, this, &TScriptListPanel::NameEditChange);
  connect(actions[Cmd::Insert], &QAction::triggered, this, &TScriptListPanel::InsertExecute);
  connect(actions[Cmd::Delete], &QAction::triggered, this, &TScriptListPanel::DeleteExecute);
  connect(actions[Cmd::ListUndo], &QAction::triggered, this, &TScriptListPanel::ListUndoExecute);
  connect(actions[Cmd::ListRedo], &QAction::triggered, this, &TScriptListPanel::ListRedoExecute);
  connect(actions[Cmd::MoveUp], &QAction::triggered, this, &TScriptListPanel::MoveUpExecute);
  connect(actions[Cmd::MoveDown], &QAction::triggered, this, &TScriptListPanel::MoveDownExecute);
  connect(actions[Cmd::UndoReplace], &QAction::triggered, this, &TScriptListPanel::UndoReplaceExecute);
  UpdateNameEditable();
}

QString TScriptListPanel::DecodeName(const QByteArray& name) {
  // Invalid sequences show as replacement characters; the bytes in the collection stay.
  return QString::fromUtf8(name);
}

QString TScriptListPanel::EntryText(int position, const QString& name) {
  return QString::number(position) + QStringLiteral(": ") + name;
}

int TScriptListPanel::Selected() const {
  const auto rows = ScriptList->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TScriptListPanel::Select(int position) {
  if (position < 0 || position >= ScriptList->count()) {
    ScriptList->clearSelection();
    ScriptList->setCurrentItem(nullptr);
  } else {
    ScriptList->setCurrentRow(position);
  }
}

void TScriptListPanel::UpdateNameEditable() {
  // With nothing selected the field takes no edits at all.
  NameEdit->setReadOnly(Selected() < 0);
}

bool TScriptListPanel::ReloadScriptList(int select) {
  const auto names = Store->Names();
  if (!names) {
    Messages::Show(QString::fromUtf8(Msg::ListReloadFailed));
    return false;
  }
  if (select == -1) select = Selected();

  const QList<QByteArray>& list = names.Value;
  const int count = int(list.size());
  {
    const QSignalBlocker block(ScriptList);
    ScriptList->setUpdatesEnabled(false);
    for (int i = 0; i < count; ++i) {
      const QString text = EntryText(i, DecodeName(list[i]));
      if (i < ScriptList->count()) {
        QListWidgetItem* item = ScriptList->item(i);
        if (item->text() != text) item->setText(text);
      } else {
        ScriptList->addItem(text);
      }
    }
    while (ScriptList->count() > count) delete ScriptList->takeItem(ScriptList->count() - 1);
    if (select >= count) select = count - 1;
    Select(select);
    ScriptList->setUpdatesEnabled(true);
  }
  UpdateNameEditable();
  LastListIndex = -1;
  ScriptListClick();
  if (Tabs) Tabs->RefreshTabNames();  // a tab that names a script by its place follows it
  return true;
}

void TScriptListPanel::ScriptListClick() {
  UpdateNameEditable();
  const int selected = Selected();
  if (selected == LastListIndex) return;
  emit StateChanged();  // moving up and down depends on the place
  if (!SaveName(true, LastListIndex)) NameModified = false;
  LastListIndex = selected;
  if (const std::optional<QByteArray> name = Store->NameAt(selected)) {
    NameEdit->setText(DecodeName(*name));
    NameModified = false;
  } else {
    Messages::Show(QString::fromUtf8(Msg::SelectedMissing));
  }
}

void TScriptListPanel::NameEditChange() {
  if (Selected() >= 0) NameModified = true;
}

std::optional<ScriptId> TScriptListPanel::RecordId(int position) {
  const std::optional<ScriptId> id = Store->IdAt(position);
  if (!id) Messages::Show(QString::fromUtf8(Msg::InvalidScriptId));
  return id;
}

bool TScriptListPanel::SaveName(bool ask, int position) {
  if (!NameModified) return true;
  if (ask && Messages::Dialog(Messages::Kind::Confirmation, Messages::Buttons::YesNo,
                              QString::fromUtf8(Msg::NameAltered)) != Messages::Yes)
    return true;
  if (position == -1) position = Selected();
  const auto id = RecordId(position);
  if (!id) return true;

  const QString name = NameEdit->text();
  const QByteArray before = Store->NameAt(position).value_or(QByteArray());
  Tabs->ScriptRenamed(*id, name);
  if (QListWidgetItem* item = ScriptList->item(position)) item->setText(EntryText(position, name));
  const TStoreStatus renamed = Store->Rename(position, name.toUtf8());
  if (renamed) {
    NameModified = false;
    TListStep step;
    step.kind = TListStep::Kind::Renamed;
    step.id = *id;
    step.position = position;
    step.nameBefore = before;
    step.nameAfter = name.toUtf8();
    if (step.nameAfter != before) History.Push(std::move(step));
    ScriptListChanged(true);
    return true;
  }
  Messages::Show(FormatMessage(Msg::NameNotApplied, renamed.Message));
  return false;
}

void TScriptListPanel::ScriptListChanged(bool value) {
  ScriptLbl->setText(value ? QStringLiteral("Script *") : QStringLiteral("Script"));
  ListModified = value;
  if (!value) History.MarkSaved();  // saved (or read) as it is now
  emit StateChanged();
}

void TScriptListPanel::CollectionReplaced(bool differsFromFile) {
  History.Clear();
  if (differsFromFile) History.ForgetSaved();
  ScriptListChanged(differsFromFile);
}

void TScriptListPanel::ScriptListDblClick() {
  if (const auto id = RecordId(Selected())) Tabs->OpenScript(*id);
}

void TScriptListPanel::SettlePendingName() {
  if (!SaveName(true, LastListIndex)) NameModified = false;
  NameModified = false;
}

void TScriptListPanel::InsertExecute() {
  SettlePendingName();
  const auto at = Store->Insert(Selected());
  if (!at) {
    Messages::Show(QString::fromUtf8(Msg::InsertFailed));
    return;
  }
  RecordAdded(at.Value);
  if (ReloadScriptList(-1)) ScriptListChanged(true);
}

void TScriptListPanel::RecordAdded(int position) {
  const std::optional<ScriptId> id = Store->IdAt(position);
  if (!id) return;
  TListStep step;
  step.kind = TListStep::Kind::Added;
  step.id = *id;
  step.position = position;
  History.Push(std::move(step));
}

bool TScriptListPanel::removeRecord(int position, TListStep* step) {
  const auto dump = Store->Dump(position);
  if (!dump) return false;
  step->record = dump.Value;
  step->hadTab = Tabs->OpenScriptIds().contains(step->id);
  step->tabText = Tabs->UnsavedText(step->id);
  Tabs->CloseScriptDocument(step->id);
  if (Store->Delete(position)) return true;
  restoreRecord(*step);  // only the tab, if the record is still there
  return false;
}

bool TScriptListPanel::restoreRecord(const TListStep& step) {
  if (Store->PositionOf(step.id) < 0 && !Store->Paste(step.position, step.record)) return false;
  if (!step.hadTab) return true;
  // The tab comes back as it was, unsaved edits included; the keyboard stays here.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  if (step.tabText)
    Tabs->ShowUnsavedText(step.id, *step.tabText);
  else
    Tabs->OpenScript(step.id);
  if (focus) focus->setFocus();
  return true;
}

bool TScriptListPanel::setName(ScriptId id, const QByteArray& name) {
  const int position = Store->PositionOf(id);
  if (position < 0 || !Store->Rename(position, name)) return false;
  Tabs->ScriptRenamed(id, DecodeName(name));
  return true;
}

bool TScriptListPanel::moveRecord(ScriptId id, int to) {
  const int from = Store->PositionOf(id);
  return from >= 0 && Store->Move(from, to);
}

void TScriptListPanel::DeleteExecute() {
  const int selected = Selected();
  if (selected < 0) return;
  const auto id = RecordId(selected);
  if (!id) return;
  NameModified = false;  // a pending edit of the deleted entry goes with it
  TListStep step;
  step.kind = TListStep::Kind::Removed;
  step.id = *id;
  step.position = selected;
  if (!removeRecord(selected, &step)) {
    Messages::Show(QString::fromUtf8(Msg::DeleteFailed));
    return;
  }
  History.Push(std::move(step));
  if (ReloadScriptList(-1)) ScriptListChanged(true);
}

QByteArray TScriptListPanel::DumpAsShown(int position) {
  const auto id = RecordId(position);
  if (!id) return {};
  const auto dump = Store->Dump(position, Tabs->UnsavedText(*id));
  if (!dump) {
    Messages::Show(QString::fromUtf8(Msg::CopyFailed));
    return {};
  }
  return dump.Value;
}

void TScriptListPanel::MoveUpExecute() { moveSelected(-1); }
void TScriptListPanel::MoveDownExecute() { moveSelected(1); }

void TScriptListPanel::moveSelected(int by) {
  const int from = Selected(), to = from + by;
  if (from < 0 || to < 0 || to >= ScriptList->count()) return;
  SettlePendingName();
  const auto id = RecordId(from);
  if (!id) return;
  if (!moveRecord(*id, to)) {
    Messages::Show(QString::fromUtf8(Msg::MoveFailed));
    return;
  }
  TListStep step;
  step.kind = TListStep::Kind::Moved;
  step.id = *id;
  step.position = from;
  step.to = to;
  History.Push(std::move(step));
  if (ReloadScriptList(to)) ScriptListChanged(true);
}

bool TScriptListPanel::ApplyReplace(const std::shared_ptr<TScriptReplace>& replace, QStringList* skipped) {
  SettlePendingName();
  QString why;
  if (!replace->Apply(Store, Tabs, skipped, &why)) {
    Messages::Show(FormatMessage(Msg::ReplaceFailed, why.toUtf8()));
    return false;
  }
  if (replace->ScriptsChanged() == 0) return true;
  TListStep step;
  step.kind = TListStep::Kind::Replaced;
  step.replace = replace;
  step.onlyTabs = replace->ScriptsInCollection() == 0;
  History.Push(std::move(step));
  // The list is unsaved when the collection changed; tabs mark themselves.
  ScriptListChanged(!History.AtSaved());
  return true;
}

void TScriptListPanel::UndoReplaceExecute() {
  if (NextUndoIsReplace()) ListUndoExecute();
}

bool TScriptListPanel::NextUndoIsReplace() const {
  const TListStep* next = History.NextUndo();
  return next && next->kind == TListStep::Kind::Replaced;
}

// A replace taken back or carried out again names the scripts it had to leave.
bool TScriptListPanel::replaceStep(TListStep& step, bool undo) {
  QStringList skipped;
  QString why;
  const bool ok =
      undo ? step.replace->Undo(Store, Tabs, &skipped, &why) : step.replace->Apply(Store, Tabs, &skipped, &why);
  if (ok && !undo) step.onlyTabs = step.replace->ScriptsInCollection() == 0;
  if (ok && !skipped.isEmpty())
    Messages::Show(
        FormatMessage(undo ? Msg::UndoReplaceSkipped : Msg::ReplaceSkipped, skipped.join(QLatin1Char('\n')).toUtf8()));
  return ok;
}

void TScriptListPanel::ListUndoExecute() {
  if (!History.CanUndo()) return;
  SettlePendingName();
  TListStep& step = History.Undo();
  bool ok = false;
  int select = step.position;
  switch (step.kind) {
    case TListStep::Kind::Added: {
      // Taken now, as it is: a redo brings back what the user made of it meanwhile.
      const int position = Store->PositionOf(step.id);
      ok = position >= 0 && removeRecord(position, &step);
      break;
    }
    case TListStep::Kind::Removed:
      ok = restoreRecord(step);
      break;
    case TListStep::Kind::Renamed:
      ok = setName(step.id, step.nameBefore);
      break;
    case TListStep::Kind::Moved:
      ok = moveRecord(step.id, step.position);
      break;
    case TListStep::Kind::Replaced:
      ok = replaceStep(step, true);
      select = Selected();
      break;
  }
  afterHistory(ok, select);
}

void TScriptListPanel::ListRedoExecute() {
  if (!History.CanRedo()) return;
  SettlePendingName();
  TListStep& step = History.Redo();
  bool ok = false;
  int select = step.position;
  switch (step.kind) {
    case TListStep::Kind::Added:
      ok = restoreRecord(step);
      break;
    case TListStep::Kind::Removed: {
      const int position = Store->PositionOf(step.id);
      ok = position >= 0 && removeRecord(position, &step);
      break;
    }
    case TListStep::Kind::Renamed:
      ok = setName(step.id, step.nameAfter);
      break;
    case TListStep::Kind::Moved:
      ok = moveRecord(step.id, step.to);
      select = step.to;
      break;
    case TListStep::Kind::Replaced:
      ok = replaceStep(step, false);
      select = Selected();
      break;
  }
  afterHistory(ok, select);
}

void TScriptListPanel::afterHistory(bool ok, int select) {
  if (!ok) {
    // The collection is not where the history thinks: it can go no further.
    History.Clear();
    History.ForgetSaved();
    Messages::Show(QString::fromUtf8(Msg::UndoFailed));
  }
  if (ReloadScriptList(select)) ScriptListChanged(!History.AtSaved());
}

void TScriptListPanel::Clear() {
  const QSignalBlocker block(ScriptList);
  ScriptList->clear();
  History.Clear();
  LastListIndex = -1;
  {
    const QSignalBlocker blockEdit(NameEdit);
    NameEdit->clear();
  }
  NameModified = false;
  UpdateNameEditable();
}

bool TScriptListPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ScriptList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      ScriptListDblClick();
      return true;
    }
  } else if (watched == ScriptList && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // With nothing selected the view still keeps a current entry (the first, once it
    // had the focus), and an arrow would move on from there: the first arrow selects
    // the first entry instead.
    if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && key->modifiers() == Qt::NoModifier &&
        Selected() < 0 && ScriptList->count() > 0) {
      Select(0);
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && Selected() >= 0) {
      ScriptListDblClick();  // Enter opens the selected script, as a double click does
      return true;
    }
  } else if (watched == NameEdit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (Selected() >= 0 && NameModified && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      SaveName(false, -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
