// Cutting, copying and pasting whole scripts in the real main window, through the
// clipboard format RPG Maker XP's script editor uses.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtEndian>

#include "GuiFixture.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "store/RubyEval.h"
#include "store/RubyWrapper.h"
#include "store/ScriptStore.h"
#include "store/StoreTesting.h"
#include "workspace/BinClipboard.h"
#include "workspace/ScriptClipboard.h"

namespace {
// What a file holds for one record, read by Ruby itself.
struct TFileRecord {
  qint64 id = -1;
  QByteArray name, code;
};

QList<TFileRecord> recordsInFile(const QString& path) {
  TRubyEval r;
  const QByteArray file = QuoteRubyPath(path);
  const QList<EvalValue> ids = r.EvalString("Marshal.load(File.binread(" + file + ")).map { |s| s[0] }").toArray();
  const QList<EvalValue> names = r.EvalString("Marshal.load(File.binread(" + file + ")).map { |s| s[1] }").toArray();
  const QList<EvalValue> codes = r.EvalString("Marshal.load(File.binread(" + file + ")).map { |s| s[2] }").toArray();
  QList<TFileRecord> out;
  for (int i = 0; i < ids.size(); ++i) out.append({ids[i].toInteger(), names[i].toBytes(), codes[i].toBytes()});
  return out;
}

void putOnClipboard(const QByteArray& block) {
  auto* data = new QMimeData;
  data->setData(TBinClipboard::MimeFormat(TScriptClipboard::FormatName), block);
  QApplication::clipboard()->setMimeData(data);
}

QByteArray clipboardBlock() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data ? data->data(TBinClipboard::MimeFormat(TScriptClipboard::FormatName)) : QByteArray();
}

// A record [1, "A", x] in Marshal 4.8 with the given bytes for x.
QByteArray recordWith(const QByteArray& third) {
  return QByteArray(
             "\x04\x08[\x08i\x06\"\x06"
             "A",
             9) +
         third;
}
}  // namespace

