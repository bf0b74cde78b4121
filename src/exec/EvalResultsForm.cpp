#include "exec/EvalResultsForm.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include "exec/LineOffset.h"
#include "exec/NullRgss.h"
#include "exec/RunGuard.h"
#include "store/Ruby18Syntax.h"
#include "store/RubyEval.h"
#include "ui/Messages.h"
#include "ui/UiFonts.h"
#include "ui/WindowPlace.h"

namespace {
TEvalResultsForm::Responder g_responder;

// The hourglass while scripts run, also when the window side throws meanwhile.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A text as lines: carriage returns, line feeds and the pair of them each end one,
// as in the editor, so the interpreter counts lines as the editor shows them.
QByteArray asLines(QByteArray text) {
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  return text;
}

QStringList linesOf(const QByteArray& bytes) {
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = QString::fromUtf8(bytes).split(lineEnd);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QString seconds(int ms) { return QString::number(ms / 1000.0, 'g', 6); }

// Fills the %s and %d of a text in order, in one pass, so a filled-in name that
// holds a % sign stays as it is.
QString fill(const char* text, const QStringList& args) {
  const QString t = QString::fromUtf8(text);
  QString out;
  qsizetype next = 0;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i] == u'%' && i + 1 < t.size() && (t[i + 1] == u's' || t[i + 1] == u'd') && next < args.size()) {
      out += args[next++];
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}
}  // namespace

void TEvalResultsForm::SetResponder(Responder responder) { g_responder = std::move(responder); }

TEvalResultsForm::TEvalResultsForm(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("EvalResultsForm"));
  setWindowTitle(QStringLiteral("Results of Code Execution"));
  setFont(UiFonts::Tahoma(11));
  setModal(true);

  OutputLbl = new QLabel(QStringLiteral("Ruby Output:"), this);
  OutputLbl->setObjectName(QStringLiteral("OutputLbl"));
  OutputLbl->move(8, 8);

  OutputBox = new QListWidget(this);
  OutputBox->setObjectName(QStringLiteral("OutputBox"));
  OutputBox->setGeometry(8, 24, 401, 97);
  OutputBox->setToolTip(QStringLiteral(
      "This is ruby's output. This will appear as popup messages in your game, so it is only good for debugging"));

  CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  CloseBtn->setToolTip(QStringLiteral("Click here to simply close the form"));
  CloseBtn->setDefault(true);  // Enter; Esc closes through reject()
  connect(CloseBtn, &QPushButton::clicked, this, [this] { done(CancelResult); });

  ErrorPanel = new QWidget(this);
  ErrorPanel->setObjectName(QStringLiteral("ErrorPanel"));
  ErrorPanel->setGeometry(8, 128, 401, 129);

  ErrorAnnounceLbl = new QLabel(ErrorPanel);
  ErrorAnnounceLbl->setObjectName(QStringLiteral("ErrorAnnounceLbl"));
  ErrorAnnounceLbl->setGeometry(0, 0, 321, 13);
  ErrorAnnounceLbl->setTextFormat(Qt::PlainText);  // names are shown as they are, no accelerators
  QFont bold = UiFonts::Tahoma(11);
  bold.setBold(true);
  ErrorAnnounceLbl->setFont(bold);
  ErrorAnnounceLbl->setStyleSheet(QStringLiteral("color: red"));
  ErrorAnnounceLbl->setToolTip(QStringLiteral(
      "This shows the first error that occurred. Execution wil always be halted after the first error"));

  ErrorJumpBtn = new QPushButton(QStringLiteral("&Jump to error"), ErrorPanel);
  ErrorJumpBtn->setObjectName(QStringLiteral("ErrorJumpBtn"));
  ErrorJumpBtn->setGeometry(328, 0, 73, 25);
  ErrorJumpBtn->setAutoDefault(false);
  ErrorJumpBtn->setToolTip(QStringLiteral("Click here to open the place where the error occurred in the editor"));
  connect(ErrorJumpBtn, &QPushButton::clicked, this, [this] { done(OkResult); });

  ErrorLbl = new QLabel(QStringLiteral("Ruby Error Info:"), ErrorPanel);
  ErrorLbl->setObjectName(QStringLiteral("ErrorLbl"));
  ErrorLbl->move(0, 16);

  ErrorBox = new QListWidget(ErrorPanel);
  ErrorBox->setObjectName(QStringLiteral("ErrorBox"));
  ErrorBox->setGeometry(0, 32, 401, 97);
  // The note on Ruby 1.8 is longer than the list is wide.
  ErrorBox->setWordWrap(true);
  ErrorBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ErrorBox->setToolTip(
      QStringLiteral("More detailed infos about the error. The line numbers have no special meaning"));

  NowEval = new TRubyEval(this);
  NowEval->setObjectName(QStringLiteral("NowEval"));
  RGSS = new TRubyEval(this);
  RGSS->setObjectName(QStringLiteral("RGSS"));
  RPG = new TRubyEval(this);
  RPG->setObjectName(QStringLiteral("RPG"));

  ErrorPanel->hide();
  SetClientHeight(HeightWithoutError);
  NullRgss::Load(*RGSS, *RPG);
}

