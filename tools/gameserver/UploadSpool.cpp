#include "tools/gameserver/UploadSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace gameserver {

namespace {

// The file is written in pieces of this size.
constexpr size_t kPiece = 64 * 1024;

}  // namespace

UploadSpool::UploadSpool(const BodyPolicy& policy, HttpRequest& request, std::atomic<size_t>& unverified,
                         size_t maxUnverified)
    : m_policy(policy), m_request(request), m_unverifiedTotal(unverified), m_maxUnverified(maxUnverified) {}

UploadSpool::~UploadSpool() {
    releaseUnverified();
    if (m_request.file && !m_request.file->path.empty()) ::unlink(m_request.file->path.c_str());
}

void UploadSpool::releaseUnverified() {
    if (m_unverified) m_unverifiedTotal -= m_unverified;
    m_unverified = 0;
}

void UploadSpool::drop() {
    m_file.reset();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    releaseUnverified();
    if (m_request.file && !m_request.file->path.empty()) ::unlink(m_request.file->path.c_str());
    if (m_request.file) m_request.file->path.clear();
}

void UploadSpool::checkToken() {
    if (!gated() || m_token != Token::Unknown) return;
    auto it = m_request.fields.find(m_policy.tokenField);
    if (it == m_request.fields.end()) return;
    m_token = m_policy.tokenGood(it->second) ? Token::Good : Token::Refused;
    if (m_token == Token::Refused) {
        m_request.unauthorized = true;
        drop();
        return;
    }
    releaseUnverified();
    if (m_buffer.size() >= kPiece) flush();
}

bool UploadSpool::open() {
    static std::atomic<uint64_t> counter{0};
    std::random_device random;
    char name[96];
    // Named like any unfinished write, so that a start after a crash removes it.
    std::snprintf(name, sizeof name, "%08x%08x.upload.tmp-%d-%llu", random(), random(), static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(++counter));
    m_request.file->path = m_policy.spoolDir / name;
    m_file.reset(::open(m_request.file->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!m_file) {
        m_failed = true;
        m_request.file->path.clear();
        return false;
    }
    return true;
}

bool UploadSpool::flush() {
    if (m_buffer.empty() || m_failed) return !m_failed;
    if (gated() && m_token != Token::Good) return true;  // waits in memory for its token
    if (m_policy.room && !m_policy.room()) {
        m_request.noRoom = true;
        m_failed = true;
        drop();
        return false;
    }
    if (!m_file && !open()) return false;
    const bool ok = platform::writeAll(m_file.get(), m_buffer.data(), m_buffer.size());
    if (!ok && errno == ENOSPC) m_request.noRoom = true;
    m_buffer.clear();
    m_failed |= !ok;
    return ok;
}

void UploadSpool::take(const char* data, size_t size) {
    if (!m_request.file) m_request.file.emplace();
    ReceivedFile& file = *m_request.file;
    file.bytes += size;
    if (file.tooLarge || m_failed || m_request.unauthorized || m_request.noRoom) return;
    if (file.bytes > m_policy.maxFileBytes) {
        file.tooLarge = true;
        drop();
        return;
    }
    checkToken();  // a token sent before the file is whole by now
    if (m_request.unauthorized) return;
    if (gated() && m_token == Token::Unknown) {
        // Held in memory until its token comes, within the request's and the server's allowance.
        if (m_buffer.size() + size > m_policy.unverifiedFileBytes ||
            m_unverifiedTotal.fetch_add(size) + size > m_maxUnverified) {
            m_unverifiedTotal -= size;
            m_request.unauthorized = true;
            drop();
            return;
        }
        m_unverified += size;
    }
    m_buffer.append(data, size);
    if (m_buffer.size() >= kPiece) flush();
}

void UploadSpool::finish() {
    checkToken();
    if (m_request.unauthorized) return;
    if (gated() && m_token == Token::Unknown) {
        drop();  // no token at all: the handler refuses the form
    } else if (m_request.file && (!flush() || m_failed || (!m_file && !open()))) {
        drop();
    }
    m_file.reset();
}

}  // namespace gameserver
