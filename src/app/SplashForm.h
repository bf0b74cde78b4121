#pragma once
// The splash window and its fade: in over 15 steps, opaque until every window
// exists and the splash timer has ticked, out over 15 steps, then it closes.
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

class TSplashForm : public QWidget {
  Q_OBJECT
 public:
  TSplashForm();

  QLabel* CreditsLbl;
  QTimer* SplashTimer;  // one tick, 2000 ms after creation
  bool SplashTimerTicked() const { return m_ticked; }

  int Alpha() const { return m_alpha; }
  void SetAlpha(int alpha);
  // The fade lets the window close only once it has faded out.
  void AllowClose() { m_closeAllowed = true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;  // FormCloseQuery

 private:
  void SplashTimerTimer();
  QPixmap m_picture;
  int m_alpha = 0;
  bool m_ticked = false;
  bool m_closeAllowed = false;
};

// Runs the fade steps every 40 ms. Widgets may only be touched on the GUI thread,
// so the steps run there from a timer; while the windows are being created the
// thread is busy and the fade-in starts as soon as the message loop runs.
class TSplashFader : public QObject {
  Q_OBJECT
 public:
  explicit TSplashFader(TSplashForm* splash);
  void Start() { m_timer.start(); }
  // Set by the start-up once every window exists.
  bool MainWindowReady = false;
  // One fade step; public so the sequence can be checked step by step.
  void Step();
  bool Finished() const { return m_splash.isNull(); }

 private:
  QPointer<TSplashForm> m_splash;
  QTimer m_timer;
};
