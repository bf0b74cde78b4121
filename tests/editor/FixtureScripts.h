#pragma once
// Script texts of the real fixtures, read through the data model.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "store/Expressions.h"
#include "store/RubyEval.h"

inline QString fixturePath(const QString& fixture) {
  return QStringLiteral(SCRIVEL_FIXTURES "/%1/Data/Scripts.rxdata").arg(fixture);
}

// The data model, evaluated once for the process.
inline TRubyEval& dataModel() {
  static TRubyEval* ruby = [] {
    auto* r = new TRubyEval;
    r->setExpressionFromFile(QStringLiteral(":/store/data_model.rb"));
    r->Evaluate();
    return r;
  }();
  return *ruby;
}

// Loads a fixture into $scripts; returns false with the Ruby message on failure.
inline bool loadFixture(const QString& path, QByteArray* error = nullptr) {
  TRubyEval& ruby = dataModel();
  ruby.EvalString(Expr::LoadScripts(path));
  if (!ruby.Succeeded() && error) *error = ruby.ErrorMessage();
  return ruby.Succeeded();
}

// The id (decimal text) of the script with this name in the loaded collection.
inline ScriptId scriptId(const QByteArray& name) {
  TRubyEval& ruby = dataModel();
  const EvalValue v = ruby.EvalString("($scripts.find { |s| s[1] == " + QuoteRubyString(name) + " } || [-1])[0]");
  return ScriptId(v.toInteger());
}

inline QByteArray scriptText(const QByteArray& name) {
  TRubyEval& ruby = dataModel();
  return ruby.EvalString(Expr::GetScript(scriptId(name))).toBytes();
}

// A writable copy of a fixture's Scripts.rxdata in a temporary folder.
inline QString copyFixture(const QTemporaryDir& dir, const QString& fixture) {
  const QString target = dir.filePath(QStringLiteral("Scripts.rxdata"));
  QFile::remove(target);
  QFile::copy(fixturePath(fixture), target);
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  return target;
}
