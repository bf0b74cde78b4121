#include "workspace/BinClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>
#include <limits>
#include <memory>

#include "ui/Messages.h"

QString TBinClipboard::MimeFormat(const QByteArray& formatName) {
#ifdef Q_OS_WIN
  // A format registered by name (RegisterClipboardFormat), not a MIME type.
  return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QString::fromLatin1(formatName));
#else
  // On X11 the clipboard target of that name, which is how a Windows program under
  // Wine publishes its registered format.
  return QString::fromLatin1(formatName);
#endif
}

QByteArray TBinClipboard::Block(const QByteArray& data) {
  QByteArray block(4, '\0');
  qToLittleEndian<qint32>(qint32(data.size()), block.data());
  block += data;
  return block;
}

QByteArray TBinClipboard::DataOfBlock(const QByteArray& block) {
  if (block.size() < 4) throw EBinClipboardError(Msg::ClipboardInvalid);
  const qint32 n = qFromLittleEndian<qint32>(block.constData());
  if (n < 0 || block.size() - 4 < n) throw EBinClipboardError(Msg::ClipboardInvalid);
  return block.mid(4, n);
}

bool TBinClipboard::HasBinData() const {
  const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
  return offered && offered->hasFormat(MimeFormat(FormatName));
}

void TBinClipboard::PutBinData(const QByteArray& data) const {
  if (data.size() > std::numeric_limits<qint32>::max() - 4) throw EBinClipboardError(Msg::ClipboardNoMemory);
  auto block = std::make_unique<QMimeData>();
  block->setData(MimeFormat(FormatName), Block(data));
  QGuiApplication::clipboard()->setMimeData(block.release());  // the clipboard owns it now
}

bool TBinClipboard::GetBinData(QByteArray& data) const {
  const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
  const QString format = MimeFormat(FormatName);
  if (!offered || !offered->hasFormat(format)) return false;
  // Offered, but nothing came (the owner went away, or sent nothing).
  const QByteArray block = offered->data(format);
  if (block.isEmpty()) throw EBinClipboardError(Msg::ClipboardNoMemory);
  data = DataOfBlock(block);
  return true;
}
