#pragma once
// The question asked at each occurrence of a replace run: replace it, skip it,
// stop, or replace it and all the rest without asking again.
#include <QDialog>

#include "ui/Messages.h"

class QLabel;
class QPushButton;

class TConfirmReplaceDialog : public QDialog {
  Q_OBJECT
 public:
  // searchText is shown as typed (the pattern, not the matched text).
  TConfirmReplaceDialog(QWidget* owner, const QString& searchText);
  // Shows the dialog modally; the close box and Esc answer Cancel.
  Messages::Result Ask();

  QLabel* Image1;
  QLabel* lblConfirmation;
  QPushButton* btnReplace;
  QPushButton* btnSkip;
  QPushButton* btnCancel;
  QPushButton* btnReplaceAll;
};
