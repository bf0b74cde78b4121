#include "store/ParallelInflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

namespace ParallelInflate {
namespace {

// Text is made this much at a time, and counted against the budget before more is
// made: all threads together pass it by no more than this each.
constexpr qint64 kChunk = 256 << 10;
// Below this much compressed data one thread does it all sooner than several start.
constexpr qint64 kAloneBelow = 128 << 10;
constexpr unsigned kMostThreads = 8;

struct Shared {
  qint64 perText;
  qint64 budget;
  std::atomic<qint64> spent{0};
  std::atomic<bool> stop{false};
};

TText inflateOne(QByteArrayView stream, Shared& shared) {
  TText out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    out.What = TText::Kind::Damaged;
    return out;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = uInt(stream.size());
  // Scripts compress to about a fifth; the text grows as it must.
  QByteArray text;
  text.resize(qMin<qint64>(qMax<qint64>(qint64(stream.size()) * 5, 4096), shared.perText + 1));
  qint64 made = 0;
  int r = Z_OK;
  for (;;) {
    if (shared.stop.load(std::memory_order_relaxed)) {
      out.What = TText::Kind::Stopped;
      break;
    }
    if (made == text.size()) text.resize(qMin<qint64>(text.size() * 2, shared.perText + kChunk));
    const qint64 room = qMin<qint64>(text.size() - made, kChunk);
    z.next_out = reinterpret_cast<Bytef*>(text.data() + made);
    z.avail_out = uInt(room);
    r = inflate(&z, Z_NO_FLUSH);
    const qint64 got = room - qint64(z.avail_out);
    made += got;
    if (shared.spent.fetch_add(got, std::memory_order_relaxed) + got > shared.budget)
      shared.stop.store(true, std::memory_order_relaxed);
    if (made > shared.perText) {
      out.What = TText::Kind::TooLarge;
      break;
    }
    if (r == Z_STREAM_END) {
      out.What = TText::Kind::Whole;
      break;
    }
    // No progress with input left is no stream; no input left before its end, one cut short.
    if ((r != Z_OK && r != Z_BUF_ERROR) || (got == 0 && z.avail_in == 0) || (r == Z_BUF_ERROR && z.avail_in == 0)) {
      out.What = TText::Kind::Damaged;
      break;
    }
  }
  inflateEnd(&z);
  out.Produced = made;
  if (out.What == TText::Kind::Whole) {
    text.truncate(made);
    text.squeeze();
    out.Text = std::move(text);
  }
  return out;
}

}  // namespace

std::vector<TText> Run(const std::vector<QByteArrayView>& streams, qint64 perText, qint64 budget) {
  std::vector<TText> out(streams.size());
  Shared shared;
  shared.perText = perText;
  shared.budget = budget;
  // The largest first, so that no thread is left with a large one at the end.
  std::vector<size_t> order(streams.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return streams[a].size() > streams[b].size(); });
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next.fetch_add(1); i < order.size(); i = next.fetch_add(1))
      out[order[i]] = inflateOne(streams[order[i]], shared);
  };
  const qint64 total = std::accumulate(streams.begin(), streams.end(), qint64(0),
                                       [](qint64 sum, QByteArrayView s) { return sum + s.size(); });
  const unsigned cores = qMax(1u, std::thread::hardware_concurrency());
  const unsigned threads = total < kAloneBelow ? 1u : unsigned(qMin<size_t>(qMin(cores, kMostThreads), streams.size()));
  std::vector<std::thread> helpers;
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those there are do the work.
  }
  work();
  for (std::thread& h : helpers) h.join();
  return out;
}

}  // namespace ParallelInflate
