#pragma once
// The unsaved-changes question: save, discard or cancel, for a subject such as
// "the script list" or "this script".
#include <QDialog>
#include <functional>

#include "ui/Messages.h"

class QLabel;
class QPushButton;

class TCloseTabForm : public QDialog {
  Q_OBJECT
 public:
  using Result = Messages::Result;
  static constexpr Result SaveResult = Messages::Yes;
  static constexpr Result DiscardResult = Messages::No;
  static constexpr Result CancelResult = Messages::Cancel;

  explicit TCloseTabForm(QWidget* mainWindow);
  // Centres on the main window, asks about the subject: save, discard or cancel.
  Result Execute(const QString& subject);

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
