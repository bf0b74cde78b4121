#include "search/FindUsesForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/Messages.h"
#include "ui/UiFonts.h"
#include "ui/WindowPlace.h"
#include "workspace/Navigation.h"

TFindUsesForm::TFindUsesForm(TNavigation* navigation, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint), Navigation(navigation) {
  setObjectName(QStringLiteral("FindUsesForm"));
  setFont(UiFonts::Tahoma(11));
  setModal(false);
  setSizeGripEnabled(true);
  resize(600, 400);
  Results = new TFindResultsModel(this);
  ResultList = new QTreeView(this);
  ResultList->setObjectName(QStringLiteral("ResultList"));
  ResultList->setModel(Results);
  ResultList->setRootIsDecorated(false);
  ResultList->setItemsExpandable(false);
  ResultList->setUniformRowHeights(true);
  ResultList->setAllColumnsShowFocus(true);
  ResultList->setSelectionBehavior(QAbstractItemView::SelectRows);
  ResultList->setSelectionMode(QAbstractItemView::SingleSelection);
  ResultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ResultList->setTextElideMode(Qt::ElideRight);
  ResultList->setFont(UiFonts::Verdana(9));
  QHeaderView* header = ResultList->header();
  header->setFont(UiFonts::Verdana(9));
  header->setSectionsMovable(false);
  header->setStretchLastSection(true);
  header->resizeSection(TFindResultsModel::ScriptColumn, 170);
  header->resizeSection(TFindResultsModel::LineColumn, 50);
  header->setSortIndicator(-1, Qt::AscendingOrder);
  header->setSortIndicatorShown(true);
  ResultList->setSortingEnabled(true);
  ResultList->installEventFilter(this);
  CountLbl = new QLabel(this);
  CountLbl->setObjectName(QStringLiteral("CountLbl"));
  GotoBtn = new QPushButton(QStringLiteral("Open script"), this);
  GotoBtn->setObjectName(QStringLiteral("GotoBtn"));
  GotoBtn->setToolTip(QStringLiteral("Click here to open the selected use in the editor"));
  GotoBtn->setAutoDefault(false);
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  CloseBtn->setAutoDefault(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(ResultList, 1);
  layout->addWidget(CountLbl);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(GotoBtn);
  bottom->addWidget(CloseBtn);
  layout->addLayout(bottom);
  connect(GotoBtn, &QPushButton::clicked, this, &TFindUsesForm::GotoBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::hide);
  connect(ResultList, &QTreeView::doubleClicked, this, &TFindUsesForm::GotoBtnClick);
}

void TFindUsesForm::ShowUses(const QByteArray& name, TSearchRows rows) {
  const QString shown = QString::fromUtf8(name);
  setWindowTitle(QStringLiteral("Uses of %1").arg(shown));
  const qsizetype count = rows.Count();
  ResultList->header()->setSortIndicator(-1, Qt::AscendingOrder);
  Results->SetRows(std::move(rows));
  CountLbl->setText(count == 1 ? QStringLiteral("1 use") : QStringLiteral("%1 uses").arg(count));
  if (count > 0) ResultList->setCurrentIndex(Results->index(0, 0));
  if (!m_placed) {
    CentreOver(this, parentWidget());
    m_placed = true;
  }
  show();
  raise();
  activateWindow();
  ResultList->setFocus();
}

void TFindUsesForm::GotoBtnClick() {
  const QModelIndex at = ResultList->currentIndex();
  if (!at.isValid()) return;
  const TSearchRows& rows = Results->Rows();
  const qsizetype r = Results->Row(at.row());
  const std::optional<ScriptId> id = rows.Id(r);
  if (!id) return;
  if (!Navigation->GotoLine(*id, rows.Line(r), rows.Start(r), rows.End(r))) return;
  if (QWidget* owner = parentWidget()) {
    owner->window()->raise();
    owner->window()->activateWindow();
    raise();
  }
}

bool TFindUsesForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ResultList && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      GotoBtnClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
