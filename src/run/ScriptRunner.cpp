#include "run/ScriptRunner.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "run/FrameSink.h"
#include "run/GameLibrary.h"
#include "run/RunFrames.h"
#include "run/RunReport.h"
#include "run/RunnerStreams.h"
#include "store/RubyProgram.h"
#include "store/ScriptCheck.h"

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#define scrivel_read _read
#define scrivel_dup2 _dup2
#define scrivel_open _open
#define scrivel_close _close
#define scrivel_null "NUL"
#else
#include <fcntl.h>
#include <unistd.h>
#define scrivel_read ::read
#define scrivel_dup2 ::dup2
#define scrivel_open ::open
#define scrivel_close ::close
#define scrivel_null "/dev/null"
#endif

namespace ScriptRunner {
namespace {

const QByteArray kDriver = "run_script.rb";

struct Script {
  qint64 position;
  QByteArray name;
  QByteArray text;
};

struct Input {
  QByteArray saveFolder;
  QList<Script> scripts;
};

[[noreturn]] void quit(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

[[noreturn]] void badInput(const char* why) {
  std::fprintf(stderr, "scrivel-cli runner: %s\n", why);
  quit(2);
}

// The whole run, up to its end frame.
Input readInput() {
#ifdef Q_OS_WIN
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
#endif
  RunFrames::TReader reader(qint64(1) << 40);
  Input input;
  bool started = false;
  char buf[1 << 16];
  for (;;) {
    while (std::optional<QByteArrayList> frame = reader.Next()) {
      const QByteArray& tag = frame->first();
      if (tag == RunFrames::Run && frame->size() == 2 && !started) {
        started = true;
        input.saveFolder = frame->at(1);
      } else if (tag == RunFrames::Script && frame->size() == 4 && started) {
        const std::optional<qint64> position = RunFrames::ParseNumber(frame->at(1));
        if (!position || *position < 0) badInput("a script without its position");
        input.scripts.append({*position, frame->at(2), frame->at(3)});
      } else if (tag == RunFrames::End && frame->size() == 1 && started) {
        return input;
      } else {
        badInput("an unexpected frame");
      }
    }
    if (reader.Broken()) badInput("input that is not a run");
    const auto n = scrivel_read(0, buf, sizeof buf);
    if (n < 0) badInput("standard input could not be read");
    if (n == 0) badInput("the run ended before its end frame");
    reader.Feed(QByteArray(buf, int(n)));
  }
}

// Lines as the editor counts them: carriage returns, line feeds and the pair of
// them each end one.
QByteArray asLines(QByteArray text) {
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  return text;
}

class Runner {
 public:
  explicit Runner(TFrameSink& sink) : m_sink(sink) {}

  // A frame, after everything written before it.
  void send(const char* tag, const QByteArrayList& fields = {}) {
    if (!m_sink.Original()) quit(0);  // a copy a script made: the run is not its own
    m_sink.Write(RunFrames::Encode(tag, fields));
  }

  [[noreturn]] void failed(const QByteArray& why) {
    send(RunFrames::Fail, {why});
    quit(3);
  }

  void prepare(const Input& input) {
    QByteArray error;
    for (const QString& part : GameLibrary::Parts() + QStringList{"standard_streams.rb", "run_script.rb"})
      if (!GameLibrary::Evaluate(part, &error)) failed(part.toUtf8() + ": " + error);
    for (const Script& s : input.scripts) {
      m_names.Add(s.position, s.name);
      if (!RubyProgram::Call("ScrivelRun::NAMES", "[]=", {s.position, m_names.NameOf(s.position)}, &error))
        failed(error);
    }
    const RubyProgram::TArg folder =
        input.saveFolder.isEmpty() ? RubyProgram::TArg(nullptr) : RubyProgram::TArg(input.saveFolder);
    if (!RubyProgram::Call("ScrivelGameData", "save_folder=", {folder}, &error)) failed(error);
  }

  // False when the run ends with this script.
  bool run(const Script& script) {
    send(RunFrames::Begin, {RunFrames::Number(script.position)});
    // The game's Ruby 1.8 ignores `coding:` comments; 3.1 would read the text in
    // that encoding, or refuse it (utf-16le, an unknown name).
    const QByteArray text = TScriptCheck::Prepared(asLines(script.text));
    QByteArray failure;
    const std::optional<EvalValue> result =
        RubyProgram::Call("ScrivelRun", "script", {text, RunReport::TNames::LabelOf(script.position)}, &failure);
    const bool ran = result.has_value();
    const std::optional<EvalValue> used = RubyProgram::Call("ScrivelRun", "take_used");
    const QList<EvalValue> notices = used ? used->toArray() : QList<EvalValue>();
    for (const EvalValue& notice : notices) send(RunFrames::Notice, {notice.toBytes()});
    if (ran && result->isEmpty()) return true;

    const QList<EvalValue> facts = ran ? result->toArray() : QList<EvalValue>();
    const QByteArray kind = facts.value(0).toBytes();
    const qsizetype first = kind == "exit" ? 2 : 3;
    QList<RunReport::TEntry> raw;
    for (qsizetype i = first; i + 2 < facts.size(); i += 3)
      raw << RunReport::TEntry{facts[i].toBytes(), facts[i + 1].isInteger() ? facts[i + 1].toInteger() : -1,
                               facts[i + 2].toBytes()};
    const QList<RunReport::TEntry> entries = RunReport::Entries(raw, kDriver);
    if (ran && kind == "exit" && facts.size() >= 2) {
      const auto [position, line] = RunReport::Place(entries, m_names);
      send(RunFrames::Exit,
           {RunFrames::Number(position), RunFrames::Number(line), RunFrames::Number(facts[1].toInteger())});
      return false;
    }
    // An error, or the script took the driver down with it.
    const RunReport::TError e =
        ran && kind == "error"
            ? RunReport::Error(facts.value(1).toBytes(), facts.value(2).toBytes(), entries, m_names, text)
            : RunReport::Error(QByteArray(), failure, {}, m_names, text);
    QByteArrayList fields = {RunFrames::Number(e.Position >= 0 ? e.Position : script.position),
                             RunFrames::Number(e.Line),
                             e.Class,
                             e.Message,
                             e.Where,
                             e.Note};
    fields += e.Trace;
    send(RunFrames::Error, fields);
    return false;
  }

 private:
  TFrameSink& m_sink;
  RunReport::TNames m_names;
};

}  // namespace

void Main() {
  // The runner ends as the signals say; it is stopped by being killed.
  for (int sig : {SIGINT, SIGTERM, SIGABRT, SIGSEGV, SIGFPE, SIGILL}) std::signal(sig, SIG_DFL);
#ifndef Q_OS_WIN
  std::signal(SIGHUP, SIG_DFL);
#endif
  // File names and the like in the encoding of the locale it was given, as the
  // editor has them.
  std::setlocale(LC_ALL, "");
  const Input input = readInput();
  // The scripts read nothing more of what the run was given, and their output
  // takes its own way back.
  const int null = scrivel_open(scrivel_null, O_RDONLY);
  if (null >= 0) {
    scrivel_dup2(null, 0);
    if (null != 0) scrivel_close(null);
  }
  RunnerStreams::TStreams streams;
  if (!RunnerStreams::Split(&streams)) badInput("the output could not be redirected");
  TFrameSink sink(streams);

  Runner runner(sink);
  runner.prepare(input);
  runner.send(RunFrames::Ready);
  for (const Script& s : input.scripts)
    if (!runner.run(s)) break;
  runner.send(RunFrames::Done);
  quit(0);
}

}  // namespace ScriptRunner
