// vyr-publish: the studio's side of the patch server. Makes the signing key, publishes a
// game folder as content-addressed files plus a signed manifest, and checks a manifest.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "patch/manifest.h"
#include "platform/ascii.h"
#include "tools/vyr-publish/arguments.h"
#include "tools/vyr-publish/commands.h"
#include "vyr/build_config.h"

namespace {

using vyr::publish::PublishOptions;

constexpr char kUsage[] =
    "usage:\n"
    "  vyr-publish keygen DIR                  a key that signs manifests directly\n"
    "  vyr-publish keygen [--root DIR] [--signing DIR]\n"
    "                                          a root key (keep it offline) and/or a signing key\n"
    "  vyr-publish certify --root ROOT_KEY --key SIGNING_PUBKEY --serial N --expires WHEN OUT_DIR\n"
    "  vyr-publish publish --key KEY --version N [--statement FILE] [--expires WHEN] [--mirror URL]...\n"
    "                      [--created TEXT] [--game NAME] [--patcher NAME]\n"
    "                      [--link website URL] [--link discord URL] [--news 'date|title|text']...\n"
    "                      [--chunks-from BYTES | --no-chunks]\n"
    "                      GAME_DIR OUT_DIR\n"
    "  vyr-publish verify (--pub PUBKEY | --root ROOT_PUBKEY) MANIFEST\n"
    "  vyr-publish --help | --version\n"
    "WHEN is a duration from now (30d, 12h, 45m) or a UTC time (2027-01-31T00:00:00Z).\n";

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
      if (!vyr::patcher::ParseDecimal(text, o.version)) {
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
    } else if (a == "--chunks-from") {
      if (!value(text)) return false;
      if (!vyr::patcher::ParseDecimal(text, o.chunks_from)) {
        problem = "--chunks-from takes a size in bytes, not \"" + text + "\"";
        return false;
      }
    } else if (a == "--no-chunks") {
      o.chunks_from = UINT64_MAX;
    } else if (a == "--news") {
      if (!value(text)) return false;
      o.news.push_back(text);
    } else if (a == "--statement") {
      if (!value(text)) return false;
      o.statement = std::filesystem::u8path(text);
    } else if (a == "--expires") {
      if (!value(o.expires)) return false;
    } else if (a == "--mirror") {
      if (!value(text)) return false;
      o.mirrors.push_back(text);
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

bool ParseCertify(const std::vector<std::string>& args, vyr::publish::CertifyOptions& o, std::string& problem) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--root" || a == "--key" || a == "--serial" || a == "--expires") {
      if (i + 1 >= args.size()) {
        problem = a + " needs a value";
        return false;
      }
      const std::string& text = args[++i];
      if (a == "--root") o.root_key = std::filesystem::u8path(text);
      if (a == "--key") o.signing_public = std::filesystem::u8path(text);
      if (a == "--expires") o.expires = text;
      if (a == "--serial" && !vyr::patcher::ParseDecimal(text, o.serial)) {
        problem = "--serial takes a decimal number, not \"" + text + "\"";
        return false;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      problem = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (o.root_key.empty() || o.signing_public.empty() || o.serial == 0 || o.expires.empty() ||
      positional.size() != 1) {
    problem = "certify needs --root, --key, --serial (1 or more), --expires and OUT_DIR";
    return false;
  }
  o.out_dir = std::filesystem::u8path(positional[0]);
  return true;
}

int Keygen(const std::vector<std::string>& args) {
  using vyr::publish::KeyRole;
  std::vector<std::pair<KeyRole, std::filesystem::path>> pairs;
  if (args.size() == 1 && args[0].rfind("--", 0) != 0) {
    pairs.emplace_back(KeyRole::Manifest, std::filesystem::u8path(args[0]));
  } else {
    for (std::size_t i = 0; i < args.size(); i += 2) {
      if (i + 1 >= args.size() || (args[i] != "--root" && args[i] != "--signing")) {
        return Usage("keygen needs DIR, or --root DIR and/or --signing DIR");
      }
      pairs.emplace_back(args[i] == "--root" ? KeyRole::Root : KeyRole::Signing, std::filesystem::u8path(args[i + 1]));
    }
    if (pairs.empty()) return Usage("keygen needs DIR, or --root DIR and/or --signing DIR");
  }
  for (const auto& [role, dir] : pairs) {
    std::string error;
    if (!vyr::publish::RunKeygen(dir, role, error)) return Fail(error);
    const vyr::publish::KeyFileNames names = vyr::publish::NamesOf(role);
    const std::string secret = vyr::publish::ShowPath(dir / names.privateName);
    const std::string pub = vyr::publish::ShowPath(dir / names.publicName);
    switch (role) {
      case KeyRole::Manifest:
        std::printf("private key: %s (keep it secret, keep a backup)\npublic key:  %s (build with "
                    "-DVYR_MANIFEST_PUBLIC_KEY=<this file>)\n",
                    secret.c_str(), pub.c_str());
        break;
      case KeyRole::Root:
        std::printf("root private key: %s (keep it offline, keep a backup; it only certifies signing keys)\n"
                    "root public key:  %s (build with -DVYR_ROOT_PUBLIC_KEY=<this file>)\n",
                    secret.c_str(), pub.c_str());
        break;
      case KeyRole::Signing:
        std::printf("signing private key: %s (signs manifests once certified)\n"
                    "signing public key:  %s (certify it: vyr-publish certify --key <this file> ...)\n",
                    secret.c_str(), pub.c_str());
        break;
    }
  }
  return 0;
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
  if (command == "keygen") return Keygen(args);
  if (command == "certify") {
    vyr::publish::CertifyOptions options;
    if (!ParseCertify(args, options, problem)) return Usage(problem);
    return vyr::publish::RunCertify(options, error) ? 0 : Fail(error);
  }
  if (command == "publish") {
    PublishOptions options;
    if (!ParsePublish(args, options, problem)) return Usage(problem);
    return vyr::publish::RunPublish(options, error) ? 0 : Fail(error);
  }
  if (command == "verify") {
    if (args.size() != 3 || (args[0] != "--pub" && args[0] != "--root")) {
      return Usage("verify needs --pub PUBKEY or --root ROOT_PUBKEY, and MANIFEST");
    }
    return vyr::publish::RunVerify(std::filesystem::u8path(args[1]), args[0] == "--root",
                                   std::filesystem::u8path(args[2]), error)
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
