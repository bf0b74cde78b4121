#include "exec/EvalResultsForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "run/RunTexts.h"
#include "ui/Messages.h"
#include "ui/UiFonts.h"
#include "ui/WindowPlace.h"

namespace {

QString text(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

}  // namespace

TEvalResultsForm::TEvalResultsForm(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("EvalResultsForm"));
  setWindowTitle(QStringLiteral("Results of Code Execution"));
  setFont(UiFonts::Tahoma(11));
  setModal(false);
  setSizeGripEnabled(true);

  OutputLbl = new QLabel(QStringLiteral("Ruby Output:"), this);
  OutputLbl->setObjectName(QStringLiteral("OutputLbl"));

  OutputBox = new QListWidget(this);
  OutputBox->setObjectName(QStringLiteral("OutputBox"));
  OutputBox->setToolTip(QStringLiteral(
      "This is ruby's output. This will appear as popup messages in your game, so it is only good for debugging"));
  OutputBox->setUniformItemSizes(true);

  ErrorPanel = new QWidget(this);
  ErrorPanel->setObjectName(QStringLiteral("ErrorPanel"));

  ErrorAnnounceLbl = new QLabel(ErrorPanel);
  ErrorAnnounceLbl->setObjectName(QStringLiteral("ErrorAnnounceLbl"));
  ErrorAnnounceLbl->setTextFormat(Qt::PlainText);  // names are shown as they are, no accelerators
  ErrorAnnounceLbl->setWordWrap(true);             // long script names wrap
  QFont bold = UiFonts::Tahoma(11);
  bold.setBold(true);
  ErrorAnnounceLbl->setFont(bold);
  ErrorAnnounceLbl->setStyleSheet(QStringLiteral("color: red"));
  ErrorAnnounceLbl->setToolTip(
      QStringLiteral("This shows the first error that occurred. Execution wil always be halted after the first error"));

  ErrorJumpBtn = new QPushButton(QStringLiteral("&Jump to error"), ErrorPanel);
  ErrorJumpBtn->setObjectName(QStringLiteral("ErrorJumpBtn"));
  ErrorJumpBtn->setAutoDefault(false);
  ErrorJumpBtn->setToolTip(QStringLiteral("Click here to open the place where the error occurred in the editor"));
  connect(ErrorJumpBtn, &QPushButton::clicked, this, [this] {
    const std::optional<ScriptId> id = ScriptId::Parse(ErrorScriptId);
    if (!id) return;
    hide();
    emit JumpRequested(*id, ErrorLine);
  });

  ErrorLbl = new QLabel(QStringLiteral("Ruby Error Info:"), ErrorPanel);
  ErrorLbl->setObjectName(QStringLiteral("ErrorLbl"));

  ErrorBox = new QListWidget(ErrorPanel);
  ErrorBox->setObjectName(QStringLiteral("ErrorBox"));
  // The note on Ruby 1.8 is longer than the list is wide; it comes right after the
  // message, so it shows without scrolling.
  ErrorBox->setWordWrap(true);
  ErrorBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ErrorBox->setToolTip(QStringLiteral("More detailed infos about the error. The line numbers have no special meaning"));

  StatusLbl = new QLabel(this);
  StatusLbl->setObjectName(QStringLiteral("StatusLbl"));
  StatusLbl->setTextFormat(Qt::PlainText);
  StatusLbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  StopBtn = new QPushButton(QStringLiteral("&Stop"), this);
  StopBtn->setObjectName(QStringLiteral("StopBtn"));
  StopBtn->setToolTip(QStringLiteral("Click here to stop the scripts that are running"));
  StopBtn->setAutoDefault(false);
  StopBtn->setEnabled(false);
  connect(StopBtn, &QPushButton::clicked, this, &TEvalResultsForm::Stop);

  CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  CloseBtn->setToolTip(QStringLiteral("Click here to simply close the form"));
  CloseBtn->setDefault(true);  // Enter
  connect(CloseBtn, &QPushButton::clicked, this, [this] {
    Stop();
    hide();
  });

