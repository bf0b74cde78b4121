#pragma once
// What TSearchRows holds: the rows, and the scripts they are in as the search saw
// them (Ruby Strings, kept alive and unchanged while the rows are).
#include <QByteArrayView>
#include <QList>
#include <memory>
#include <vector>

#include "store/RubyCall.h"
#include "store/SearchRows.h"

struct TSearchRows::Data {
  struct Script {
    QByteArrayView Name, Id, Text;
  };
  std::unique_ptr<TRubyHeld> Held;  // the searched [name, id, text] Arrays
  QList<QByteArray> Owned;          // or the names, ids and texts the rows were made with
  std::vector<Script> Scripts;
  std::vector<TRow> Rows;
  bool Capped = false;
  QList<TDamaged> Damaged;
};
