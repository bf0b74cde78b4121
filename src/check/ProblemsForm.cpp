#include "check/ProblemsForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "check/ProblemsCheck.h"
#include "check/ProblemsModel.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "ui/UiFonts.h"
#include "ui/WindowPlace.h"
#include "workspace/Navigation.h"

TProblemsForm::TProblemsForm(TProblemsCheck& check, TNavigation& navigation, const TActions& actions,
                             QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool), Check(check), Navigation(navigation) {
  setObjectName(QStringLiteral("ProblemsForm"));
  setWindowTitle(QStringLiteral("Problems"));
  setFont(UiFonts::Tahoma(11));
  setModal(false);
  setSizeGripEnabled(true);
  resize(640, 280);
  setMinimumSize(300, 140);

  Problems = new TProblemsModel(this);
  ProblemList = new QTreeView(this);
  ProblemList->setObjectName(QStringLiteral("ProblemList"));
  ProblemList->setModel(Problems);
  ProblemList->setRootIsDecorated(false);
  ProblemList->setItemsExpandable(false);
  ProblemList->setUniformRowHeights(true);
  ProblemList->setAllColumnsShowFocus(true);
  ProblemList->setSelectionBehavior(QAbstractItemView::SelectRows);
  ProblemList->setSelectionMode(QAbstractItemView::SingleSelection);
  ProblemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ProblemList->setTextElideMode(Qt::ElideRight);
  ProblemList->setFont(UiFonts::Verdana(9));
  ProblemList->setToolTip(QStringLiteral("Every error and note of the scripts. Double click a row to open its place"));
  QHeaderView* header = ProblemList->header();
  header->setFont(UiFonts::Verdana(9));
  header->setSectionsMovable(false);
  header->resizeSection(TProblemsModel::ScriptColumn, 120);
  header->resizeSection(TProblemsModel::LineColumn, 40);
  header->setStretchLastSection(true);
  ProblemList->installEventFilter(this);

  CountLbl = new QLabel(this);
  CountLbl->setObjectName(QStringLiteral("CountLbl"));
  GotoBtn = new QPushButton(QStringLiteral("Open script"), this);
  GotoBtn->setObjectName(QStringLiteral("GotoBtn"));
  GotoBtn->setToolTip(QStringLiteral("Open the selected problem's script at its place"));
  GotoBtn->setAutoDefault(false);
  CheckBtn = new QPushButton(QStringLiteral("Check again"), this);
  CheckBtn->setObjectName(QStringLiteral("CheckBtn"));
  CheckBtn->setToolTip(QStringLiteral("Check every script anew"));
  CheckBtn->setAutoDefault(false);
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  CloseBtn->setToolTip(QStringLiteral("Close the Problems window"));
  CloseBtn->setAutoDefault(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(ProblemList, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(CountLbl, 1);
  bottom->addWidget(GotoBtn);
  bottom->addWidget(CheckBtn);
  bottom->addWidget(CloseBtn);
  layout->addLayout(bottom);

  connect(GotoBtn, &QPushButton::clicked, this, &TProblemsForm::GotoBtnClick);
  connect(ProblemList, &QTreeView::doubleClicked, this, &TProblemsForm::GotoBtnClick);
  connect(CheckBtn, &QPushButton::clicked, actions[Cmd::CheckAll], &QAction::trigger);
  connect(CloseBtn, &QPushButton::clicked, this, &TProblemsForm::CloseBtnClick);
  connect(actions[Cmd::CheckAll], &QAction::triggered, this, &TProblemsForm::CheckAllExecute);
  connect(&Check, &TProblemsCheck::Changed, this, &TProblemsForm::update);
  update();
}

void TProblemsForm::CheckAllExecute() {
  Check.CheckAll();
  if (!m_placed) {
    CentreOver(this, parentWidget());
    m_placed = true;
  }
  show();
  raise();
  activateWindow();
  ProblemList->setFocus();
}

void TProblemsForm::update() {
  // The selected row stays selected where it is still there.
  const QModelIndexList selected = ProblemList->selectionModel()->selectedRows();
  const int row = selected.isEmpty() ? -1 : selected.first().row();
  const std::optional<TProblemRow> before = row >= 0 ? std::optional(Problems->Row(row)) : std::nullopt;
  Problems->SetScripts(Check.Scripts());
  if (before) {
    for (int i = 0; i < Problems->rowCount(); ++i) {
      const TProblemRow& r = Problems->Row(i);
      if (r.Id == before->Id && r.Line == before->Line && r.Text == before->Text) {
        ProblemList->setCurrentIndex(Problems->index(i, 0));
        break;
      }
    }
  }
  const int scripts = int(Check.Scripts().size());
  QString count;
  if (Check.Waiting() > 0)
    count = FormatMessage(Msg::ProblemsChecking, QString::number(Check.Waiting()));
  else if (Problems->rowCount() == 0)
    count = FormatMessage(Msg::ProblemsNone, QString::number(scripts));
  else
    count =
        FormatMessage(Msg::ProblemsCount, {QString::number(Problems->Errors()), QString::number(Problems->Notes())});
  CountLbl->setText(count);
}

void TProblemsForm::GotoBtnClick() {
  const QModelIndexList selected = ProblemList->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  const TProblemRow r = Problems->Row(selected.first().row());
  const bool stretch = r.Start >= 0 && r.End > r.Start;
  if (!Navigation.GotoLine(r.Id, qMax(1, r.Line), stretch ? r.Start : 0, stretch ? r.End : 0)) return;
  // The user goes on in the editor: the main window comes to the front with the keyboard.
  if (QWidget* owner = parentWidget()) {
    owner->window()->raise();
    owner->window()->activateWindow();
  }
}

void TProblemsForm::CloseBtnClick() { hide(); }

bool TProblemsForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ProblemList && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      GotoBtnClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
