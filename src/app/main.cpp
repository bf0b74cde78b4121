// Program entry: splash, windows, message loop.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/SplashForm.h"
#include "store/RubyMain.h"

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  // The command line is read before any window system is asked for, so --help
  // and --version work without a display.
  const TCommandLine command = TCommandLine::FromProgram(argc, argv);
  switch (command.What) {
    case TCommandLine::Action::Help:
    case TCommandLine::Action::Version:
      std::fputs(command.Text.toLocal8Bit().constData(), stdout);
      return 0;
    case TCommandLine::Action::Wrong:
      std::fputs(command.Text.toLocal8Bit().constData(), stderr);
      return 2;
    case TCommandLine::Action::Start:
      break;
  }
  // Only the program name reaches Qt: no argument may pick styles, plugins or
  // sessions. The platform is chosen the way Qt also offers, by QT_QPA_PLATFORM.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication app(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("Scrivel"));
  QApplication::setApplicationVersion(QStringLiteral(SCRIVEL_VERSION));
  // The desktop entry, for the window's icon and grouping on Wayland.
  QGuiApplication::setDesktopFileName(QStringLiteral(SCRIVEL_APP_ID));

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
    // The main window makes the go-to-line dialog, the global search window and the
    // results window of script runs after itself, in that order.
  }
  mainForm->show();
  // The path opens once the message loop runs, as if chosen in the open dialog.
  QTimer::singleShot(0, mainForm, [mainForm, &command] { command.OpenPathIn(mainForm); });
  // The splash stays above, also where no window manager keeps it there.
  if (!fader.Finished()) splash->raise();
  const int result = app.exec();
  delete mainForm;
  delete splash;  // still there when the main window closed before the fade ended
  return result;
}
