/*
 * Keeps a list of distinct base addresses with a file counter for each, and sends a request to
 * them in turn until one delivers or the failure is of a kind that ends the search. A fetch starts
 * at the preferred mirror and goes round the list at most once.
 */
#include "updater/mirrors.h"

namespace vyr::patcher {

void MirrorList::Add(std::u16string base) {
  if (base.empty()) return;
  // Done before the comparison, so a base given with and without its final slash is added once.
  if (base.back() != u'/') base.push_back(u'/');
  for (const std::u16string& known : bases_) {
    if (known == base) return;
  }
  bases_.push_back(std::move(base));
  // Counter and base share an index, so the two containers must grow together.
  files_.emplace_back(0);
}

bool MirrorList::CountFile(std::size_t index) {
  if (index >= files_.size()) return false;
  files_[index].fetch_add(1);
  // Index 0 short-circuits and uses up none of the kNamedFiles turns; fetch_add gives each
  // concurrent caller its own turn.
  return index != 0 && named_.fetch_add(1) < kNamedFiles;
}

std::u16string MirrorList::FileCounts() const {
  std::u16string text;
  for (std::size_t i = 0; i < bases_.size(); ++i) {
    const std::uint64_t files = files_[i].load();
    if (files == 0) continue;
    if (!text.empty()) text += u", ";
    const std::string count = std::to_string(files);
    text += HostOf(bases_[i]) + u": " + std::u16string(count.begin(), count.end());
  }
  return text;
}

std::u16string HostOf(const std::u16string& url) {
  std::size_t start = url.find(u"://");
  start = start == std::u16string::npos ? 0 : start + 3;
  const std::size_t end = url.find_first_of(u"/?#", start);
  return url.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

bool TriesNextMirror(const HttpResult& result) {
  if (result.ok) return false;
  // Other statuses, such as 400, end the search unless the transfer broke off.
  return result.status == 0 || result.brokeOff || result.status >= 500 || result.status == 403 ||
         result.status == 404;
}

namespace {

// A failure that a later attempt may not meet again.
bool MayPass(const HttpResult& result) { return result.status != 403 && result.status != 404; }

}  // namespace

MirrorAnswer FetchFromMirrors(MirrorList& mirrors, std::u16string_view path, const MirrorRequest& request,
                              const std::atomic<bool>& cancel, const MirrorSkipped& skipped) {
  MirrorAnswer answer;
  MirrorAnswer passing;  // the last failure that may pass on a later attempt
  bool anyPassing = false;
  const std::size_t count = mirrors.size();
  // With three mirrors and 2 preferred, the order is 2, 0, 1.
  const std::size_t first = count == 0 ? 0 : mirrors.preferred() % count;
  for (std::size_t tried = 0; tried < count; ++tried) {
    const std::size_t index = (first + tried) % count;
    answer.mirror = index;
    answer.url = mirrors[index] + std::u16string(path);
    answer.result = request(answer.url);
    if (answer.result.ok) {
      // A mirror that lacks one file still serves the others; one that failed does not.
      if (anyPassing) mirrors.Delivered(index);
      return answer;
    }
    if (!TriesNextMirror(answer.result) || cancel.load()) return answer;
    if (MayPass(answer.result)) {
      passing = answer;
      anyPassing = true;
    }
    if (tried + 1 < count && skipped) skipped(answer.url, answer.result);
  }
  // After a 503 and then a 404 the 503 is returned, so the caller sees the failure that may pass.
  return anyPassing ? passing : answer;
}

}  // namespace vyr::patcher
