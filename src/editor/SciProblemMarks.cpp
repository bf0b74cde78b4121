#include "editor/SciProblemMarks.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "ui/Messages.h"

namespace {
using B = QsciScintillaBase;
using Kind = TSyntaxProblem::EKind;
constexpr int kDwellMs = 500;

const QColor kErrorColour(0xD0, 0x10, 0x10);
const QColor kNoteColour(0xE0, 0x90, 0x00);
const QColor kFollowOnColour(0x90, 0x90, 0x90);

int indicatorOf(Kind k) {
  return k == Kind::Error    ? TSciProblemMarks::ErrorIndicator
         : k == Kind::Ruby18 ? TSciProblemMarks::NoteIndicator
                             : TSciProblemMarks::FollowOnIndicator;
}
int markerOf(Kind k) {
  return k == Kind::Error    ? TSciProblemMarks::ErrorMarker
         : k == Kind::Ruby18 ? TSciProblemMarks::NoteMarker
                             : TSciProblemMarks::FollowOnMarker;
}
constexpr int kMarkerMask = (1 << TSciProblemMarks::ErrorMarker) | (1 << TSciProblemMarks::NoteMarker) |
                            (1 << TSciProblemMarks::FollowOnMarker);

}  // namespace

TSciProblemMarks::TSciProblemMarks(QObject* parent) : TSciComponent(parent) {
  m_pause.setSingleShot(true);
  connect(&m_pause, &QTimer::timeout, this, &TSciProblemMarks::paused);
}

QImage TSciProblemMarks::Symbol(Kind k, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  if (k == Kind::Error) {
    p.setPen(Qt::NoPen);
    p.setBrush(kErrorColour);
    p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    p.setPen(QPen(Qt::white, s / 7.5));
    const qreal in = s * 0.32;
    p.drawLine(QPointF(in, in), QPointF(s - in, s - in));
    p.drawLine(QPointF(s - in, in), QPointF(in, s - in));
  } else if (k == Kind::Ruby18) {
    QPainterPath triangle;
    triangle.moveTo(s / 2, 0.5);
    triangle.lineTo(s - 0.5, s - 0.5);
    triangle.lineTo(0.5, s - 0.5);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kNoteColour);
    p.drawPath(triangle);
    p.setPen(QPen(Qt::black, s / 8.5));
    p.drawLine(QPointF(s / 2, s * 0.34), QPointF(s / 2, s * 0.6));
    p.drawPoint(QPointF(s / 2, s * 0.77));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(kFollowOnColour);
    p.drawEllipse(QRectF(s / 4, s / 4, s / 2, s / 2));
  }
  return image;
}

QString TSciProblemMarks::Text(const TSyntaxProblem& p, bool brief) {
  if (p.Kind == Kind::Ruby18 && brief && !p.Brief.isEmpty()) return p.Brief;
  if (p.Kind == Kind::Ruby18 && !p.Note.isEmpty()) return p.Note;
  const QString message = QString::fromUtf8(p.Message);
  if (p.Kind == Kind::FollowOn && p.After > 0)
    return FormatMessage(Msg::ProblemFollowsFrom, {message, QString::number(p.After)});
  return message;
}

void TSciProblemMarks::Attached() {
  TScintilla* e = Editor();
  auto indicator = [e](int n, int style, const QColor& colour) {
    e->SendScintilla(B::SCI_INDICSETSTYLE, n, style);
    e->SendScintilla(B::SCI_INDICSETFORE, n, colour);
    e->SendScintilla(B::SCI_INDICSETUNDER, n, 1L);
  };
  indicator(ErrorIndicator, B::INDIC_SQUIGGLEPIXMAP, kErrorColour);
  indicator(NoteIndicator, B::INDIC_SQUIGGLEPIXMAP, kNoteColour);
  indicator(FollowOnIndicator, B::INDIC_DOTS, kFollowOnColour);
  for (Kind k : {Kind::Error, Kind::Ruby18, Kind::FollowOn}) {
    // QScintilla takes the image itself where Scintilla takes its bytes; the size
    // still places it.
    const QImage image = Symbol(k);
    e->SendScintilla(B::SCI_RGBAIMAGESETWIDTH, image.width());
    e->SendScintilla(B::SCI_RGBAIMAGESETHEIGHT, image.height());
    e->SendScintilla(B::SCI_MARKERDEFINERGBAIMAGE, static_cast<unsigned long>(markerOf(k)), image);
  }
  e->SendScintilla(B::SCI_SETMARGINTYPEN, Margin, B::SC_MARGIN_SYMBOL);
  e->SendScintilla(B::SCI_SETMARGINMASKN, Margin, kMarkerMask);
  e->SendScintilla(B::SCI_SETMARGINWIDTHN, Margin, m_active ? MarginWidth : 0);
  e->SendScintilla(B::SCI_SETMOUSEDWELLTIME, kDwellMs);
  m_connections = {
      connect(e, &QsciScintillaBase::SCN_MODIFIED, this,
              [this](int, int type, const char*, int, int, int, int, int, int, int) { textChanged(type); }),
      connect(e, &QsciScintillaBase::SCN_DWELLSTART, this, &TSciProblemMarks::dwell),
      connect(e, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); })};
  m_document = nullptr;
  followDocument();
}

void TSciProblemMarks::Detached() {
  for (const QMetaObject::Connection& c : m_connections) disconnect(c);
  m_connections.clear();
  m_pause.stop();
  m_problems.clear();
  m_handles.clear();
  m_document = nullptr;
}

