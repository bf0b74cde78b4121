#include "ui/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
Messages::Responder g_responder;
Messages::StatusSink g_status;
}  // namespace

QString FormatMessage(const char* text, const QStringList& values) {
  const QString t = QString::fromUtf8(text);
  QString out;
  qsizetype next = 0;
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar c = i + 1 < t.size() ? t[i + 1] : QChar();
    if (t[i] == u'%' && (c == u's' || c == u'd') && next < values.size()) {
      out += values[next++];
      ++i;
    } else if (t[i] == u'%' && c >= u'1' && c <= u'9' && c.unicode() - u'1' < values.size()) {
      out += values[c.unicode() - u'1'];
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

QString FormatMessage(const char* text, const QString& arg) { return FormatMessage(text, QStringList{arg}); }

QString FormatMessage(const char* text, const QByteArray& rubyError) {
  return FormatMessage(text, QStringList{QString::fromUtf8(rubyError)});
}

void Messages::SetResponder(Responder responder) { g_responder = std::move(responder); }

void Messages::SetStatusSink(StatusSink sink) { g_status = std::move(sink); }

void Messages::Status(const QString& text) {
  if (g_status) g_status(text);
}

void Messages::Show(const QString& text) { Dialog(Kind::Plain, Buttons::Ok, text); }

void Messages::ShowError(const char* what) { Dialog(Kind::Error, Buttons::Ok, QString::fromUtf8(what)); }

Messages::Result Messages::Dialog(Kind kind, Buttons buttons, const QString& text, Result defaultButton) {
  if (g_responder) return Result(g_responder({kind, buttons, text, buttons == Buttons::Ok ? Ok : defaultButton}));

  // Boxes belong to the active window. At start-up there is none yet, only the
  // splash, which stays on top: the box must not disappear behind it.
  QWidget* owner = QApplication::activeWindow();
  if (owner && owner->windowType() == Qt::SplashScreen) owner = nullptr;
  QMessageBox box(owner);
  if (!owner) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setText(text);
  switch (kind) {
    case Kind::Plain:
      box.setWindowTitle(QStringLiteral("Scrivel"));
      break;
    case Kind::Warning:
      box.setWindowTitle(QStringLiteral("Warnung"));
      box.setIcon(QMessageBox::Warning);
      break;
    case Kind::Error:
      box.setWindowTitle(QStringLiteral("Fehler"));
      box.setIcon(QMessageBox::Critical);
      break;
    case Kind::Confirmation:
      box.setWindowTitle(QStringLiteral("Bestätigung"));
      box.setIcon(QMessageBox::Question);
      break;
  }
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* ok = nullptr;
  if (buttons == Buttons::Ok) {
    ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setEscapeButton(ok);
  } else {
    yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    if (buttons == Buttons::YesNoCancel) cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(defaultButton == No ? no : defaultButton == Cancel && cancel ? cancel : yes);
    box.setEscapeButton(cancel ? cancel : no);
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (clicked && clicked == yes) return Yes;
  if (clicked && clicked == no) return No;
  if (clicked && clicked == ok) return Ok;
  return buttons == Buttons::Ok ? Ok : (buttons == Buttons::YesNo ? No : Cancel);
}
