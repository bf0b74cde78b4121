#pragma once
// Binary data on the system clipboard under one named format: a block of a 32-bit
// little-endian length N, then the N data bytes. RPG Maker XP's script editor
// exchanges whole script records this way.
#include <QByteArray>
#include <QString>
#include <stdexcept>

class EBinClipboardError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBinClipboard {
 public:
  explicit TBinClipboard(QByteArray formatName) : FormatName(std::move(formatName)) {}

  // The name other programs know the format by.
  QByteArray FormatName;

  // True when the clipboard offers data in the format.
  bool HasBinData() const;
  // Puts the data on the clipboard as one block, replacing everything it held.
  void PutBinData(const QByteArray& data) const;
  // The block's data bytes; false when the format is not offered. Raises
  // EBinClipboardError for a missing or malformed block.
  bool GetBinData(QByteArray& data) const;

  // The block for some data, and the data of a block (read by its length; longer
  // blocks are fine, the rest is ignored).
  static QByteArray Block(const QByteArray& data);
  static QByteArray DataOfBlock(const QByteArray& block);
  // How Qt names the platform's format of that name.
  static QString MimeFormat(const QByteArray& formatName);
};
