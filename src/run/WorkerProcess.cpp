#include "run/WorkerProcess.h"

#include <QByteArrayList>
#include <QHash>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "run/FrameSink.h"
#include "run/RunFrames.h"
#include "run/RunnerStreams.h"
#include "run/WorkerFrames.h"
#include "store/ScriptCheck.h"
#include "store/ScriptIndexer.h"

namespace WorkerProcess {
namespace {

struct TRequest {
  QByteArray kind, id, key;
  QByteArrayList fields;
};

[[noreturn]] void quit(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

// The requests read so far, handed from the reading thread to the working one.
class TInbox {
 public:
  void Put(TRequest r) {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.push_back(std::move(r));
    }
    m_ready.notify_one();
  }
  void Close(bool broken) {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_closed = true;
      m_broken = broken;
    }
    m_ready.notify_one();
  }
  bool Broken() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_broken;
  }
  // The next request that no later one of its kind and key makes stale; none once
  // the input has ended and every request is taken. The stale ones passed over go
  // into `skipped`.
  std::optional<TRequest> Take(QByteArrayList* skipped) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ready.wait(lock, [this] { return !m_queue.empty() || m_closed; });
    while (!m_queue.empty()) {
      TRequest r = std::move(m_queue.front());
      m_queue.pop_front();
      bool stale = false;
      for (const TRequest& later : m_queue) stale = stale || (later.kind == r.kind && later.key == r.key);
      if (!stale) return r;
      skipped->append(r.id);
    }
    return std::nullopt;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<TRequest> m_queue;
  bool m_closed = false;
  bool m_broken = false;
};

void readRequests(TInbox& inbox) {
  RunFrames::TReader reader;
  static char buffer[1 << 16];
  for (;;) {
    const long n = RunnerStreams::ReadInput(buffer, sizeof buffer);
    if (n <= 0) {
      inbox.Close(n < 0);
      return;
    }
    reader.Feed(QByteArray(buffer, int(n)));
    while (std::optional<QByteArrayList> frame = reader.Next()) {
      if (frame->size() < 3) {  // every request has its kind, id and key
        inbox.Close(true);
        return;
      }
      inbox.Put({frame->at(0), frame->at(1), frame->at(2), frame->mid(3)});
    }
    if (reader.Broken()) {
      inbox.Close(true);
      return;
    }
  }
}

// A kind of request: its answer's fields, or `why` it could not be done.
using THandler = std::function<QByteArrayList(const QByteArrayList& fields, QByteArray* why)>;

}  // namespace

void Main() {
  for (int sig : {SIGINT, SIGTERM, SIGABRT, SIGSEGV, SIGFPE, SIGILL}) std::signal(sig, SIG_DFL);
  RunnerStreams::TStreams streams;
  streams.frames = RunnerStreams::TakeOutput();
  if (streams.frames < 0) {
    std::fprintf(stderr, "scrivel-cli worker: the output could not be redirected\n");
    quit(3);
  }
  TFrameSink sink(streams, WorkerFrames::Preamble);
  auto send = [&sink](const char* tag, const QByteArrayList& fields) { sink.Write(RunFrames::Encode(tag, fields)); };

  TScriptCheck check;
  if (!check.Ready()) {
    send(WorkerFrames::Failed, {"0", check.StartError()});
    quit(3);
  }
  TScriptIndexer indexer;
  if (!indexer.Ready()) {
    send(WorkerFrames::Failed, {"0", indexer.StartError()});
    quit(3);
  }
  const QHash<QByteArray, THandler> handlers = {
      {WorkerFrames::Check,
       [&check](const QByteArrayList& fields, QByteArray* why) {
         if (fields.size() != 1) {
           *why = "a check takes one text";
           return QByteArrayList();
         }
         return WorkerFrames::CheckAnswer(check.Check(fields[0]));
       }},
      {WorkerFrames::Index,
       [&indexer](const QByteArrayList& fields, QByteArray* why) {
         if (fields.size() != 1) {
           *why = "an index takes one text";
           return QByteArrayList();
         }
         const TScriptIndexer::TTexts t = indexer.Index(fields[0]);
         return QByteArrayList{t.Symbols, t.Uses, t.Problem};
       }},
  };

  TInbox inbox;
  std::thread([&inbox] { readRequests(inbox); }).detach();
  send(WorkerFrames::Ready, {});
  for (;;) {
    QByteArrayList skipped;
    const std::optional<TRequest> r = inbox.Take(&skipped);
    for (const QByteArray& id : skipped) send(WorkerFrames::Skipped, {id});
    if (!r) quit(inbox.Broken() ? 2 : 0);
    send(WorkerFrames::Begin, {r->id});
    const auto handler = handlers.constFind(r->kind);
    if (handler == handlers.constEnd()) {
      send(WorkerFrames::Failed, {r->id, "no such kind of request: " + r->kind});
      continue;
    }
    QByteArray why;
    const QByteArrayList answer = (*handler)(r->fields, &why);
    if (why.isEmpty())
      send(WorkerFrames::Answer, QByteArrayList{r->id} + answer);
    else
      send(WorkerFrames::Failed, {r->id, why});
  }
}

}  // namespace WorkerProcess
