#pragma once
// The window fonts by pixel height. Tahoma, Verdana and MS Sans Serif are often
// missing outside Windows; DejaVu Sans (Condensed) has the closest metrics.
#include <QFont>

namespace UiFonts {
inline QFont Tahoma(int pixelHeight) {
  QFont f;
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
                 QStringLiteral("Nimbus Sans"), QStringLiteral("Sans Serif")});
  f.setPixelSize(pixelHeight);
  return f;
}
inline QFont Verdana(int pixelHeight) {
  QFont f;
  f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
  f.setPixelSize(pixelHeight);
  return f;
}
// The small dialogs' font (8 points at 96 dots per inch).
inline QFont MsSansSerif(int pixelHeight) {
  QFont f;
  f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                 QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
  f.setPixelSize(pixelHeight);
  return f;
}
}  // namespace UiFonts
