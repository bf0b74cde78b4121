#include "check/ProblemStatus.h"

#include <QFontMetrics>

namespace {
constexpr int kMostWidth = 760;  // the hints keep the rest of the bar
}

TProblemStatus::TProblemStatus(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("ProblemStatus"));
  setTextFormat(Qt::PlainText);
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
  return {qMin(fontMetrics().horizontalAdvance(m_message) + 8, kMostWidth), base.height()};
}

QSize TProblemStatus::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void TProblemStatus::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  fit();
}

void TProblemStatus::fit() { setText(fontMetrics().elidedText(m_message, Qt::ElideRight, qMax(0, width() - 4))); }
