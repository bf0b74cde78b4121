#pragma once
// The go-to-line dialog, made once and reused for every jump, and the jump itself.
#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;
class TScintilla;

class TJumpForm : public QDialog {
  Q_OBJECT
 public:
  explicit TJumpForm(QWidget* mainWindow);

  // Asks for a line of 1 ... lineCount, starting at currentLine; the chosen line,
  // or 0 when the dialog was cancelled.
  int Execute(int currentLine, int lineCount);

  QLabel* LineLbl;
  QSpinBox* LineEdit;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
};

// The command Jump on the editor: asks for a line of the shown script and puts the
// caret at its start.
void JumpToLine(TScintilla* editor, TJumpForm* form);
