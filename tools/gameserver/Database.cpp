#include "tools/gameserver/Database.h"

#include <sqlite3.h>

namespace gameserver {

namespace {

[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw DatabaseError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"),
                        db ? sqlite3_errcode(db) & 0xff : 0);
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : m_db(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail(db, "prepare");
}

Statement::~Statement() {
    if (!m_inUse) {
        sqlite3_finalize(m_stmt);
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    *m_inUse = false;
}

Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt), m_inUse(other.m_inUse) {
    other.m_stmt = nullptr;
    other.m_inUse = nullptr;
}

Statement& Statement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) fail(m_db, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    if (sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK) fail(m_db, "bind");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(m_db, "step");
}

void Statement::run() {
    while (step()) {
    }
}

int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

std::string Statement::text(int column) const {
    const unsigned char* p = sqlite3_column_text(m_stmt, column);
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)));
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Database::Database(const std::filesystem::path& file, Sharing sharing) {
    // SQLite counts the memory it allocates under one process-wide lock, which the server's
    // threads would otherwise queue on. It can only be switched off before SQLite starts; if
    // something started it already, the counting stays.
    static const int memoryCountingOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)memoryCountingOff;
    // A connection serves one thread at a time (its owner hands it out), so SQLite need not lock it.
    // SQLite's "unix-excl" file system layer is its usual one but for the locking: it holds the
    // file's lock for the process from the first transaction on, and keeps the write-ahead log's
    // index in this process's memory instead of a file shared with other processes.
    const bool thisProcess = sharing == Sharing::ThisProcess;
    auto fail = [&](const std::string& message) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError("open " + file.string() + ": " + message);
    };
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        thisProcess ? "unix-excl" : nullptr) != SQLITE_OK)
        fail(m_db ? sqlite3_errmsg(m_db) : "out of memory");
    // SQLite falls back to reading a file it may not write; the server would then refuse every
    // write, so it does not start on one.
    if (sqlite3_db_readonly(m_db, "main") == 1) fail("the file is read-only (the server must write it)");
    if (thisProcess) {
        // Reading the schema takes the lock now; another process holding the file refuses it at once.
        const int rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        if ((rc & 0xff) == SQLITE_BUSY) fail("in use by another process");
        if (rc != SQLITE_OK) fail(sqlite3_errmsg(m_db));
    }
    sqlite3_busy_timeout(m_db, 5000);
}

Database::~Database() {
    for (auto& [sql, kept] : m_kept) sqlite3_finalize(kept->stmt);
    sqlite3_close(m_db);
}

Statement Database::prepare(std::string_view sql) {
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        auto kept = std::make_unique<Kept>();
        if (sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &kept->stmt,
                               nullptr) != SQLITE_OK)
            fail(m_db, "prepare");
        it = m_kept.emplace(std::string(sql), std::move(kept)).first;
    }
    Kept& kept = *it->second;
    if (kept.inUse) return Statement(m_db, sql);
    kept.inUse = true;
    return Statement(m_db, kept.stmt, &kept.inUse);
}

void Database::exec(const std::string& sql) {
    char* error = nullptr;
    if (const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error); rc != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError("exec: " + message, rc & 0xff);
    }
}

int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const {
    return sqlite3_changes(m_db);
}

Transaction::Transaction(Database& db, Kind kind) : m_db(db) {
    m_db.prepare(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED").run();
}

Transaction::~Transaction() {
    if (m_done) return;
    try {
        m_db.prepare("ROLLBACK").run();
    } catch (const DatabaseError&) {
        // The transaction is gone already (the connection reported the failure that got us here).
    }
}

void Transaction::commit() {
    m_db.prepare("COMMIT").run();
    m_done = true;
}

}  // namespace gameserver
