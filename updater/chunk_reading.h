// The two reads the chunk planning makes of local files: a scan that cuts a file with an
// index's chunk sizes and reports each chunk with its hash (an old game file, a moved
// pack), and the check of a partial file's beginning against the new file's index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "patch/chunk_index.h"
#include "patch/chunk_stream.h"
#include "patch/crypto.h"

namespace vyr::patcher {

// Gets the running count of bytes read; false stops the read.
using ReadProgress = std::function<bool(std::uint64_t)>;

// Reads path once, cutting it with params; onChunk (on a thread of the chunk stream) gets
// every chunk. False when the file could not be read to its end, or progress stopped it.
bool ScanChunks(const std::u16string& path, const patch::ChunkParams& params, const patch::ChunkStream::OnChunk& onChunk,
                const ReadProgress& progress);

// Checks the first `held` bytes of a partial file chunk by chunk against index, up to the
// first chunk that is incomplete or differs: checkedTo gets where the good chunks end and
// hash their SHA-256 so far. False only when the file cannot be read at all.
bool CheckPrefix(const std::u16string& path, const patch::ChunkIndex& index, std::uint64_t held,
                 std::uint64_t& checkedTo, patch::Sha256Stream& hash, const ReadProgress& progress);

}  // namespace vyr::patcher
