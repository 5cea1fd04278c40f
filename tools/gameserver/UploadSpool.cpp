#include "tools/gameserver/UploadSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace gameserver {

namespace {

// The file is written in pieces of this size.
constexpr size_t kSpoolPiece = 64 * 1024;

// Writes all of `bytes`; 0, or the error that stopped it. A write that takes no byte of a
// regular file sets no error: only a full disk makes one so.
int writeWhole(int fd, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        at += static_cast<size_t>(n);
    }
    return 0;
}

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

BodyRefusal UploadSpool::refuse(BodyRefusal why) {
    if (m_refusal == BodyRefusal::None) m_refusal = why;
    drop();
    return m_refusal;
}

BodyRefusal UploadSpool::checkToken() {
    if (!gated() || m_token != Token::Unknown || m_refusal != BodyRefusal::None) return m_refusal;
    auto it = m_request.fields.find(m_policy.tokenField);
    if (it == m_request.fields.end()) return m_refusal;
    m_token = m_policy.tokenGood(it->second) ? Token::Good : Token::Refused;
    if (m_token == Token::Refused) return refuse(BodyRefusal::Unauthorized);
    releaseUnverified();
    if (m_buffer.size() >= kSpoolPiece) flush();
    return m_refusal;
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
        refuse(BodyRefusal::NoRoom);
        return false;
    }
    if (!m_file && !open()) return false;
    if (const int error = writeWhole(m_file.get(), m_buffer)) {
        m_failed = true;
        if (error == ENOSPC || error == EDQUOT) refuse(BodyRefusal::NoRoom);
        return false;
    }
    m_buffer.clear();
    return true;
}

BodyRefusal UploadSpool::take(const char* data, size_t size) {
    if (!m_request.file) m_request.file.emplace();
    ReceivedFile& file = *m_request.file;
    file.bytes += size;
    if (m_failed || m_refusal != BodyRefusal::None) return m_refusal;
    if (file.bytes > m_policy.maxFileBytes) return refuse(BodyRefusal::TooLarge);
    // A token sent before the file is whole by now.
    if (checkToken() != BodyRefusal::None) return m_refusal;
    if (gated() && m_token == Token::Unknown) {
        // Held in memory until its token comes, within the request's and the server's allowance;
        // the server's counter gets back only what this request added to it.
        if (m_buffer.size() + size > m_policy.unverifiedFileBytes) return refuse(BodyRefusal::Unauthorized);
        if (m_unverifiedTotal.fetch_add(size) + size > m_maxUnverified) {
            m_unverifiedTotal -= size;
            return refuse(BodyRefusal::Unauthorized);
        }
        m_unverified += size;
    }
    m_buffer.append(data, size);
    if (m_buffer.size() >= kSpoolPiece) flush();
    return m_refusal;
}

BodyRefusal UploadSpool::finish() {
    if (checkToken() != BodyRefusal::None) return m_refusal;
    if (gated() && m_token == Token::Unknown) {
        drop();  // no token at all: the handler refuses the form
        return m_refusal;
    }
    if (!m_request.file) return m_refusal;
    const bool written = flush() && !m_failed && (m_file || open());
    if (m_refusal != BodyRefusal::None) return m_refusal;
    if (!written) {
        drop();
        return m_refusal;
    }
    // A write the system could not finish may be reported only by the close.
    if (!m_file.close()) {
        const int error = errno;
        m_failed = true;
        if (error == ENOSPC || error == EDQUOT) return refuse(BodyRefusal::NoRoom);
        drop();
    }
    return m_refusal;
}

}  // namespace gameserver
