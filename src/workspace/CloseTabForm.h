#pragma once
// The unsaved-changes question: save, discard or cancel, for a subject such as
// "the script list" or "this script".
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

class TCloseTabForm : public QDialog {
  Q_OBJECT
 public:
  enum Result { SaveResult = 6, DiscardResult = 7, CancelResult = 2 };

  explicit TCloseTabForm(QWidget* mainWindow);
  // Centres on the main window, asks about the subject; returns 6, 7 or 2.
  int Execute(const QString& subject);

  // Tests answer instead of a user: called with the question text shown.
  using Responder = std::function<int(const QString& question)>;
  static void SetResponder(Responder responder);

  QLabel* QuestionLbl;
  QPushButton* Save;
  QPushButton* Discard;
  QPushButton* Button1;

 protected:
  void reject() override;
};