  auto* head = new QHBoxLayout;
  head->setContentsMargins(0, 0, 0, 0);
  head->addWidget(ErrorAnnounceLbl, 1, Qt::AlignTop);
  head->addWidget(ErrorJumpBtn, 0, Qt::AlignTop);
  auto* panel = new QVBoxLayout(ErrorPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(3);
  panel->addLayout(head);
  panel->addWidget(ErrorLbl);
  panel->addWidget(ErrorBox, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(StatusLbl, 1);
  buttons->addWidget(StopBtn);
  buttons->addWidget(CloseBtn);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(8, 8, 8, 8);
  all->setSpacing(3);
  all->addWidget(OutputLbl);
  // The two lists share the height as the window's first layout had them, the
  // error list under its caption and label; their own wishes do not count.
  all->addWidget(OutputBox, 2);
  all->addWidget(ErrorPanel, 3);
  all->addLayout(buttons);
  OutputBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  ErrorBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  OutputBox->setMinimumHeight(40);
  ErrorBox->setMinimumHeight(60);

  m_flush.setSingleShot(true);
  connect(&m_flush, &QTimer::timeout, this, [this] { flushOutput(false); });
  connect(&m_run, &TScriptRun::ScriptBegan, this, &TEvalResultsForm::began);
  connect(&m_run, &TScriptRun::Output, this, &TEvalResultsForm::output);
  connect(&m_run, &TScriptRun::Notice, this, &TEvalResultsForm::notice);
  connect(&m_run, &TScriptRun::Finished, this, &TEvalResultsForm::finished);

  ErrorPanel->hide();
  m_size = QSize(DefaultWidth, HeightWithoutError);
  resizeOwn(m_size.width(), m_size.height());
}

void TEvalResultsForm::resizeOwn(int width, int height) {
  m_ownResize = true;
  resize(width, height);
  m_ownResize = false;
}

void TEvalResultsForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!m_ownResize && isVisible()) m_size = size();
}

void TEvalResultsForm::Run(const QString& folder, const QList<Script>& scripts, bool current) {
  if (m_run.Running()) m_run.Stop();
  m_scripts = scripts;
  m_current = current;
  m_outcome = TRunOutcome();
  ErrorScriptId.clear();
  ErrorLine = -1;
  m_pending.clear();
  m_skipLine = false;
  m_outputLines = 0;
  m_outputCut = false;
  OutputBox->clear();
  ErrorBox->clear();
  ErrorAnnounceLbl->clear();
  ErrorPanel->hide();
  StatusLbl->setText(QString::fromUtf8(Msg::RunStarting));
  StopBtn->setEnabled(true);
  // The size the user gave, or the small one; the error panel makes it grow.
  layout()->activate();  // the panel's height no longer counts
  resizeOwn(m_size.width(), m_size.height());
  if (!isVisible()) {
    CentreOver(this, parentWidget());
    show();
  }
  raise();
  activateWindow();
  StopBtn->setFocus();

  QList<TRunScript> runs;
  for (const Script& s : scripts) runs << s.Run;
  m_run.Start(folder, runs, m_limits);
}

void TEvalResultsForm::Stop() {
  if (m_run.Running()) m_run.Stop();
}

void TEvalResultsForm::reject() {
  // Esc stops a run; once nothing runs, it closes the window.
  if (m_run.Running()) {
    Stop();
    return;
  }
  QDialog::reject();
}

void TEvalResultsForm::closeEvent(QCloseEvent* event) {
  Stop();
  QDialog::closeEvent(event);
}

const TEvalResultsForm::Script* TEvalResultsForm::scriptAt(qint64 position) const {
  for (const Script& s : m_scripts)
    if (s.Run.Position == position) return &s;
  return nullptr;
}

QString TEvalResultsForm::nameOf(qint64 position) const {
  const Script* s = scriptAt(position);
  if (s && !s->Run.Name.isEmpty()) return text(s->Run.Name);
  return QStringLiteral("#") + QString::number(position);
}

void TEvalResultsForm::began(qint64 position) {
  StatusLbl->setText(FormatMessage(Msg::RunRunning, {nameOf(position)}));
}

void TEvalResultsForm::output(const QByteArray& bytes) {
  if (m_outputCut) return;
  qsizetype from = 0;
  if (m_skipLine) {
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0) return;
    m_skipLine = false;
    from = end + 1;
  }
  m_pending += bytes.mid(from);
  // A line that does not end is shown as far as it is kept, the rest passed over.
  if (m_pending.size() > OutputLineBytes && m_pending.lastIndexOf('\n') < 0) {
    addOutputLine(m_pending);
    m_pending.clear();
    m_skipLine = true;
    return;
  }
  if (!m_flush.isActive()) m_flush.start(30);
}

void TEvalResultsForm::addOutputLine(const QByteArray& line) {
  if (m_outputCut) return;
  if (m_outputLines >= OutputLines) {
    m_outputCut = true;
    OutputBox->addItem(QString::fromUtf8(Msg::RunOutputCut));
    return;
  }
  ++m_outputLines;
  QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
  QString shown = text(l);
  if (shown.size() > OutputLineChars) shown = shown.left(OutputLineChars) + QStringLiteral(" ...");
  OutputBox->addItem(shown);
}

