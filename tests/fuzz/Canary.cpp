#include "Canary.h"

#include <QDir>
#include <QFile>

namespace fuzz {

const QList<QByteArray>& canaryEncodingNames() {
  static const QList<QByteArray> names = {"../../tmp/x",    "scrivel_fuzz_canary", "/etc/../tmp/scrivel",
                                          "..\\..\\Canary", "enc/../../canary",    "UTF-8/../canary"};
  return names;
}

QByteArray encodingLibraryName(const QByteArray& encodingName) {
  // The interpreter lower-cases letters and turns everything but letters and digits into '_'.
  QByteArray s = encodingName;
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
    else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      c = '_';
  }
  return "enc/" + s + ".so";
}

bool plantCanaries(const QString& folder, const QString& library, QString* error) {
  if (!QFile::exists(library)) {
    *error = "no canary library at " + library;
    return false;
  }
  QDir().mkpath(folder + "/enc");
  for (const QByteArray& name : canaryEncodingNames()) {
    const QString path = folder + "/" + QString::fromLatin1(encodingLibraryName(name));
    QFile::remove(path);
    if (!QFile::link(library, path)) {
      *error = "cannot plant " + path;
      return false;
    }
  }
  return true;
}

}  // namespace fuzz