class TestScriptClipboard : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;
  TRubyEval ruby;  // the window's interpreter, apart from the store

  TScriptListPanel* list() { return form->ListPanel; }
  QAction* cmd(Cmd c) { return form->Action(c); }
  QString openCopy(const QString& fixture) { return OpenFixtureCopy(form, answers, *tmp, fixture); }
  qint64 idAt(int pos) { return form->Store->IdAt(pos).value_or(ScriptId(-1)).Value(); }
  QByteArray codeAt(int pos) {
    return StoreTesting::Eval(*form->Store, "@records[" + QByteArray::number(pos) + "][2]").toBytes();
  }
  int records() { return form->Store->Count(); }
  int positionOf(const QByteArray& name) { return int(form->Store->Names().Value.indexOf(name)); }
  bool idTaken(qint64 id) { return form->Store->Contains(ScriptId(id)); }

 private slots:
  void init() {
    StartWindowTest(tmp, answers, form);
    QApplication::clipboard()->clear();
  }
  void cleanup() { EndWindowTest(tmp, form); }

  // Ctrl+C and Ctrl+V in the list, as a user copies a script within a project.
  void copyAndPasteWithinTheProject() {
    const QString file = openCopy("rmxp105-default");
    QApplication::clipboard()->setText("text copied before");
    list()->Select(3);
    const qint64 id = idAt(3);
    const QByteArray code = codeAt(3);
    const QByteArray dump = form->Store->Dump(3).Value;
    KeyTo(list()->ScriptList, Qt::Key_C, Qt::ControlModifier);

    // Only the one format: 4 + N bytes, N little-endian, then the record's dump.
    const QMimeData* offered = QApplication::clipboard()->mimeData();
    QCOMPARE(offered->formats(), QStringList{QStringLiteral("RPGXP SCRIPT")});
    QVERIFY(!offered->hasText());
    const QByteArray block = clipboardBlock();
    QCOMPARE(block.size(), dump.size() + 4);
    QCOMPARE(qFromLittleEndian<qint32>(block.constData()), qint32(dump.size()));
    QCOMPARE(block.mid(4), dump);

    list()->Select(5);
    const QString fifth = Entries(form)[5].mid(3);
    KeyTo(list()->ScriptList, Qt::Key_V, Qt::ControlModifier);
    QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.texts().join('|')));
    QCOMPARE(Entries(form).size(), 91);
    QCOMPARE(Entries(form)[5], "5: " + Entries(form)[3].mid(3));
    QCOMPARE(Entries(form)[6], "6: " + fifth);
    QCOMPARE(list()->Selected(), 5);
    QVERIFY(list()->ListModified);
    QVERIFY(idAt(5) != id);  // the id is taken: a fresh one
    QVERIFY(idAt(5) >= 0 && idAt(5) < 100000000);

    cmd(Cmd::SaveList)->trigger();
    const QList<TFileRecord> saved = recordsInFile(file);
    QCOMPARE(saved.size(), 91);
    QCOMPARE(saved[3].id, id);
    QCOMPARE(saved[5].code, code);  // stored as it came, not compressed again
    QCOMPARE(saved[5].name, saved[3].name);
  }

  // A record goes from one project to another: the id stays unless the other
  // project has it; name and compressed code arrive byte for byte.
  void copyBetweenProjects_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("idKept");
    QTest::newRow("Essentials to the default project")
        << "essentials-gen5-v17.2" << QByteArray("PokeBattle_MoveEffects") << "rmxp105-default" << 10 << true;
    QTest::newRow("Korean name") << "reverseworld" << QByteArray("스크립트2") << "rmxp105-default" << 0 << true;
    QTest::newRow("an id the other project has")
        << "rmxp105-default" << QByteArray("Game_Temp") << "nf-testbed" << 7 << false;
  }
  void copyBetweenProjects() {
    QFETCH(QString, from);
    QFETCH(QByteArray, name);
    QFETCH(QString, to);
    QFETCH(int, at);
    QFETCH(bool, idKept);
    const QString source = openCopy(from);
    const int pos = positionOf(name);
    QVERIFY(pos >= 0);
    list()->Select(pos);
    cmd(Cmd::ListCopy)->trigger();
    form->Project->CloseProjectExecute();

    const QString target = CopyFixture(*tmp, to, "target");
    answers.chosenFile = target + "/Game.rxproj";
    form->Project->OpenProjectExecute();
    const int before = records();
    list()->Select(at);
    cmd(Cmd::ListPaste)->trigger();
    QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.texts().join('|')));
    QCOMPARE(list()->Selected(), at);
    cmd(Cmd::SaveList)->trigger();

    const TFileRecord original = recordsInFile(source)[pos];
    const QList<TFileRecord> saved = recordsInFile(target + "/Data/Scripts.rxdata");
    QCOMPARE(saved.size(), before + 1);
    QCOMPARE(saved[at].name, original.name);
    QCOMPARE(saved[at].code, original.code);
    QCOMPARE(saved[at].id == original.id, idKept);
    int sameId = 0;
    for (const TFileRecord& r : saved) sameId += r.id == saved[at].id;
    QCOMPARE(sameId, 1);
    QCOMPARE(Entries(form)[at], QString::number(at) + ": " + QString::fromUtf8(name));
  }

  void cutAndPasteBackKeepsTheId() {
    openCopy("rmxp105-default");
    list()->Select(4);
    const qint64 id = idAt(4);
    const QByteArray code = codeAt(4);
    const QString entry = Entries(form)[4];
    KeyTo(list()->ScriptList, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(Entries(form).size(), 89);
    QVERIFY(!idTaken(id));
    QCOMPARE(list()->Selected(), 4);  // on the script that followed
    cmd(Cmd::ListPaste)->trigger();
    QCOMPARE(Entries(form).size(), 90);
    QCOMPARE(Entries(form)[4], entry);
    QCOMPARE(idAt(4), id);
    QCOMPARE(codeAt(4), code);
    QVERIFY(answers.shown.isEmpty());
  }

  void pasteWithNothingSelectedGoesAboveTheLast() {
    openCopy("rmxp105-default");
    list()->Select(0);
    cmd(Cmd::ListCopy)->trigger();
    list()->Select(-1);
    cmd(Cmd::ListPaste)->trigger();
    const QStringList e = Entries(form);
    QCOMPARE(e.size(), 91);
    QCOMPARE(e[89], "89: " + e[0].mid(3));
    QCOMPARE(e[90], QStringLiteral("90: Main"));
    QCOMPARE(list()->Selected(), 89);
  }

  void nothingSelected_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("copy") << int(Cmd::ListCopy);
    QTest::newRow("cut") << int(Cmd::ListCut);
  }
  void nothingSelected() {
    QFETCH(int, command);
    openCopy("rmxp105-default");
    QApplication::clipboard()->setText("kept");
    list()->Select(-1);
    cmd(Cmd(command))->trigger();
    QCOMPARE(answers.texts(), QStringList{QString::fromUtf8(Msg::NothingToCopy)});
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    QCOMPARE(Entries(form).size(), 90);
  }

  void pasteWithoutTheFormatDoesNothing() {
    openCopy("rmxp105-default");
    QApplication::clipboard()->setText("just text");
    list()->Select(2);
    cmd(Cmd::ListPaste)->trigger();
    QVERIFY(answers.shown.isEmpty());
    QCOMPARE(Entries(form).size(), 90);
    QVERIFY(!list()->ListModified);
  }

  // Blocks as another program may put them there.
  void blocksFromOtherPrograms_data() {
    QTest::addColumn<QByteArray>("tail");  // bytes after the record's dump
    QTest::addColumn<int>("lengthDelta");  // added to the true length in the prefix
    QTest::addColumn<int>("cut");          // the block is cut to this many bytes (-1: whole)
    QTest::addColumn<QString>("error");    // empty: pasted
    QTest::newRow("longer than 4 + N: read by N") << QByteArray("\0\0\0garbage\x04\x08", 12) << 0 << -1 << QString();
    QTest::newRow("length prefix larger than the block")
        << QByteArray() << 1 << -1 << QString::fromUtf8(Msg::ClipboardInvalid);
    QTest::newRow("negative length") << QByteArray() << -100000 << -1 << QString::fromUtf8(Msg::ClipboardInvalid);
    QTest::newRow("shorter than the prefix") << QByteArray() << 0 << 3 << QString::fromUtf8(Msg::ClipboardInvalid);
    QTest::newRow("nothing behind the format") << QByteArray() << 0 << 0 << QString::fromUtf8(Msg::ClipboardNoMemory);
  }
  void blocksFromOtherPrograms() {
    QFETCH(QByteArray, tail);
    QFETCH(int, lengthDelta);
    QFETCH(int, cut);
    QFETCH(QString, error);
    openCopy("rmxp105-default");
    const QByteArray dump = form->Store->Dump(7).Value;
    const QByteArray code = codeAt(7);
    QByteArray block = TBinClipboard::Block(dump) + tail;
    qToLittleEndian<qint32>(qint32(dump.size() + lengthDelta), block.data());
    if (cut >= 0) block.truncate(cut);
    putOnClipboard(block);
    list()->Select(2);
    const QStringList before = Entries(form);
    cmd(Cmd::ListPaste)->trigger();
    if (error.isEmpty()) {
      QByteArray data;  // Marshal would not mind a tail: the data itself must end at N
      QVERIFY(form->Clipboard->BinClipboard.GetBinData(data));
      QCOMPARE(data, dump);
      QVERIFY(answers.shown.isEmpty());
      QCOMPARE(Entries(form).size(), 91);
      QCOMPARE(codeAt(2), code);
      return;
    }
    QCOMPARE(answers.texts(), QStringList{error});
    QCOMPARE(int(answers.shown[0].kind), int(Messages::Kind::Error));
    QCOMPARE(Entries(form), before);
    QCOMPARE(records(), 90);
    QVERIFY(!list()->ListModified);
  }

  // Clipboard data never instantiates an object nor runs code: records holding
  // anything but Integers and Strings are refused before Marshal loads them.
  void recordsThatAreRefused_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("runsCodeWhenLoaded");  // an unchecked Marshal.load would run the canary
    QTest::newRow("_load user class") << recordWith("u:\x10PasteCanary\x06x") << true;
    QTest::newRow("marshal_load user class") << recordWith(QByteArray("U:\x10PasteCanary[\x00", 16)) << true;
    QTest::newRow("object") << recordWith(QByteArray("o:\x10PasteCanary\x00", 15)) << false;
    QTest::newRow("Hash") << recordWith("{\x06i\x06i\x06") << false;
    QTest::newRow("two fields") << QByteArray(
                                       "\x04\x08[\x07i\x06\"\x06"
                                       "A",
                                       9)
                                << false;
    QTest::newRow("no Marshal data") << QByteArray("puts 'hello'") << false;
    QTest::newRow("cut short") << recordWith(
                                      "\"\x20"
                                      "abc")
                               << false;
  }
  void recordsThatAreRefused() {
    QFETCH(QByteArray, data);
    QFETCH(bool, runsCodeWhenLoaded);
    openCopy("rmxp105-default");
    ruby.EvalString(
        "class PasteCanary\n"
        "  def self._load(s); $paste_canary = :ran; new; end\n"
        "  def marshal_load(a); $paste_canary = :ran; end\n"
        "end\n"
        "$paste_canary = nil");
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
    if (runsCodeWhenLoaded) {
      // The bytes are what they claim: loaded unchecked, they run the canary.
      RubyWrapper::AssignGlobal("probe", RubyWrapper::NewString(data));
      ruby.EvalString("Marshal.load($probe)");
      QVERIFY(ruby.EvalString("$paste_canary == :ran").toBool());
      ruby.EvalString("$paste_canary = nil; $probe = nil");
    }
    putOnClipboard(TBinClipboard::Block(data));
    list()->Select(3);
    const QStringList before = Entries(form);
    cmd(Cmd::ListPaste)->trigger();
    QCOMPARE(answers.texts(), QStringList{QString::fromUtf8(Msg::PasteFailed)});
    QVERIFY(ruby.EvalString("$paste_canary.nil?").toBool());
    QVERIFY(ruby.EvalString("$pasted.nil?").toBool());
    QCOMPARE(Entries(form), before);
    QCOMPARE(records(), 90);
    QVERIFY(!list()->ListModified);
    ruby.EvalString("Object.send(:remove_const, :PasteCanary)");
  }
};

SCRIVEL_GUI_TEST_MAIN(TestScriptClipboard)
#include "test_scriptclipboard.moc"
