#include "search/TextSearchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/UiFonts.h"

namespace {
QComboBox* textBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(true);
  // The text stays as typed: no completion from the list, and Return adds nothing to it.
  box->setCompleter(nullptr);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMinimumWidth(240);
  return box;
}

QLabel* labelFor(QWidget* parent, const char* name, const char* caption, QWidget* buddy) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setBuddy(buddy);
  return label;
}
}  // namespace

TTextSearchDialog::TTextSearchDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("TextSearchDialog"));
  setWindowTitle(QStringLiteral("Search for Text"));
  setFont(UiFonts::MsSansSerif(11));
  setModal(true);

  // Created in tab order.
  cbSearchText = textBox(this, "cbSearchText");
  lblSearchText = labelFor(this, "lblSearchText", "&Search for:", cbSearchText);

  gbSearchOptions = new QGroupBox(QStringLiteral("Options"), this);
  gbSearchOptions->setObjectName(QStringLiteral("gbSearchOptions"));
  auto* options = new QVBoxLayout(gbSearchOptions);
  auto check = [&](const char* name, const char* caption) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), gbSearchOptions);
    box->setObjectName(QString::fromLatin1(name));
    options->addWidget(box);
    return box;
  };
  cbSearchCaseSensitive = check("cbSearchCaseSensitive", "C&ase sensitivity");
  cbSearchWholeWords = check("cbSearchWholeWords", "&Whole words only");
  cbSearchFromCursor = check("cbSearchFromCursor", "Searc&h from caret");
  cbSearchSelectedOnly = check("cbSearchSelectedOnly", "Selected &text only");
  cbRegularExpression = check("cbRegularExpression", "R&egular expression");
  connect(cbRegularExpression, &QCheckBox::toggled, this, &TTextSearchDialog::cbRegularExpressionClick);

  rgSearchDirection = new QGroupBox(QStringLiteral("Direction"), this);
  rgSearchDirection->setObjectName(QStringLiteral("rgSearchDirection"));
  auto* direction = new QVBoxLayout(rgSearchDirection);
  rbForward = new QRadioButton(QStringLiteral("F&orward"), rgSearchDirection);
  rbForward->setObjectName(QStringLiteral("rbForward"));
  rbBackward = new QRadioButton(QStringLiteral("&Backward"), rgSearchDirection);
  rbBackward->setObjectName(QStringLiteral("rbBackward"));
  rbForward->setChecked(true);
  direction->addWidget(rbForward);
  direction->addWidget(rbBackward);
  direction->addStretch();

  btnOK = new QPushButton(QStringLiteral("&Find"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setToolTip(QStringLiteral("Start search"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setToolTip(QStringLiteral("Cancel search"));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  Grid = new QGridLayout;
  Grid->addWidget(lblSearchText, 0, 0);
  Grid->addWidget(cbSearchText, 0, 1);
  auto* groups = new QHBoxLayout;
  groups->addWidget(gbSearchOptions, 1);
  groups->addWidget(rgSearchDirection);
  ButtonRow = new QHBoxLayout;
  ButtonRow->addStretch();
  ButtonRow->addWidget(btnOK);
  ButtonRow->addWidget(btnCancel);
  auto* all = new QVBoxLayout(this);
  all->addLayout(Grid);
  all->addLayout(groups);
  all->addLayout(ButtonRow);
  all->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border
}

bool TTextSearchDialog::Backward() const { return rbBackward->isChecked(); }
void TTextSearchDialog::SetBackward(bool on) { (on ? rbBackward : rbForward)->setChecked(true); }

void TTextSearchDialog::cbRegularExpressionClick(bool checked) {
  // Patterns are searched forward; the user may still pick Backward afterwards.
  if (checked) rbForward->setChecked(true);
}

void TTextSearchDialog::SetEntries(QComboBox* box, const QString& text, const QStringList& list) {
  box->clear();
  box->addItems(list);
  box->setEditText(text);
  box->lineEdit()->selectAll();  // typing replaces the last text
}

QStringList TTextSearchDialog::Entries(const QComboBox* box) {
  QStringList list;
  for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
  return list;
}

void TTextSearchDialog::SetPopupMenu(QComboBox* box, QMenu* menu) {
  if (!menu) return;
  QLineEdit* edit = box->lineEdit();
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edit, &QWidget::customContextMenuRequested, menu,
          [edit, menu](const QPoint& at) { menu->exec(edit->mapToGlobal(at)); });
}

void TTextSearchDialog::PutFirst(QComboBox* box) {
  const QString text = box->currentText();
  if (text.isEmpty()) return;
  // An entry that differs only in letter case gives way to the text as typed now.
  const int old = box->findText(text, Qt::MatchFixedString);
  if (old >= 0) box->removeItem(old);
  box->insertItem(0, text);
  box->setCurrentIndex(0);
  box->setEditText(text);
}

void TTextSearchDialog::accept() {
  PutFirst(cbSearchText);
  QDialog::accept();
}

TTextReplaceDialog::TTextReplaceDialog(QWidget* owner) : TTextSearchDialog(owner) {
  setObjectName(QStringLiteral("TextReplaceDialog"));
  setWindowTitle(QStringLiteral("Search and Replace Text"));
  cbReplaceText = textBox(this, "cbReplaceText");
  lblReplaceText = labelFor(this, "lblReplaceText", "&Replace with:", cbReplaceText);
  Grid->addWidget(lblReplaceText, 1, 0);
  Grid->addWidget(cbReplaceText, 1, 1);
  setTabOrder(cbSearchText, cbReplaceText);
  setTabOrder(cbReplaceText, cbSearchCaseSensitive);

  btnOK->setText(QStringLiteral("Re&place"));
  btnOK->setToolTip(QStringLiteral("Start search and replace"));
  btnCancel->setText(QStringLiteral("Abbrechen"));
  btnCancel->setToolTip(QStringLiteral("Cancel search and replace"));
  btnReplaceAll = new QPushButton(QStringLiteral("Replace a&ll"), this);
  btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
  btnReplaceAll->setToolTip(QStringLiteral("Replace every occurrence without asking"));
  btnReplaceAll->setAutoDefault(false);
  connect(btnReplaceAll, &QPushButton::clicked, this, [this] {
    m_replaceAll = true;
    accept();
  });
  ButtonRow->insertWidget(ButtonRow->indexOf(btnOK) + 1, btnReplaceAll);
  setTabOrder(btnOK, btnReplaceAll);
  setTabOrder(btnReplaceAll, btnCancel);
  // Return in a field replaces, asking at each occurrence.
  btnOK->setDefault(true);
}

void TTextReplaceDialog::accept() {
  PutFirst(cbReplaceText);
  TTextSearchDialog::accept();
}
