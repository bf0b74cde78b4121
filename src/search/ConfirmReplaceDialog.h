#pragma once
// The question asked at each occurrence of a replace run: replace it, skip it,
// stop, or replace it and all the rest without asking again.
#include <QDialog>

class QLabel;
class QPushButton;

// The dialog's results; none is 0, which a rejected dialog gives.
enum class TReplaceAnswer { Cancel = 2, Yes = 6, No = 7, All = 8 };

class TConfirmReplaceDialog : public QDialog {
  Q_OBJECT
 public:
  // searchText is shown as typed (the pattern, not the matched text).
  TConfirmReplaceDialog(QWidget* owner, const QString& searchText);
  // Shows the dialog modally; the close box and Esc answer Cancel.
  TReplaceAnswer Ask();

  QLabel* Image1;
  QLabel* lblConfirmation;
  QPushButton* btnReplace;
  QPushButton* btnSkip;
  QPushButton* btnCancel;
  QPushButton* btnReplaceAll;
};
