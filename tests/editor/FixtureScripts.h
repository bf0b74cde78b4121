#pragma once
// Script texts of the real fixtures, read through the store.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "store/ScriptStore.h"

inline QString fixturePath(const QString& fixture) {
  return QStringLiteral(SCRIVEL_FIXTURES "/%1/Data/Scripts.rxdata").arg(fixture);
}

// The collection the tests work on, one for the process.
inline TScriptStore& fixtureStore() {
  static TScriptStore* store = new TScriptStore;
  return *store;
}

// Loads a fixture into the collection; returns false with the store's message on failure.
inline bool loadFixture(const QString& path, QByteArray* error = nullptr) {
  const auto loaded = fixtureStore().Load(QFile::encodeName(path), TScriptStore::Ids::FreshForDuplicates);
  if (!loaded && error) *error = loaded.Message;
  return bool(loaded);
}

// The id of the script with this name in the loaded collection (-1 when none has it).
inline ScriptId scriptId(const QByteArray& name) {
  TScriptStore& store = fixtureStore();
  const QList<QByteArray> names = store.Names().Value;
  const qsizetype at = names.indexOf(name);
  return at < 0 ? ScriptId(-1) : store.IdAt(int(at)).value_or(ScriptId(-1));
}

inline QByteArray scriptText(const QByteArray& name) { return fixtureStore().Text(scriptId(name)).Value; }

// A writable copy of a fixture's Scripts.rxdata in a temporary folder.
inline QString copyFixture(const QTemporaryDir& dir, const QString& fixture) {
  const QString target = dir.filePath(QStringLiteral("Scripts.rxdata"));
  QFile::remove(target);
  QFile::copy(fixturePath(fixture), target);
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  return target;
}
