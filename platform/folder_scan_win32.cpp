// Win32 backend of ScanFolder.
#include <windows.h>

#include "platform/file_time.h"
#include "platform/folder_scan.h"
#include "platform/handles_win32.h"
#include "platform/paths.h"
#include "platform/utf.h"

namespace vyr::patcher {
namespace {

// The name in UTF-8 into out; ASCII names (all a manifest can list) without a conversion.
void NameOf(const wchar_t* name, std::string& out) {
  out.clear();
  for (const wchar_t* c = name; *c; ++c) {
    if (*c >= 0x80) {
      out = ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(name)));
      return;
    }
    out += static_cast<char>(*c);
  }
}

}  // namespace

bool ScanFolder(const std::u16string& folder, const std::function<void(const ScannedEntry&)>& visit,
                bool& missing, FileError& error) {
  missing = false;
  // The long form: a folder deep in an install folder may pass MAX_PATH.
  const std::u16string pattern = JoinPath(Win32LongPath(folder), u"*");
  WIN32_FIND_DATAW data;
  FindSearch search(FindFirstFileExW(reinterpret_cast<const wchar_t*>(pattern.c_str()), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!search) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY) {
      missing = true;
      return true;
    }
    error.step = "FindFirstFileExW";
    error.code = code;
    return false;
  }
  std::string name;
  do {
    const wchar_t* wide = data.cFileName;
    if (wide[0] == L'.' && (wide[1] == 0 || (wide[1] == L'.' && wide[2] == 0))) continue;
    NameOf(wide, name);
    ScannedEntry entry;
    entry.name = name;
    entry.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (entry.isLink) {
      // The listing describes the link itself; the file check judges what it points to.
      FileStatus status;
      FileError ignored;
      const std::u16string path = JoinPath(folder, std::u16string(reinterpret_cast<const char16_t*>(wide)));
      if (ReadStatus(path, status, ignored)) {
        entry.kind = status.kind == EntryKind::Missing ? EntryKind::Other : status.kind;
        entry.size = status.size;
        entry.writeTime = status.writeTime;
      }
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      entry.kind = EntryKind::Folder;
    } else {
      entry.kind = EntryKind::File;
      entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      entry.writeTime = TicksOf(data.ftLastWriteTime);
    }
    visit(entry);
  } while (FindNextFileW(search.Get(), &data));
  const DWORD code = GetLastError();
  if (code == ERROR_NO_MORE_FILES) return true;
  error.step = "FindNextFileW";
  error.code = code;
  return false;
}

}  // namespace vyr::patcher
