#include "app/SplashForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

#include "app/Credits.h"
#include "ui/UiFonts.h"

TSplashForm::TSplashForm() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("SplashForm"));
  setWindowTitle(QStringLiteral("Scrivel Splash"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(400, 250);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = rect();
    r.moveCenter(screen->geometry().center());
    move(r.topLeft());
  }

  m_picture = QPixmap(400, 250);
  m_picture.fill(Qt::white);
  {
    QSvgRenderer svg(QStringLiteral(":/images/splash.svg"));
    QPainter p(&m_picture);
    if (svg.isValid()) svg.render(&p);
  }

  CreditsLbl = new QLabel(this);
  CreditsLbl->setObjectName(QStringLiteral("CreditsLbl"));
  CreditsLbl->setAttribute(Qt::WA_TranslucentBackground);
  CreditsLbl->setFont(UiFonts::Verdana(8));
  CreditsLbl->setText(Credits::Text());
  CreditsLbl->move(232, 12);
  CreditsLbl->adjustSize();

  SplashTimer = new QTimer(this);
  SplashTimer->setSingleShot(true);
  SplashTimer->setInterval(2000);
  connect(SplashTimer, &QTimer::timeout, this, &TSplashForm::SplashTimerTimer);
  SplashTimer->start();

  SetAlpha(0);
}

void TSplashForm::SplashTimerTimer() { m_ticked = true; }

void TSplashForm::SetAlpha(int alpha) {
  m_alpha = qBound(0, alpha, 255);
  setWindowOpacity(m_alpha / 255.0);
}

void TSplashForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, m_picture);
}

void TSplashForm::closeEvent(QCloseEvent* event) {
  if (m_closeAllowed)
    event->accept();
  else
    event->ignore();
}

TSplashFader::TSplashFader(TSplashForm* splash) : m_splash(splash) {
  m_timer.setInterval(40);
  connect(&m_timer, &QTimer::timeout, this, &TSplashFader::Step);
}

void TSplashFader::Step() {
  if (!m_splash) {
    m_timer.stop();
    return;
  }
  const int alpha = m_splash->Alpha();
  if (MainWindowReady && m_splash->SplashTimerTicked()) {
    if (alpha > 0) {
      m_splash->SetAlpha(alpha - 17);
    } else {
      m_timer.stop();
      TSplashForm* splash = m_splash;
      m_splash = nullptr;
      splash->AllowClose();
      splash->close();  // frees it
    }
  } else if (alpha < 255) {
    m_splash->SetAlpha(alpha + 17);
  }
}
