#pragma once
// The dialogs that ask what to search for (and what to put instead) and how.
// Closing with OK puts the entered texts first in their drop-down lists.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;

class TTextSearchDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TTextSearchDialog(QWidget* owner);

  bool Backward() const;
  void SetBackward(bool on);
  // An editable combo box's text and drop-down list.
  static void SetEntries(QComboBox* box, const QString& text, const QStringList& list);
  static QStringList Entries(const QComboBox* box);
  static void SetPopupMenu(QComboBox* box, QMenu* menu);

  QLabel* lblSearchText;
  QComboBox* cbSearchText;
  QGroupBox* gbSearchOptions;
  QCheckBox* cbSearchCaseSensitive;
  QCheckBox* cbSearchWholeWords;
  QCheckBox* cbSearchFromCursor;
  QCheckBox* cbSearchSelectedOnly;
  QCheckBox* cbRegularExpression;
  QGroupBox* rgSearchDirection;
  QRadioButton* rbForward;
  QRadioButton* rbBackward;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  // Updates the lists when the dialog closes with OK (FormCloseQuery).
  void accept() override;
  static void PutFirst(QComboBox* box);
  void cbRegularExpressionClick(bool checked);
  QGridLayout* Grid;
  QHBoxLayout* ButtonRow;
};

class TTextReplaceDialog : public TTextSearchDialog {
  Q_OBJECT
 public:
  explicit TTextReplaceDialog(QWidget* owner);

  QLabel* lblReplaceText;
  QComboBox* cbReplaceText;
  QPushButton* btnReplaceAll;  // replaces every occurrence without asking
  // Closed with Replace All rather than with Replace (which asks at each occurrence).
  bool ReplaceAllChosen() const { return m_replaceAll; }

 protected:
  void accept() override;

 private:
  bool m_replaceAll = false;
};
