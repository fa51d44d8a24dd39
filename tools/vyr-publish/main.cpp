// vyr-publish: the studio's side of the patch server. Makes the signing key, publishes a
// game folder as content-addressed files plus a signed manifest, and checks a manifest.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "patch/manifest.h"
#include "tools/vyr-publish/arguments.h"
#include "tools/vyr-publish/commands.h"
#include "vyr/build_config.h"

namespace {

using vyr::publish::PublishOptions;

constexpr char kUsage[] =
    "usage:\n"
    "  vyr-publish keygen DIR\n"
    "  vyr-publish publish --key KEY --version N [--created TEXT] [--game NAME] [--patcher NAME]\n"
    "                      [--link website URL] [--link discord URL] [--news 'date|title|text']...\n"
    "                      GAME_DIR OUT_DIR\n"
    "  vyr-publish verify --pub PUBKEY MANIFEST\n"
    "  vyr-publish --help | --version\n";

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "vyr-publish: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

int Fail(const std::string& error) {
  std::fprintf(stderr, "vyr-publish: error: %s\n", error.c_str());
  return 1;
}

// Options come as "--name value" (and "--link name URL"); the rest are positional.
bool ParsePublish(const std::vector<std::string>& args, PublishOptions& o, std::string& problem) {
  std::vector<std::string> positional;
  bool have_key = false, have_version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        problem = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string text;
    if (a == "--key") {
      if (!value(text)) return false;
      o.key_file = std::filesystem::u8path(text);
      have_key = true;
    } else if (a == "--version") {
      if (!value(text)) return false;
      if (!vyr::patch::ParseDecimal(text, o.version)) {
        problem = "--version takes a decimal number, not \"" + text + "\"";
        return false;
      }
      have_version = true;
    } else if (a == "--created") {
      if (!value(o.created)) return false;
      o.created_given = true;
    } else if (a == "--game") {
      if (!value(o.game)) return false;
    } else if (a == "--patcher") {
      if (!value(o.patcher)) return false;
    } else if (a == "--news") {
      if (!value(text)) return false;
      o.news.push_back(text);
    } else if (a == "--link") {
      if (i + 2 >= args.size()) {
        problem = "--link needs a name (website or discord) and a URL";
        return false;
      }
      const std::string name = args[++i];
      const std::string url = args[++i];
      if (name == "website") {
        o.website = url;
      } else if (name == "discord") {
        o.discord = url;
      } else {
        problem = "--link name must be website or discord, not \"" + name + "\"";
        return false;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      problem = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (!have_key || !have_version) {
    problem = "publish needs --key and --version";
    return false;
  }
  if (positional.size() != 2) {
    problem = "publish needs GAME_DIR and OUT_DIR";
    return false;
  }
  o.game_dir = std::filesystem::u8path(positional[0]);
  o.out_dir = std::filesystem::u8path(positional[1]);
  return true;
}

int RunCommand(std::vector<std::string> args) {
  if (args.empty()) return Usage("");
  const std::string command = args.front();
  args.erase(args.begin());
  std::string error, problem;

  if (command == "-h" || command == "--help" || command == "help" ||
      (!args.empty() && (args.front() == "--help" || args.front() == "-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("vyr-publish %s\n", vyr::build::kVersion);
    return 0;
  }
  if (command == "keygen") {
    if (args.size() != 1) return Usage("keygen needs DIR");
    const std::filesystem::path dir = std::filesystem::u8path(args[0]);
    if (!vyr::publish::RunKeygen(dir, error)) return Fail(error);
    std::printf("private key: %s (keep it secret, keep a backup)\npublic key:  %s (build with "
                "-DVYR_MANIFEST_PUBLIC_KEY=<this file>)\n",
                vyr::publish::ShowPath(dir / vyr::publish::kPrivateKeyName).c_str(),
                vyr::publish::ShowPath(dir / vyr::publish::kPublicKeyName).c_str());
    return 0;
  }
  if (command == "publish") {
    PublishOptions options;
    if (!ParsePublish(args, options, problem)) return Usage(problem);
    return vyr::publish::RunPublish(options, error) ? 0 : Fail(error);
  }
  if (command == "verify") {
    if (args.size() != 3 || args[0] != "--pub") return Usage("verify needs --pub PUBKEY MANIFEST");
    return vyr::publish::RunVerify(std::filesystem::u8path(args[1]), std::filesystem::u8path(args[2]), error)
               ? 0
               : Fail(error);
  }
  return Usage("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  // The library calls report through results; only a file name the platform cannot
  // convert (a lone UTF-16 surrogate on Windows) can still throw from std::filesystem.
  try {
    return RunCommand(vyr::publish::CommandArguments(argc, argv));
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
