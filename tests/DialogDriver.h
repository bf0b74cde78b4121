#pragma once
// Answers the modal dialogs a call opens, in order, as a user would: each step gets
// the real dialog once it runs and drives it with keys and clicks. A dialog with no
// step left is cancelled and counted, so a test never hangs on one.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QtTest>
#include <algorithm>
#include <functional>

class TDialogDriver : public QObject {
 public:
  using Step = std::function<void(QDialog*)>;
  QList<Step> steps;
  QStringList titles;  // of every dialog shown, in order
  int unexpected = 0;  // dialogs that found no step, or that a step left open

  TDialogDriver() { qApp->installEventFilter(this); }
  ~TDialogDriver() override { qApp->removeEventFilter(this); }

  TDialogDriver& then(Step step) {
    steps << std::move(step);
    return *this;
  }
  void clear() {
    steps.clear();
    titles.clear();
    unexpected = 0;
  }

  // Keys as the user presses them: to the control that has the focus in the dialog.
  static void key(QDialog* d, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, key, mods);
    // A mnemonic presses its button and clicks it a moment later.
    const bool settled = QTest::qWaitFor([d] {
      const QList<QAbstractButton*> buttons = d->findChildren<QAbstractButton*>();
      return std::none_of(buttons.cbegin(), buttons.cend(), [](QAbstractButton* b) { return b->isDown(); });
    });
    if (!settled) qWarning("a button stayed down");
  }
  static void type(QDialog* d, const QString& text) {
    QWidget* w = d->focusWidget() ? d->focusWidget() : d;
    for (QChar c : text) {
      if (c.unicode() < 0x80)
        QTest::keyClick(w, char(c.unicode()));
      else  // no key code for it, only the text it types
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
      titles << dialog->windowTitle();
      // Runs inside the dialog's own event loop.
      QMetaObject::invokeMethod(
          this, [this, d = QPointer<QDialog>(dialog)] { drive(d); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void drive(const QPointer<QDialog>& d) {
    if (!d || !d->isVisible()) return;
    d->activateWindow();
    // Its mnemonics act only once it is the active window (a dialog counts as
    // active already while its owner is, so qWaitForWindowActive does not do).
    if (!QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }))
      qWarning("dialog not active: %s", qPrintable(d->windowTitle()));
    if (steps.isEmpty()) {
      ++unexpected;
      d->reject();
      return;
    }
    steps.takeFirst()(d);
    // Every step answers its dialog; one left open (a failed check inside) is closed.
    if (d && d->isVisible()) {
      ++unexpected;
      d->reject();
    }
  }
};