void TSciProblemMarks::SetActive(bool on) {
  if (m_active == on) return;
  m_active = on;
  if (TScintilla* e = Editor()) e->SendScintilla(B::SCI_SETMARGINWIDTHN, Margin, on ? MarginWidth : 0);
  if (on) {
    ++m_version;
    m_pause.start(0);
    return;
  }
  m_pause.stop();
  clearMarks();
  m_problems.clear();
  m_handles.clear();
  m_failure.clear();
  updateCaretMessage();
}

void TSciProblemMarks::followDocument() {
  TScintilla* e = Editor();
  if (!e || e->DocPointer() == m_document) return;
  m_document = e->DocPointer();
  ++m_version;
  m_problems.clear();
  m_handles.clear();
  m_failure.clear();
  updateCaretMessage();
  if (m_active) m_pause.start(PauseMs);
}

void TSciProblemMarks::textChanged(int type) {
  if (!(type & (B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT))) return;
  followDocument();
  ++m_version;
  if (m_active) m_pause.start(PauseMs);
}

void TSciProblemMarks::paused() {
  TScintilla* e = Editor();
  if (!e || !m_active) return;
  followDocument();
  if (!e->isEnabled()) return;  // only the placeholder shows
  emit CheckWanted(m_document, m_version, e->Lines());
}

void TSciProblemMarks::clearMarks() {
  TScintilla* e = Editor();
  if (!e) return;
  const long length = e->SendScintilla(B::SCI_GETLENGTH);
  for (int n : {ErrorIndicator, NoteIndicator, FollowOnIndicator}) {
    e->SendScintilla(B::SCI_SETINDICATORCURRENT, n);
    e->SendScintilla(B::SCI_INDICATORCLEARRANGE, 0UL, length);
  }
  for (int n : {ErrorMarker, NoteMarker, FollowOnMarker}) e->SendScintilla(B::SCI_MARKERDELETEALL, n);
}

void TSciProblemMarks::Show(void* document, quint64 version, const QList<TSyntaxProblem>& problems) {
  TScintilla* e = Editor();
  if (!e || !m_active || document != m_document || version != m_version || document != e->DocPointer()) return;
  clearMarks();
  m_problems = problems;
  m_handles.clear();
  m_failure.clear();
  const long lines = e->SendScintilla(B::SCI_GETLINECOUNT);
  for (const TSyntaxProblem& p : m_problems) {
    const long line = qBound(0L, long(p.Line) - 1, lines - 1);
    const long start = e->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = e->SendScintilla(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    long from = start, to = end;
    if (p.Start >= 0 && p.End > p.Start) {
      from = qMin(start + p.Start, end);
      to = qMin(start + p.End, end);
    } else {
      from = e->SendScintilla(B::SCI_GETLINEINDENTPOSITION, static_cast<unsigned long>(line));
    }
    if (to > from) {
      e->SendScintilla(B::SCI_SETINDICATORCURRENT, indicatorOf(p.Kind));
      e->SendScintilla(B::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), to - from);
    }
    m_handles << int(e->SendScintilla(B::SCI_MARKERADD, static_cast<unsigned long>(line), markerOf(p.Kind)));
  }
  updateCaretMessage();
}

void TSciProblemMarks::ShowFailure(void* document, quint64 version, const QString& why) {
  if (!m_active || document != m_document || version != m_version) return;
  m_failure = FormatMessage(Msg::CheckNotDone, why);
  updateCaretMessage();
}

void TSciProblemMarks::UpdateUi(int updated) {
  followDocument();
  if (updated & (B::SC_UPDATE_SELECTION | B::SC_UPDATE_CONTENT)) updateCaretMessage();
}

QList<const TSyntaxProblem*> TSciProblemMarks::problemsOn(long line) const {
  QList<const TSyntaxProblem*> on;
  TScintilla* e = Editor();
  if (!e || m_problems.isEmpty() ||
      !(e->SendScintilla(B::SCI_MARKERGET, static_cast<unsigned long>(line)) & kMarkerMask))
    return on;
  for (qsizetype i = 0; i < m_problems.size() && i < m_handles.size(); ++i)
    if (e->SendScintilla(B::SCI_MARKERLINEFROMHANDLE, m_handles[i]) == line) on << &m_problems[i];
  return on;
}

void TSciProblemMarks::updateCaretMessage() {
  QString message;
  if (TScintilla* e = Editor(); e && m_active) {
    const long line = e->SendScintilla(B::SCI_LINEFROMPOSITION, e->SendScintilla(B::SCI_GETCURRENTPOS));
    const QList<const TSyntaxProblem*> on = problemsOn(line);
    if (on.size() == 1)
      message = FormatMessage(Msg::ProblemOnLine, {QString::number(line + 1), Text(*on.first(), true)});
    else if (on.size() > 1)
      message = FormatMessage(Msg::ProblemsOnLine,
                              {QString::number(line + 1), Text(*on.first(), true), QString::number(on.size() - 1)});
    else
      message = m_failure;
  }
  if (message == m_message) return;
  m_message = message;
  emit CaretMessageChanged(m_message);
}

void TSciProblemMarks::dwell(int position, int x, int y) {
  TScintilla* e = Editor();
  if (!e || position < 0 || !m_active) return;
  const long line = e->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
  const long column = position - e->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  QStringList texts;
  for (const TSyntaxProblem* p : problemsOn(line)) {
    // The mouse on the stretch marked, or anywhere on a line marked whole.
    const bool here = p->Start < 0 || (column >= p->Start && column <= p->End);
    if (here) texts << Text(*p);
  }
  if (texts.isEmpty()) return;
  const int height = int(e->SendScintilla(B::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
  QToolTip::showText(e->viewport()->mapToGlobal(QPoint(x, y + height)), texts.join(QLatin1Char('\n')), e->viewport());
}
