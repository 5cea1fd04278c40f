#pragma once
// A small SQLite wrapper: one connection, prepared statements with bound parameters only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver {

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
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
};

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Database {
public:
    // Opens (creating) the database file; throws DatabaseError when it cannot.
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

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
    sqlite3* m_db = nullptr;
};

// Commits at the end of its scope unless dismissed by an exception (then rolls back).
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

}  // namespace gameserver
