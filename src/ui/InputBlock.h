#pragma once
// While a long evaluation runs, the windows go on painting but no user input may
// start anything: every key, click, wheel turn and close request is dropped, but
// for what the owner lets through (its Stop button, Esc).
#include <QObject>
#include <functional>

class QEvent;

class TInputBlock : public QObject {
  Q_OBJECT
 public:
  // True for an input event that may reach its receiver.
  using Allow = std::function<bool(QObject* receiver, QEvent* event)>;
  explicit TInputBlock(Allow allow);
  ~TInputBlock() override;

  static bool IsInput(const QEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Allow m_allow;
};
