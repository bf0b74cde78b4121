#include "app/Credits.h"

#include <Qsci/qsciglobal.h>
#include <ruby.h>
#include <ruby/version.h>
#include <zlib.h>

#include <QtGlobal>

namespace Credits {
namespace {
// The credit line under Ruby holds the one placeholder.
constexpr const char* kTemplate =
    "Scrivel 0.9.2a\n"
    "Ruby Version %RUBY%\n"
    "    %1\n"
    "zlib Version %ZLIB%\n"
    "    Jean-loup Gailly and Mark Adler\n"
    "Qt Version %QT%\n"
    "    The Qt Company and contributors\n"
    "QScintilla Version %QSCI%\n"
    "    Riverbank Computing, Neil Hodgson";
constexpr const char* kRubyAuthors = "Yukihiro Matsumoto and others";
}  // namespace

QString Text() {
  QString t = QString::fromLatin1(kTemplate).arg(QLatin1String(kRubyAuthors));
  t.replace(QStringLiteral("%RUBY%"), QString::fromLatin1(ruby_version));
  t.replace(QStringLiteral("%ZLIB%"), QString::fromLatin1(zlibVersion()));
  t.replace(QStringLiteral("%QT%"), QString::fromLatin1(qVersion()));
  t.replace(QStringLiteral("%QSCI%"), QStringLiteral(QSCINTILLA_VERSION_STR));
  return t;
}
}  // namespace Credits
