#include "search/JumpForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "editor/Scintilla.h"
#include "ui/UiFonts.h"
#include "ui/WindowPlace.h"

namespace {
using B = QsciScintillaBase;
}

TJumpForm::TJumpForm(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("JumpForm"));
  setWindowTitle(QStringLiteral("Jump"));
  setFont(UiFonts::Tahoma(11));
  setFixedSize(178, 70);
  setModal(true);

  LineLbl = new QLabel(QStringLiteral("Line:"), this);
  LineLbl->setObjectName(QStringLiteral("LineLbl"));
  LineLbl->setGeometry(8, 11, 30, 16);

  LineEdit = new QSpinBox(this);
  LineEdit->setObjectName(QStringLiteral("LineEdit"));
  LineEdit->setGeometry(40, 8, 130, 22);
  LineEdit->setToolTip(QStringLiteral("Enter the line to wich you want to jump"));
  LineEdit->setMinimum(1);
  // A number typed beyond the limits becomes the nearest line that exists.
  LineEdit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  LineLbl->setBuddy(LineEdit);

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setToolTip(QStringLiteral("Click here to jump to the selected line"));
  OKBtn->setGeometry(8, 38, 75, 25);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setToolTip(QStringLiteral("Click here to cancel jumping"));
  CancelBtn->setGeometry(95, 38, 75, 25);
  CancelBtn->setAutoDefault(false);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Esc does the same
}

void TJumpForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Typing replaces the number.
  LineEdit->setFocus();
  LineEdit->selectAll();
}

int TJumpForm::Execute(int currentLine, int lineCount) {
  CentreOver(this, parentWidget());
  LineEdit->setMaximum(qMax(1, lineCount));
  LineEdit->setValue(currentLine);
  if (exec() != QDialog::Accepted) return 0;
  LineEdit->interpretText();  // a number still being typed counts, brought into range
  return LineEdit->value();
}

void JumpToLine(TScintilla* editor, TJumpForm* form) {
  if (!editor->isEnabled()) return;  // only the placeholder shows
  const long count = editor->SendScintilla(B::SCI_GETLINECOUNT);
  const long current = editor->SendScintilla(B::SCI_LINEFROMPOSITION, editor->SendScintilla(B::SCI_GETCURRENTPOS));
  const int line = form->Execute(int(current) + 1, int(count));
  if (line < 1) return;
  editor->SendScintilla(B::SCI_GOTOLINE, static_cast<unsigned long>(line - 1));
  editor->CentreCaretLine();
  editor->setFocus();  // also when the jump was asked for from the script list
}
