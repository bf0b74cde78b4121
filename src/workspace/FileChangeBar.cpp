#include "workspace/FileChangeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/Messages.h"

TFileChangeBar::TFileChangeBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("FileChangeBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xFF, 0xF1, 0xB8));
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);

  Text = new QLabel(this);
  Text->setObjectName(QStringLiteral("FileChangeText"));
  Text->setWordWrap(true);
  auto button = [this](const char* name, const char* caption, void (TFileChangeBar::*signal)()) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    // Reached by Tab, not taken by a click: the editor keeps the keyboard.
    b->setFocusPolicy(Qt::TabFocus);
    connect(b, &QPushButton::clicked, this, signal);
    return b;
  };
  ReloadBtn = button("ReloadBtn", "Reload", &TFileChangeBar::Reload);
  KeepMineBtn = button("KeepMineBtn", "Keep mine", &TFileChangeBar::KeepMine);
  SaveAgainBtn = button("SaveAgainBtn", "Save it again", &TFileChangeBar::SaveAgain);
  ReloadFileBtn = button("ReloadFileBtn", "Reload the file", &TFileChangeBar::Reload);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 3, 3, 3);
  layout->addWidget(Text, 1);
  for (QPushButton* b : {ReloadBtn, KeepMineBtn, SaveAgainBtn, ReloadFileBtn}) layout->addWidget(b);
  hide();
}

void TFileChangeBar::ShowNotice(TScriptFileGuard::Notice notice, TScriptFileGuard::Cause cause, const QString& fileName,
                                bool replacedByFolder) {
  using N = TScriptFileGuard::Notice;
  using C = TScriptFileGuard::Cause;
  if (notice == N::None) {
    hide();
    return;
  }
  const bool changed = notice == N::Changed;
  QString text;
  switch (cause) {
    case C::Changed:
      text = changed ? FormatMessage(Msg::ChangedOutside, fileName) : QString::fromUtf8(Msg::OverwrittenOutside);
      break;
    case C::Deleted:
      text = FormatMessage(Msg::DeletedOutside, fileName);
      break;
    case C::NotAFile:
      text = FormatMessage(replacedByFolder ? Msg::ReplacedByFolderOutside : Msg::ReplacedOutside, fileName);
      break;
  }
  Text->setText(text);
  ReloadBtn->setVisible(changed);
  KeepMineBtn->setVisible(changed);
  SaveAgainBtn->setVisible(!changed);
  ReloadFileBtn->setVisible(!changed);
  show();
}
