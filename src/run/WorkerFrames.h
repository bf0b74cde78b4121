#pragma once
// What the window and its language worker (scrivel-cli worker) say to each other,
// in the framed format of RunFrames. The worker is a general one: each request
// names its kind, an id and a key (what it is about, such as one document), and a
// newer request of the same kind and key makes the older one stale. It reads
// scripts and never runs them.
//
//   window -> worker:  kind [id, key, fields of the kind...]
//   worker -> window:  ready []            once, when it can take requests
//                      begin [id]          it works on this one now
//                      answer [id, ...]    the kind's answer
//                      skipped [id]        passed over: a newer one of its kind and key came
//                      failed [id, why]    it could not do this one
#include <QByteArrayList>
#include <QList>
#include <optional>

#include "store/SyntaxProblem.h"

namespace WorkerFrames {

// The kinds of request.
// check [id, key, text] -> answer [id, the problems, eight fields each (CheckAnswer)]
inline constexpr const char* Check = "check";
// index [id, key, text] -> answer [id, definitions, uses, problem] (the texts of
// TScriptIndexer, which TScriptIndex::Read takes)
inline constexpr const char* Index = "index";

inline constexpr const char* Ready = "ready";
inline constexpr const char* Begin = "begin";
inline constexpr const char* Answer = "answer";
inline constexpr const char* Skipped = "skipped";
inline constexpr const char* Failed = "failed";

// What a worker writes before its first frame.
inline constexpr const char* Preamble = "scrivel-worker 1\n";

QByteArrayList CheckAnswer(const QList<TSyntaxProblem>& problems);
// None for fields that are not a check's answer.
std::optional<QList<TSyntaxProblem>> ReadCheckAnswer(const QByteArrayList& fields);

}  // namespace WorkerFrames