void TEvalResultsForm::SetClientHeight(int height) {
  setFixedSize(417, height);
  // The Close button keeps its distance to the bottom edge.
  CloseBtn->setGeometry(352, height - 33, 57, 25);
}

void TEvalResultsForm::ResetWindow() {
  ErrorScriptId.clear();
  ErrorLine = -1;
  m_ranText.clear();
  // Only the run's own output shows, not what evaluations before it wrote.
  RubyWrapper::ClearOutput();
  OutputBox->clear();
  ErrorBox->clear();
  ErrorAnnounceLbl->clear();
  ErrorPanel->hide();
  SetClientHeight(HeightWithoutError);
}

bool TEvalResultsForm::RunScript(const QByteArray& text) {
  m_ranText = asLines(text);
  TEvalWatch watch;
  watch.timeLimitMs = m_timeLimitMs;
  NowEval->EvalString(m_ranText, watch);
  return NowEval->Succeeded();
}

int TEvalResultsForm::RunCurrentScript(const QByteArray& text) {
  {
    WaitCursor wait;
    ResetWindow();
    TRunGuard guard;
    const int offset = LineOffset::MeasureLineOffset(*NowEval);
    if (!RunScript(text)) ShowError(offset, QString::fromUtf8(Msg::CurrentScript));
  }
  return ShowResults();
}

int TEvalResultsForm::RunAllScripts(RubyValue scripts) {
  {
    WaitCursor wait;
    ResetWindow();
    TRunGuard guard;
    const long n = RubyWrapper::ArrayLength(scripts);
    for (long i = 0; i + 1 < n; ++i) {
      const int offset = LineOffset::MeasureLineOffset(*NowEval);
      const RubyValue record = RubyWrapper::ArrayElement(scripts, i);
      if (RunScript(RubyWrapper::StringBytes(RubyWrapper::ArrayElement(record, 2)))) continue;
      ErrorScriptId = RubyWrapper::StringBytes(RubyWrapper::ArrayElement(record, 0));
      ShowError(offset, QString::fromUtf8(RubyWrapper::StringBytes(RubyWrapper::ArrayElement(record, 1))));
      break;
    }
  }
  return ShowResults();
}

void TEvalResultsForm::ShowError(int offset, const QString& where) {
  const QByteArray message = NowEval->ErrorMessage();
  ErrorLine = LineOffset::ErrorLine(message, offset);
  const QString linePart = ErrorLine == -1 ? QString() : fill(Msg::ErrorLinePart, {QString::number(ErrorLine)});

  ErrorBox->clear();
  if (NowEval->StopReason() == TEvalStop::TimedOut)
    ErrorBox->addItem(FormatMessage(Msg::RunTimedOut, seconds(m_timeLimitMs)));
  ErrorBox->addItems(linesOf(message));
  // A construct that the game's Ruby accepts: the script is not to blame.
  const QString note = Ruby18Syntax::Note(message, m_ranText);
  if (!note.isEmpty()) ErrorBox->addItem(note);

  ErrorPanel->show();
  SetClientHeight(HeightWithError);
  ErrorAnnounceLbl->setText(fill(Msg::ErrorOccurred, {linePart, where}));
}

void TEvalResultsForm::ShowOutput() {
  OutputBox->clear();
  OutputBox->addItems(linesOf(RubyWrapper::Output()));
}

int TEvalResultsForm::ShowResults() {
  ShowOutput();
  CentreOver(this, parentWidget());  // at the height it shows with
  CloseBtn->setFocus();
  if (g_responder) return g_responder(*this);
  const int r = exec();
  return r == OkResult ? OkResult : CancelResult;
}
