#pragma once
// A large JSON reply read while its bytes arrive, so that reading it overlaps the transfer and the tree is ready
// soon after the last byte. One thread of its own reads every such reply in turn: the memory one reply's tree
// took is there again for the next, instead of being faulted in afresh on a new thread. Bytes go in from the
// reply's thread; finish() waits for the tree.
#include "models/json_read.h"
#include "models/wire.h"

#include <QByteArray>
#include <QByteArrayList>

#include <cstddef>
#include <memory>
#include <optional>

class ArrivingJson {
public:
    // A reader for one reply, or none while the reading thread has another reply in hand: that reply is then
    // read at once when it ends (never waiting here for one that may itself wait for this thread).
    // With a taker, its list's elements go to it on the reading thread as they are read (see wire::ListTaker);
    // it must outlive the reader.
    static std::unique_ptr<ArrivingJson> start(std::size_t maxDepth, wire::ListTaker *taker = nullptr);
    // Unfinished, the reading stops at what it has; it is over once this returns.
    ~ArrivingJson();
    ArrivingJson(const ArrivingJson &) = delete;
    ArrivingJson &operator=(const ArrivingJson &) = delete;

    void append(QByteArray bytes);
    // Every byte is in: the tree, or none when the bytes are no JSON or nest deeper than the bound.
    std::optional<Json> finish();
    // Every byte appended, for a reply that does not read as JSON.
    QByteArray bytes() const { return m_chunks.join(); }
    qint64 size() const { return m_size; }

    class Feed;

private:
    explicit ArrivingJson(std::shared_ptr<Feed> feed);

    std::shared_ptr<Feed> m_feed;
    QByteArrayList m_chunks; // shared with the feed, not copied
    qint64 m_size = 0;
    bool m_finished = false;
};
