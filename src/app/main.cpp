// Program entry: splash, windows, message loop.
#include <QApplication>
#include <QPointer>

#include "app/MainForm.h"
#include "app/SplashForm.h"
#include "store/RubyMain.h"

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  // Scrivel takes no arguments: only the program name reaches Qt.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("Scrivel"));

  QPointer<TSplashForm> splash = new TSplashForm;
  TSplashFader fader(splash);
  splash->show();
  splash->repaint();
  fader.Start();

  TMainForm* mainForm = nullptr;
  {
    // The fade goes on to its end also when creating a window fails.
    struct Ready {
      TSplashFader& f;
      ~Ready() { f.MainWindowReady = true; }
    } ready{fader};
    mainForm = new TMainForm;
    // The main window makes the go-to-line dialog and the global search window
    // after itself; the results window follows them when it comes in.
  }
  mainForm->show();
  // The splash stays above, also where no window manager keeps it there.
  if (!fader.Finished()) splash->raise();
  const int result = app.exec();
  delete mainForm;
  delete splash;  // still there when the main window closed before the fade ended
  return result;
}
