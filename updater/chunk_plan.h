// How one file is rebuilt by chunks: its new content in order, as runs that come from a
// local file, from what was already written of the new file itself, or from the server
// (a range request on the whole file's own address). The partial file is built front to
// back, so whatever it holds is always a checked beginning of the new file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "patch/chunk_index.h"
#include "patch/crypto.h"
#include "updater/chunk_match.h"

namespace vyr::patcher {

struct ChunkRun {
  enum class From : std::uint8_t { Source, Written, Server };
  From from = From::Server;
  std::uint16_t source = 0;  // Source: index in ChunkPlan::sources
  std::uint64_t at = 0;      // where it goes in the new file
  std::uint64_t length = 0;
  std::uint64_t origin = 0;  // Source: where it starts in that file; Written: in the new file
  std::size_t firstChunk = 0;
};

struct ChunkPlan {
  patch::ChunkIndex index;  // the new file's; empty for a whole-file copy
  std::vector<std::u16string> sources;
  // The partial file's beginning that was checked chunk by chunk, and its SHA-256 so far.
  std::uint64_t resumeAt = 0;
  patch::Sha256Stream prefixHash;
  std::vector<ChunkRun> runs;  // from resumeAt to the end, in order
  std::uint64_t fetchBytes = 0;
  std::uint64_t localBytes = 0;  // Source and Written runs
  std::uint64_t requests = 0;    // Server runs (a long run may take several requests)
  std::uint64_t indexBytes = 0;  // fetched for the plan
};

// Fills plan.runs (and the byte counts) for the chunks from plan.resumeAt on: a chunk
// found locally is copied, a later copy of a chunk of the file itself is copied from
// where it was written, any other is fetched; neighbours of the same kind (and, for a
// local file, contiguous there) make one run.
void PlanRuns(ChunkPlan& plan, const ChunkMatch& match);

// A plan that copies a whole local file with the same content.
void PlanCopy(ChunkPlan& plan, std::u16string source, std::uint64_t size);

}  // namespace vyr::patcher
