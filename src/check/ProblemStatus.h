#pragma once
// The status bar's part that tells the problem on the caret's line: the text cut
// to the room there is, all of it as the tooltip. It keeps its place beside the
// hints that the status bar shows for the control under the mouse.
#include <QLabel>

class TProblemStatus : public QLabel {
  Q_OBJECT
 public:
  explicit TProblemStatus(QWidget* parent = nullptr);
  void SetMessage(const QString& message);
  QString Message() const { return m_message; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();
  QString m_message;
};
