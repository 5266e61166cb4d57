#include "services/arriving_json.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <istream>
#include <mutex>
#include <streambuf>
#include <thread>

// One reply's bytes as a stream for the parser, which waits for the next piece until the feed is closed, and
// the tree it made.
class ArrivingJson::Feed : public std::streambuf {
public:
    void push(QByteArray piece)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pending.push_back(std::move(piece));
        }
        m_changed.notify_all();
    }
    // No more bytes; abandoned, the ones not yet read are dropped too.
    void close(bool abandon)
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            if (abandon)
                m_pending.clear();
        }
        m_changed.notify_all();
    }
    void read(std::size_t maxDepth, wire::ListTaker *taker)
    {
        std::istream in(this);
        std::optional<Json> tree = wire::parseJson(in, maxDepth, taker);
        {
            std::lock_guard lock(m_mutex);
            m_tree = std::move(tree);
            m_read = true;
            m_current.clear();
        }
        m_changed.notify_all();
    }
    std::optional<Json> tree()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_read; });
        return std::move(m_tree);
    }

protected:
    int_type underflow() override
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || !m_pending.empty(); });
        if (m_pending.empty())
            return traits_type::eof();
        m_current = std::move(m_pending.front());
        m_pending.pop_front();
        // read only: the parser never writes back into its input
        char *begin = const_cast<char *>(m_current.constData());
        setg(begin, begin, begin + m_current.size());
        return traits_type::to_int_type(*begin);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_pending;
    QByteArray m_current;
    bool m_closed = false, m_read = false;
    std::optional<Json> m_tree;
};

namespace {

// The reading thread: one reply at a time. It lives as long as the process (a reply left unfinished at exit
// must not hold the exit up), so it is never joined.
class Reader {
public:
    static Reader &instance()
    {
        static Reader *reader = new Reader;
        return *reader;
    }

    bool tryRun(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_job)
                return false;
            m_job = std::move(job);
        }
        m_changed.notify_one();
        return true;
    }

private:
    Reader()
    {
        std::thread([this] { loop(); }).detach();
    }

    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return bool(m_job); });
                job = m_job;
            }
            job();
            std::lock_guard lock(m_mutex);
            m_job = nullptr;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job; // set while a reply is in hand
};

} // namespace

std::unique_ptr<ArrivingJson> ArrivingJson::start(std::size_t maxDepth, wire::ListTaker *taker)
{
    auto feed = std::make_shared<Feed>();
    if (!Reader::instance().tryRun([feed, maxDepth, taker] { feed->read(maxDepth, taker); }))
        return nullptr;
    return std::unique_ptr<ArrivingJson>(new ArrivingJson(std::move(feed)));
}

ArrivingJson::ArrivingJson(std::shared_ptr<Feed> feed) : m_feed(std::move(feed)) {}

ArrivingJson::~ArrivingJson()
{
    if (m_finished)
        return;
    // the rest is dropped, so the reading ends within the piece in hand; the taker is not called after this
    m_feed->close(true);
    m_feed->tree();
}

void ArrivingJson::append(QByteArray bytes)
{
    if (bytes.isEmpty())
        return;
    m_size += bytes.size();
    m_chunks.append(bytes);
    m_feed->push(std::move(bytes));
}

std::optional<Json> ArrivingJson::finish()
{
    m_finished = true;
    m_feed->close(false);
    return m_feed->tree();
}
