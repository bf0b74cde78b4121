// What guarding the script file adds to a save of Essentials (837 KB): the quick look
// before the save, the backup of the file it replaces, and reading back and hashing
// what was written; beside the save itself.
// Usage: bench_guard [ROUNDS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "store/Backups.h"
#include "store/FileFingerprint.h"
#include "store/RubyMain.h"
#include "store/ScriptStore.h"

namespace {
int g_rounds = 31;

// before runs untimed ahead of every round.
double medianMs(const std::function<void()>& op, const std::function<void()>& before = {}) {
  std::vector<double> t;
  for (int i = 0; i < g_rounds; ++i) {
    if (before) before();
    QElapsedTimer timer;
    timer.start();
    op();
    t.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void row(const char* what, double ms) { std::printf("  %-58s %8.3f ms\n", what, ms); }
}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  QCoreApplication app(argc, argv);
  if (argc > 1) g_rounds = std::max(1, atoi(argv[1]));
  QTemporaryDir work;
  qputenv("XDG_CACHE_HOME", QFile::encodeName(work.filePath("cache")));  // not the user's cache

  TScriptStore store;
  const QString essentials = QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Data/Scripts.rxdata");
  const QString file = work.filePath("Scripts.rxdata");
  QFile::copy(essentials, file);
  const auto loaded = store.Load(QFile::encodeName(file), TScriptStore::Ids::FreshForDuplicates);
  if (!loaded) {
    std::fprintf(stderr, "load failed: %s\n", loaded.Message.constData());
    return 1;
  }
  // Every round saves a collection that differs from the file, as a real save does,
  // so each backup is a new version.
  int round = 0;
  auto change = [&] { store.Rename(0, QByteArray::number(++round)); };
  auto save = [&] { store.Save(QFile::encodeName(file)); };
  const TBackups backups(file);
  const TFileFingerprint known = TFileFingerprint::Of(file);

  std::printf("\nGuarding a save of Essentials (%lld bytes), median of %d rounds\n", known.Size, g_rounds);
  const double plain = medianMs(save, change);
  row("save_scripts alone (dump, write, sync, rename)", plain);
  const double look = medianMs([&] { (void)TFileFingerprint::StatOf(file).SameStat(known); });
  row("quick look before the save (size and times)", look);
  const double hash = medianMs([&] { (void)TFileFingerprint::Of(file); });
  row("read back and hash what was written (SHA-1)", hash);
  const double keep = medianMs([&] { (void)backups.Keep(); },
                               [&] {
                                 change();
                                 save();
                               });
  row("backup of the file the save replaces (copy, prune)", keep);
  row("added by the guard (look + backup + hash)", look + keep + hash);
  const double guarded = medianMs(
      [&] {
        (void)TFileFingerprint::StatOf(file).SameStat(known);
        (void)backups.Keep();
        save();
        (void)TFileFingerprint::Of(file);
      },
      change);
  row("guarded save, all of it", guarded);
  std::printf("  guarded / plain: %.2f\n", guarded / plain);
  return 0;
}