void TEvalResultsForm::flushOutput(bool all) {
  qsizetype start = 0;
  // The list follows the output unless the user scrolled up to read.
  const QScrollBar* bar = OutputBox->verticalScrollBar();
  const bool follow = bar->value() == bar->maximum();
  OutputBox->setUpdatesEnabled(false);
  for (qsizetype end; (end = m_pending.indexOf('\n', start)) >= 0; start = end + 1)
    addOutputLine(m_pending.mid(start, end - start));
  m_pending.remove(0, start);
  if (all && !m_pending.isEmpty()) {
    addOutputLine(m_pending);
    m_pending.clear();
  }
  OutputBox->setUpdatesEnabled(true);
  if (m_outputCut) m_pending.clear();
  if (follow) OutputBox->scrollToBottom();
}

void TEvalResultsForm::notice(const QString& note) {
  flushOutput(true);
  auto* item = new QListWidgetItem(note);
  QFont f = OutputBox->font();
  f.setItalic(true);
  item->setFont(f);
  item->setForeground(palette().color(QPalette::PlaceholderText));
  OutputBox->addItem(item);
}

void TEvalResultsForm::showError(const QString& caption, const QStringList& lines, qint64 position) {
  const Script* s = scriptAt(position);
  ErrorScriptId = s ? s->Id.Text() : QByteArray();
  ErrorJumpBtn->setEnabled(s != nullptr);
  ErrorBox->clear();
  ErrorBox->addItems(lines);
  ErrorAnnounceLbl->setText(caption);
  // Showing the panel grows the window to the panel's least height first: not the
  // user's size either.
  m_ownResize = true;
  ErrorPanel->show();
  m_ownResize = false;
  if (height() < HeightWithError) resizeOwn(width(), HeightWithError);
  OutputBox->scrollToBottom();
}

void TEvalResultsForm::finished(const TRunOutcome& o) {
  m_flush.stop();
  flushOutput(true);
  m_outcome = o;
  StopBtn->setEnabled(false);
  CloseBtn->setFocus();
  const QString where = m_current ? QString::fromUtf8(Msg::CurrentScript) : QString();
  const QString described = TScriptRun::Describe(o, m_limits);
  switch (o.End) {
    case TRunEnd::Completed:
      StatusLbl->setText(QString::fromUtf8(Msg::RunDone));
      break;
    case TRunEnd::Stopped:
      StatusLbl->setText(o.Running >= 0 ? FormatMessage(Msg::RunStoppedWhile, {nameOf(o.Running)}) : described);
      break;
    case TRunEnd::Failed:
    case TRunEnd::Exited: {
      const TRunError& e = o.Error;
      ErrorLine = e.Line > 0 ? e.Line : -1;
      const QString linePart =
          ErrorLine > 0 ? FormatMessage(Msg::ErrorLinePart, {QString::number(ErrorLine)}) : QString();
      QStringList lines;
      if (o.End == TRunEnd::Exited) {
        lines << described;
      } else {
        QByteArrayList message = e.Message.split('\n');
        const QByteArray first = message.takeFirst();
        lines << text(e.Where.isEmpty() ? first : e.Where + ": " + first);
        if (!e.Note.isEmpty()) lines << text(e.Note);
        for (const QByteArray& l : message)
          if (!l.trimmed().isEmpty()) lines << text(l);
        if (e.Class == "NoMemoryError") lines << QString::fromUtf8(RunText::MemoryCap).arg(m_limits.MemoryBytes >> 20);
        for (qsizetype i = 0; i < e.Trace.size(); ++i)
          if (i > 0 || e.Trace[i] != e.Where) lines << QStringLiteral("from ") + text(e.Trace[i]);
      }
      showError(FormatMessage(Msg::ErrorOccurred, {linePart, where.isEmpty() ? nameOf(e.Position) : where}), lines,
                e.Position);
      StatusLbl->clear();
      break;
    }
    default: {
      QStringList lines{described};
      if (!o.Detail.isEmpty() && o.End != TRunEnd::Broken && o.End != TRunEnd::NotStarted)
        lines += text(o.Detail).split(QLatin1Char('\n'));
      if (o.Running >= 0)
        showError(FormatMessage(Msg::ErrorOccurred, {QString(), where.isEmpty() ? nameOf(o.Running) : where}), lines,
                  o.Running);
      else
        showError(QString::fromUtf8(Msg::RunNotRun), lines, -1);
      StatusLbl->clear();
    }
  }
  emit RunFinished();
}
