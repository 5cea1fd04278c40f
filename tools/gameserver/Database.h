#pragma once
// A small SQLite wrapper: one connection, prepared statements with bound parameters only.
// A connection keeps the statements it prepared, so a text is compiled once per connection.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver {

// One use of a prepared statement: a statement the connection keeps is reset and handed back
// when this ends; one of its own is finalized.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    // Uses a kept statement; `inUse` is its flag, cleared at the end.
    Statement(sqlite3* db, sqlite3_stmt* kept, bool* inUse) : m_db(db), m_stmt(kept), m_inUse(inUse) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;

    // Binds the parameters by position (1-based), in order.
    template <typename... Args>
    Statement& bindAll(const Args&... args) {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bind(int index, uint64_t value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, std::nullopt_t);

    // Advances to the next row; false when done. Errors throw DatabaseError.
    bool step();
    // Runs the statement to its end.
    void run();

    int64_t integer(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool* m_inUse = nullptr;  // set for a kept statement
};

struct DatabaseError : std::runtime_error {
    static constexpr int kFull = 13;  // SQLite's primary code for a full disk
    explicit DatabaseError(const std::string& what, int sqliteCode = 0) : std::runtime_error(what), code(sqliteCode) {}
    int code;  // SQLite's primary result code, when SQLite gave one
};

class Database {
public:
    // Who may use the file while the connection is open.
    enum class Sharing {
        // Any process: each transaction takes and drops the file's locks through the system.
        Processes,
        // This process alone: the first connection locks the file against every other process
        // until the process's last connection to it closes, and the connections of this process
        // then lock among themselves in its memory (the write-ahead log's index too), without a
        // system call per transaction. Opening fails at once, without waiting, while another
        // process uses the file.
        ThisProcess,
    };

    // Opens (creating) the database file; throws DatabaseError when it cannot.
    explicit Database(const std::filesystem::path& file, Sharing sharing = Sharing::Processes);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The connection's kept statement for `sql` (compiled on first use), or a statement of its
    // own while the kept one is still in use.
    Statement prepare(std::string_view sql);
    // Runs SQL text without parameters (schema, pragmas, transactions).
    void exec(const std::string& sql);
    int64_t lastInsertId() const;
    int changes() const;

    // Convenience: the first column of the first row, if any.
    template <typename... Args>
    std::optional<int64_t> queryInteger(std::string_view sql, const Args&... args) {
        Statement s = prepare(sql);
        s.bindAll(args...);
        if (!s.step() || s.isNull(0)) return std::nullopt;
        return s.integer(0);
    }
    template <typename... Args>
    std::optional<std::string> queryText(std::string_view sql, const Args&... args) {
        Statement s = prepare(sql);
        s.bindAll(args...);
        if (!s.step() || s.isNull(0)) return std::nullopt;
        return s.text(0);
    }
    template <typename... Args>
    void run(std::string_view sql, const Args&... args) {
        Statement s = prepare(sql);
        s.bindAll(args...);
        s.run();
    }

private:
    struct Kept {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Kept>, TextHash, std::equal_to<>> m_kept;
};

// Rolls back at the end of its scope unless committed. A writing transaction takes the
// database's write lock at once; a reading one reads one snapshot and never blocks a writer.
class Transaction {
public:
    enum class Kind { Write, Read };
    explicit Transaction(Database& db, Kind kind = Kind::Write);
    ~Transaction();
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

}  // namespace gameserver
