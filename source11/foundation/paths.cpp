#include "foundation/paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tw {

bool changeDirectory(const String& directory) {
  String d = normalizeSeparators(directory);
  return ::chdir(d.c_str()) == 0;
}

bool currentDirectory(String& out) {
  char buffer[1024];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return false;
  out = buffer;
  return true;
}

bool fullPathName(const String& path, String& out) {
  String saved;
  if (!currentDirectory(saved)) return false;
  std::string_view p = path.view();
  std::size_t sep = p.find_last_of("/\\");
  String dir, file;
  if (sep == std::string_view::npos) {
    dir = ".";
    file = String(p);
  } else {
    dir = sep == 0 ? String("/") : String(p.substr(0, sep));
    file = String(p.substr(sep + 1));
  }
  if (!changeDirectory(dir)) return false;
  String d;
  bool ok = currentDirectory(d);
  changeDirectory(saved);
  if (!ok) return false;
  out = (d == "/") ? String("/") + file : d + "/" + file;
  return true;
}

bool fullDirectoryName(const String& path, String& out) {
  String full;
  if (!fullPathName(path, full)) return false;
  std::string_view f = full.view();
  std::size_t sep = f.find_last_of('/');
  if (sep == std::string_view::npos) out = String();
  else if (sep == 0) out = String("/");
  else out = String(f.substr(0, sep));
  return true;
}

bool baseFileName(const String& path, String& out) {
  std::string_view p = path.view();
  std::size_t sep = p.find_last_of("/\\");
  out = sep == std::string_view::npos ? path : String(p.substr(sep + 1));
  return true;
}

bool splitFileName(const String& path, String& extension, String& name) {
  std::string_view p = path.view();
  std::size_t dot = p.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::size_t sep = p.find_last_of("/\\");
  std::size_t start = sep == std::string_view::npos ? 0 : sep + 1;
  String ext(p.substr(dot + 1));
  ext.toLower();
  extension = ext;
  name = dot >= start ? String(p.substr(start, dot - start)) : String();
  return true;
}

bool fileExists(const String& path) {
  std::ifstream in(normalizeSeparators(path).c_str());
  return static_cast<bool>(in);
}

String normalizeSeparators(const String& path) {
  if (path.find('\\') < 0) return path;
  std::string s(path.view());
  for (char& c : s)
    if (c == '\\') c = '/';
  return String(s);
}

String joinPath(const String& directory, const String& name) {
  if (directory.isEmpty()) return name;
  std::string_view d = directory.view();
  if (isPathSeparator(d.back())) return directory + name;
  return directory + "/" + name;
}

String lowerCaseFileName(const String& path) {
  const String normal = normalizeSeparators(path);
  std::string_view text = normal.view();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (isPathSeparator(text[i])) start = i + 1;
  String name(text.substr(start));
  name.toLower();
  return String(text.substr(0, start)) + name;
}

DirectoryGuard::DirectoryGuard() { ok_ = currentDirectory(saved_); }

DirectoryGuard::~DirectoryGuard() {
  if (ok_) changeDirectory(saved_);
}

AtomicFile::~AtomicFile() { discard(); }

String AtomicFile::temporaryName(const String& path) {
  return normalizeSeparators(path) + ".tmp~";
}

namespace {
// The error the failing call left; a stream that failed without one is an input/output error.
std::error_code lastSystemError() {
  if (errno == 0) return std::make_error_code(std::errc::io_error);
  return std::error_code(errno, std::generic_category());
}
}  // namespace

bool AtomicFile::open(const String& path) {
  discard();
  path_ = path;
  temp_ = temporaryName(path).str();
  error_.clear();
  out_.clear();
  errno = 0;
  out_.open(temp_, std::ios::binary | std::ios::trunc);
  if (!out_.is_open()) {
    error_ = lastSystemError();
    temp_.clear();
    return false;
  }
  return true;
}

FileWrite AtomicFile::finish() {
  if (!out_.is_open()) return temp_.empty() ? FileWrite::NotOpened : FileWrite::Written;
  // A write that failed on its way left its error; else the flush's or the close's is wanted.
  if (out_.good()) errno = 0;
  out_.flush();
  bool written = static_cast<bool>(out_);
  out_.close();   // a failing close loses what the buffers held
  written = written && !out_.fail();
  error_ = written ? std::error_code() : lastSystemError();
  if (written) return FileWrite::Written;
  std::remove(temp_.c_str());
  temp_.clear();
  return FileWrite::NotWritten;
}

FileWrite AtomicFile::commitChecked() {
  const FileWrite finished = finish();
  if (finished != FileWrite::Written) return finished;
  std::error_code ec;
  std::filesystem::rename(temp_, std::string(normalizeSeparators(path_).view()), ec);
  error_ = ec;
  if (ec) {
    std::remove(temp_.c_str());
    temp_.clear();
    return FileWrite::NotOpened;
  }
  temp_.clear();
  return FileWrite::Written;
}

void AtomicFile::discard() {
  if (out_.is_open()) out_.close();
  out_.clear();
  if (!temp_.empty()) std::remove(temp_.c_str());
  temp_.clear();
}

FileWrite writeFileAtomicallyChecked(const String& path, const std::string& content) {
  AtomicFile file;
  if (!file.open(path)) return FileWrite::NotOpened;
  file.stream().write(content.data(), static_cast<std::streamsize>(content.size()));
  return file.commitChecked();
}

bool writeFileAtomically(const String& path, const std::string& content) {
  return writeFileAtomicallyChecked(path, content) == FileWrite::Written;
}

}  // namespace tw
