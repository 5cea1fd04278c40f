#pragma once
// A file received as a form field.
#include <cstdint>
#include <filesystem>

namespace gameserver {

// A file received as a form field, in a temporary file of its own that the request removes
// unless the handler takes it (clears `path` once it moved the file elsewhere).
struct ReceivedFile {
    std::filesystem::path path;
    uint64_t bytes = 0;
};

}  // namespace gameserver
