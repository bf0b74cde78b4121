#pragma once
// The replace over a collection: every match of the query in each script's whole
// text, found and replaced as String#gsub does (the interpreter's regexp engine and
// its expansion of \1, \k<name>, \0 called directly, no Ruby source made), packed as
// rows for a preview.
#include <ruby.h>

#include "store/ReplaceRows.h"
#include "store/ScriptStore.h"

namespace GlobalReplace {

// texts: a Hash of id to the text to search instead of the stored one, or nil.
TStoreResult<TReplaceRows> Run(VALUE collection, const TSearchQuery& query, const QByteArray& replacement, VALUE texts,
                               const TEvalWatch& watch);

}  // namespace GlobalReplace
