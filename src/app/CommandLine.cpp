#include "app/CommandLine.h"

#include <QAction>
#include <QCommandLineParser>
#include <QFile>

#include "app/MainForm.h"
#include "store/NativeFile.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/Project.h"

#ifdef Q_OS_WIN
#include <shellapi.h>
#include <windows.h>
#endif

TCommandLine TCommandLine::Parse(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Edits the Ruby scripts of an RPG Maker XP project (Scripts.rxdata)."));
  parser.addPositionalArgument(QStringLiteral("path"),
                               QStringLiteral("A project file (*.rxproj) or a Scripts.rxdata file to open."),
                               QStringLiteral("[path]"));
  // Own options instead of addHelpOption: that one also offers Qt's options, which
  // this program does not take.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays this help and exits."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Displays the version and exits."));
  // "-platform" reads as one unknown option, not as eight letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption(help);
  parser.addOption(version);

  TCommandLine result;
  const QString hint = QStringLiteral("Try 'scrivel --help'.\n");
  if (!parser.parse(arguments)) {
    result.What = Action::Wrong;
    result.Text = QStringLiteral("scrivel: ") + parser.errorText() + QLatin1Char('\n') + hint;
  } else if (parser.isSet(help)) {
    result.What = Action::Help;
    // Parsed before the application object exists, so the parser does not know the name.
    result.Text = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("scrivel"));
  } else if (parser.isSet(version)) {
    result.What = Action::Version;
    result.Text = QStringLiteral("Scrivel " SCRIVEL_VERSION "\n");
  } else if (parser.positionalArguments().size() > 1) {
    result.What = Action::Wrong;
    result.Text = QStringLiteral("scrivel: one project at a time\n") + hint;
  } else if (!parser.positionalArguments().isEmpty()) {
    result.Path = parser.positionalArguments().first();
  }
  return result;
}

void TCommandLine::OpenPathIn(TMainForm* form) const {
  if (Path.isEmpty() || !form->Action(Cmd::OpenProject)->isEnabled()) return;
  if (!PathIsText) {
    Messages::Show(FormatMessage(Msg::PathNotText, NativeFile::Shown(GivenPath)));
    return;
  }
  form->Project->OpenPath(Path);
}

TCommandLine TCommandLine::FromProgram(int argc, char** argv) {
  TCommandLine result = Parse(ProgramArguments(argc, argv));
#ifndef Q_OS_WIN
  // The argument that became the path, found by its text.
  for (int i = 1; result.What == Action::Start && !result.Path.isEmpty() && i < argc; ++i) {
    const QByteArray given(argv[i]);
    if (QFile::decodeName(given) != result.Path || QFile::encodeName(result.Path) == given) continue;
    result.PathIsText = false;
    result.GivenPath = given;
  }
#endif
  return result;
}

QStringList TCommandLine::ProgramArguments(int argc, char** argv) {
  QStringList arguments;
#ifdef Q_OS_WIN
  // argv is in the ANSI code page; the wide command line keeps every file name.
  (void)argc;
  (void)argv;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments << QString::fromWCharArray(wide[i]);
    LocalFree(wide);
  }
#else
  for (int i = 0; i < argc; ++i) arguments << QFile::decodeName(argv[i]);
#endif
  return arguments;
}
