#pragma once
// SQLite access for the stores: one connection per request, bound parameters only.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vserver {

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Statement {
public:
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;

    Statement &bind(int index, std::nullptr_t);
    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, std::string_view value);
    Statement &bind(int index, const std::string &value) { return bind(index, std::string_view(value)); }
    Statement &bind(int index, const char *value) { return bind(index, std::string_view(value)); }
    template <class T> Statement &bind(int index, const std::optional<T> &value)
    {
        return value ? bind(index, *value) : bind(index, nullptr);
    }
    template <class... Args> Statement &bindAll(const Args &...args)
    {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    bool step();  // true while a row is available
    void run();   // steps to the end

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::optional<std::int64_t> optionalInteger(int column) const;

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

class Connection {
public:
    explicit Connection(const std::string &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void exec(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement(db_, sql); }
    template <class... Args> Statement query(std::string_view sql, const Args &...args)
    {
        Statement s(db_, sql);
        s.bindAll(args...);
        return s;
    }
    template <class... Args> void run(std::string_view sql, const Args &...args) { query(sql, args...).run(); }
    int changes() const;

private:
    sqlite3 *db_ = nullptr;
};

// A write transaction held for a whole request: committed by commit(), rolled back when destroyed without it.
class Transaction {
public:
    explicit Transaction(Connection &c);
    ~Transaction();
    void commit();

private:
    Connection &c_;
    bool open_ = true;
};

// Connections to one database file, reused across requests.
class Database {
public:
    explicit Database(std::string path);
    class Lease {
    public:
        Lease(Database &owner, std::unique_ptr<Connection> c) : owner_(owner), c_(std::move(c)) {}
        ~Lease() { owner_.release(std::move(c_)); }
        Connection &operator*() const { return *c_; }
        Connection *operator->() const { return c_.get(); }

    private:
        Database &owner_;
        std::unique_ptr<Connection> c_;
    };
    Lease acquire();

private:
    void release(std::unique_ptr<Connection> c);
    std::string path_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

// A LIKE pattern that finds the text anywhere, its own "%", "_" and "\\" taken literally;
// use it as `column LIKE ? ESCAPE '\\'`.
std::string likeContaining(std::string_view text);

// Brings the schema up to date; each migration is applied once, in order, in its own transaction.
void migrate(Connection &c);

} // namespace vserver
