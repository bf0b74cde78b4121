#include "workspace/CloseTabForm.h"

#include <QLabel>
#include <QPushButton>

#include "ui/Messages.h"
#include "ui/UiFonts.h"
#include "ui/WindowPlace.h"

namespace {
TCloseTabForm::Responder g_responder;
}

void TCloseTabForm::SetResponder(Responder responder) { g_responder = std::move(responder); }

TCloseTabForm::TCloseTabForm(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("CloseTabForm"));
  setWindowTitle(QStringLiteral("Close Scripts"));
  setFont(UiFonts::Tahoma(11));
  setFixedSize(289, 73);
  setModal(true);

  QuestionLbl = new QLabel(this);
  QuestionLbl->setObjectName(QStringLiteral("QuestionLbl"));
  QuestionLbl->setGeometry(8, 8, 273, 26);
  QuestionLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto button = [this](const char* name, const char* caption, const char* hint, QRect r, int result) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setGeometry(r);
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    return b;
  };
  Save = button("Save", "&Save, then close", "Will save all unsaved changes and continue", {8, 40, 97, 25}, SaveResult);
  Discard = button("Discard", "&Close without saving", "Will continue without saving any changes", {112, 40, 113, 25},
                   DiscardResult);
  Button1 = button("Button1", "C&ancel", "Will not continue, not saving and not discarding any changes",
                   {232, 40, 49, 25}, CancelResult);
  Save->setDefault(true);
}

void TCloseTabForm::reject() { done(CancelResult); }

TCloseTabForm::Result TCloseTabForm::Execute(const QString& subject) {
  const QString question = FormatMessage(Msg::UnsavedChanges, subject);
  QuestionLbl->setText(question);
  if (g_responder) return Result(g_responder(question));

  CentreOver(this, parentWidget());
  Save->setFocus();
  const int r = exec();
  return r == SaveResult ? SaveResult : r == DiscardResult ? DiscardResult : CancelResult;
}
