#include "check/ProblemStatus.h"

#include <QEvent>
#include <QFontMetrics>

namespace {
constexpr double kShare = 0.6;  // of the bar; the hints keep the rest
constexpr int kGap = 12;        // between the hint and the message
}  // namespace

TProblemStatus::TProblemStatus(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("ProblemStatus"));
  setTextFormat(Qt::PlainText);
  setContentsMargins(kGap, 0, 0, 0);
  if (parent) parent->installEventFilter(this);  // its share follows the bar's width
}

bool TProblemStatus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) updateGeometry();
  return QLabel::eventFilter(watched, event);
}

void TProblemStatus::SetMessage(const QString& message) {
  if (message == m_message) return;
  m_message = message;
  setToolTip(message);
  updateGeometry();
  fit();
}

QSize TProblemStatus::sizeHint() const {
  const QSize base = QLabel::sizeHint();
  const int room = parentWidget() ? int(parentWidget()->width() * kShare) : 600;
  return {qMin(fontMetrics().horizontalAdvance(m_message) + kGap + 4, room), base.height()};
}

QSize TProblemStatus::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void TProblemStatus::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  fit();
}

void TProblemStatus::fit() {
  setText(fontMetrics().elidedText(m_message, Qt::ElideRight, qMax(0, contentsRect().width() - 4)));
}
