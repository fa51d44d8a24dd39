/*
 * Turns the matches for a new file into the ordered runs that build it. PlanRuns walks the chunks
 * once, choosing a source for each, and Append folds neighbours together. A whole-file copy needs
 * no matching and becomes a single run.
 */
#include "updater/chunk_plan.h"

namespace vyr::patcher {
namespace {

// Joins run to the last one when it goes on where that one stops.
void Append(std::vector<ChunkRun>& runs, const ChunkRun& run) {
  if (!runs.empty()) {
    ChunkRun& last = runs.back();
    // Server runs need only be adjacent in the new file; the others must also continue at their
    // origin. A run at 0 with length 100 and origin 500 absorbs one at 100 with origin 600. The
    // joined run keeps the firstChunk of its first piece.
    const bool follows = last.from == run.from && last.at + last.length == run.at &&
                         (run.from == ChunkRun::From::Server ||
                          (last.source == run.source && last.origin + last.length == run.origin));
    if (follows) {
      last.length += run.length;
      return;
    }
  }
  runs.push_back(run);
}

}  // namespace

void PlanRuns(ChunkPlan& plan, const ChunkMatch& match) {
  const patch::ChunkIndex& index = plan.index;
  plan.runs.clear();
  plan.fetchBytes = plan.localBytes = plan.requests = 0;
  // With chunks of 100, 50 and 80 bytes and resumeAt 150, this stops at chunk 2.
  std::size_t i = 0;
  while (i < index.count() && index.Start(i) + index.Length(i) <= plan.resumeAt) ++i;
  std::uint64_t at = index.Start(i < index.count() ? i : 0);
  for (; i < index.count(); ++i) {
    ChunkRun run;
    run.at = at;
    run.length = index.Length(i);
    run.firstChunk = i;
    std::uint16_t source = ChunkMatch::kNowhere;
    std::uint64_t offset = 0;
    match.Where(i, source, offset);
    // An earlier copy lies before this chunk, so a front-to-back build has written it by the time
    // this run starts.
    const std::size_t first = match.FirstLike(i);
    if (source != ChunkMatch::kNowhere) {
      run.from = ChunkRun::From::Source;
      run.source = source;
      run.origin = offset;
    } else if (first < i) {
      run.from = ChunkRun::From::Written;
      run.origin = index.Start(first);
    }
    (run.from == ChunkRun::From::Server ? plan.fetchBytes : plan.localBytes) += run.length;
    Append(plan.runs, run);
    at += run.length;
  }
  // Counted after joining, since adjacent fetched chunks share a run.
  for (const ChunkRun& run : plan.runs) plan.requests += run.from == ChunkRun::From::Server ? 1 : 0;
}

void PlanCopy(ChunkPlan& plan, std::u16string source, std::uint64_t size) {
  plan.sources = {std::move(source)};
  plan.runs.clear();
  plan.resumeAt = 0;
  // An empty file gets no run at all, rather than one of length zero.
  if (size > 0) plan.runs.push_back(ChunkRun{ChunkRun::From::Source, 0, 0, size, 0, 0});
  plan.localBytes = size;
  plan.fetchBytes = 0;
  plan.requests = 0;
}

}  // namespace vyr::patcher
