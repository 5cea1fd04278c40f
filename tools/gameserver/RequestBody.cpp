/*
 * Feeds a request's body, chunk by chunk, either into HttpRequest::body or through the library's
 * post processor into form fields and the UploadSpool. begin() sets the policy and must come
 * first, then take() runs for each chunk. The processor calls field() back from inside take() and
 * finish(), and finish() flushes the processor and then the spool. A refusal keeps its first
 * reason, except that passing maxBytes always turns it into TooLarge, and each refusal drops what
 * was kept.
 */
#include "tools/gameserver/RequestBody.h"

#include <microhttpd.h>

namespace gameserver {

namespace {

// The processor passes this object as cls. A null key is let through, and a false answer from
// field() stops the processor, which take() and finish() then read as a refusal rather than a
// malformed body.
MHD_Result formField(void* cls, MHD_ValueKind, const char* key, const char*, const char*, const char*, const char* data,
                     uint64_t, size_t size) {
    return key && !static_cast<RequestBody*>(cls)->field(key, data, size) ? MHD_NO : MHD_YES;
}

}  // namespace

RequestBody::RequestBody(HttpRequest& request, std::atomic<size_t>& unverified, size_t maxUnverified)
    : m_request(request), m_unverified(unverified), m_maxUnverified(maxUnverified) {}

RequestBody::~RequestBody() {
    if (m_form) MHD_destroy_post_processor(m_form);
}

bool RequestBody::begin(MHD_Connection* connection, BodyPolicy policy, std::optional<uint64_t> declared) {
    m_policy = std::move(policy);
    if (m_policy.refuse) {
        refuse(BodyRefusal::NoRoom);
        return true;
    }
    // Example: maxBytes 1000, drainBytes 500. A Content-Length of 1400 is refused, but its bytes
    // are still read and thrown away; one of 1600 exceeds the limit by 600 and is refused unread.
    if (declared && *declared > m_policy.maxBytes) {
        refuse(BodyRefusal::TooLarge);
        // Far above the limit: refused before a byte of the body is read.
        if (*declared - m_policy.maxBytes > m_policy.drainBytes) return true;
    }
    // A refused body gets no processor or spool; field() relies on m_upload existing whenever
    // m_form does.
    if (m_policy.multipart && m_refusal == BodyRefusal::None) {
        m_upload.emplace(m_policy, m_request, m_unverified, m_maxUnverified);
        m_form = MHD_create_post_processor(connection, 16 * 1024, &formField, this);
        if (!m_form) m_request.malformed = true;
    }
    return false;
}

void RequestBody::refuse(BodyRefusal why) {
    if (m_refusal == BodyRefusal::None) m_refusal = why;
    drop();
}

void RequestBody::drop() {
    if (m_upload) m_upload->drop();
    m_request.body.clear();
    m_request.body.shrink_to_fit();
    m_request.fields.clear();
}

void RequestBody::take(const char* data, size_t size) {
    // Every byte counts, kept or not, so pastDrain() can tell when a refused body has gone past
    // what is drained.
    m_received += size;
    if (m_received > m_policy.maxBytes && m_refusal != BodyRefusal::TooLarge) {
        // Whatever else was wrong with it, a body this large is refused as such (and cut once
        // it passes what is drained).
        m_refusal = BodyRefusal::TooLarge;
        drop();
    }
    // A refused body still reaches take(), but its bytes are only counted.
    if (m_refusal != BodyRefusal::None) return;
    if (!m_policy.multipart) {
        m_request.body.append(data, size);
    } else if (m_form && !m_request.malformed) {
        if (MHD_post_process(m_form, data, size) != MHD_YES && m_refusal == BodyRefusal::None)
            m_request.malformed = true;
    }
}

bool RequestBody::field(const char* key, const char* data, size_t size) {
    if (m_refusal != BodyRefusal::None) return false;
    if (m_policy.fileField == key) {
        if (const BodyRefusal verdict = m_upload->take(data, size); verdict != BodyRefusal::None) {
            refuse(verdict);
            return false;
        }
        return true;
    }
    if (m_lastField != key) {
        // A new field: the one before it is whole.
        if (const BodyRefusal verdict = m_upload->checkToken(); verdict != BodyRefusal::None) {
            refuse(verdict);
            return false;
        }
        m_lastField = key;
        // Each time the key changes, its name counts again toward maxFieldsBytes, but m_fieldCount
        // only grows for a name not yet kept; a repeated key's bytes are appended to its earlier
        // value.
        m_fieldBytes += m_lastField.size();
        if (!m_request.fields.count(key)) ++m_fieldCount;
    }
    m_fieldBytes += size;
    if (m_fieldCount > m_policy.maxFields || m_fieldBytes > m_policy.maxFieldsBytes) {
        refuse(BodyRefusal::TooLarge);
        return false;
    }
    m_request.fields[key].append(data, size);
    return true;
}

bool RequestBody::pastDrain() const {
    return m_refusal == BodyRefusal::TooLarge && m_received > m_policy.maxBytes + m_policy.drainBytes;
}

BodyRefusal RequestBody::finish() {
    if (m_refusal != BodyRefusal::None) return m_refusal;
    // A null, empty chunk tells the processor the body is done, so it hands over any field data it
    // still holds.
    if (m_form && !m_request.malformed && MHD_post_process(m_form, nullptr, 0) != MHD_YES &&
        m_refusal == BodyRefusal::None)
        m_request.malformed = true;
    if (m_refusal == BodyRefusal::None && m_upload) {
        if (const BodyRefusal verdict = m_upload->finish(); verdict != BodyRefusal::None) refuse(verdict);
    }
    return m_refusal;
}

}  // namespace gameserver
