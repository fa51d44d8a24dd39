// A published patch on the test servers, an install folder on disk, and runs of the real
// engine between them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "patch/manifest.h"
#include "updater/updater.h"

namespace vyr::test {

struct ServedRequest {
  std::string target;  // path and query
  std::string range;   // "-" when the request had no Range header
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file of the patch: its content goes to the server under files/<sha256>.
  patch::FileEntry Serve(const std::string& path, const std::string& content);
  // Signs and serves manifest.vyr listing these entries (plus the game program, added when
  // missing). extraLines go after the header.
  void PublishPatch(std::uint64_t version, std::vector<patch::FileEntry> files, const std::string& extraLines = "");
  // The signed part PublishPatch signs (the game program added when missing), the files
  // it lists kept in published.
  std::string PatchText(std::uint64_t version, std::vector<patch::FileEntry> files, const std::string& extraLines = "");
  // The signed body of a manifest text (the text must end with a line feed).
  std::string Signed(const std::string& text);
  void ServeBytes(const std::string& relativePath, const std::string& bytes);
  // Fault rules of the fault server (a JSON list), for requests under this test's folder.
  void SetFaults(const std::string& json);
  std::vector<ServedRequest> Requests();
  void ClearRequests();

  std::unique_ptr<patcher::Updater> MakeUpdater(bool updated = false, patcher::UpdaterOptions options = {});
  // The same with these update addresses, the mirrors in the order of preference.
  std::unique_ptr<patcher::Updater> MakeMirroredUpdater(std::vector<std::u16string> addresses,
                                                        patcher::UpdaterOptions options = {});
  // Starts a run and waits until it has returned; the snapshot then.
  patcher::Snapshot RunToEnd(patcher::Updater& updater, bool repair = false,
                             const std::function<void(const patcher::Snapshot&)>& watch = {});
  patcher::Snapshot RunOnce(bool repair = false);

  // Log messages without their time prefix.
  std::vector<std::string> LogLines();
  bool LogHas(const std::string& message);
  void ClearLog();

  std::string ReadFile(const std::filesystem::path& path);
  void WriteFile(const std::filesystem::path& path, const std::string& bytes);
  std::filesystem::path Installed(const std::string& path) { return install / path; }

  std::string name;
  std::filesystem::path install;
  std::filesystem::path www;
  std::filesystem::path site;  // www/<name>
  std::u16string siteUrl;      // the fault server's address of site, ending in "/"
  std::u16string nginxSiteUrl;
  std::vector<patch::FileEntry> published;
};

// A deterministic byte pattern of the given size, different per seed.
std::string Pattern(std::size_t size, unsigned seed);
std::u16string U16(const std::filesystem::path& path);
std::u16string U16(const std::string& ascii);

}  // namespace vyr::test
