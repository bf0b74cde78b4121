#include "search/ConfirmReplaceDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/UiFonts.h"

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* owner, const QString& searchText)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("ConfirmReplaceDialog"));
  setWindowTitle(QStringLiteral("Confirm the replace"));
  setFont(UiFonts::MsSansSerif(11));
  setModal(true);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(32, 32));
  Image1->setFixedSize(32, 32);
  lblConfirmation = new QLabel(QStringLiteral("Replace this occurence of \"%1\"?").arg(searchText), this);
  lblConfirmation->setObjectName(QStringLiteral("lblConfirmation"));
  lblConfirmation->setWordWrap(true);
  lblConfirmation->setTextFormat(Qt::PlainText);
  lblConfirmation->setMinimumWidth(260);

  auto button = [this](const char* name, const char* caption, Messages::Result answer) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, [this, answer] { done(int(answer)); });
    return b;
  };
  btnReplace = button("btnReplace", "&Ja", Messages::Yes);
  btnSkip = button("btnSkip", "&Nein", Messages::No);
  btnCancel = button("btnCancel", "Abbrechen", Messages::Cancel);
  btnReplaceAll = button("btnReplaceAll", "&All", Messages::All);
  btnReplace->setDefault(true);

  auto* top = new QHBoxLayout;
  top->addWidget(Image1, 0, Qt::AlignTop);
  top->addSpacing(8);
  top->addWidget(lblConfirmation, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {btnReplace, btnSkip, btnCancel, btnReplaceAll}) buttons->addWidget(b);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addSpacing(8);
  all->addLayout(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);
}

Messages::Result TConfirmReplaceDialog::Ask() {
  btnReplace->setFocus();
  const int r = exec();  // reject (Esc, close box) gives 0
  switch (r) {
    case int(Messages::Yes):
      return Messages::Yes;
    case int(Messages::No):
      return Messages::No;
    case int(Messages::All):
      return Messages::All;
    default:
      return Messages::Cancel;
  }
}
