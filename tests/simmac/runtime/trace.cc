/*
 * Counts named events in the process, appends them as lines to an optional file, and builds the
 * JSON text those lines carry. A trace call updates the count and opens the file on first use
 * under one mutex, then formats and writes the line after letting the mutex go. The JSON builders
 * collect a comma-separated body piece by piece and add the enclosing brackets only when the text
 * is taken, so a builder can be read and then extended.
 */
#include "runtime/trace.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace simmac {

namespace {

struct TraceFile {
  std::mutex mu;
  int fd = -2;  // -2: not opened yet, -1: tracing off
  // The transparent comparison lets find take a string_view without building a std::string for
  // each lookup.
  std::map<std::string, uint64_t, std::less<>> counts;
};

// Never destroyed: other threads may still trace while the process exits.
TraceFile& traceFile() {
  static TraceFile* file = new TraceFile;
  return *file;
}

int openTraceLocked(TraceFile& file) {
  // The first call decides for the whole process: a later change of the environment variable has
  // no effect, and a failed open is not tried again.
  if (file.fd != -2) return file.fd;
  const char* path = std::getenv("SIMMAC_TRACE");
  file.fd = -1;
  if (path != nullptr && *path != '\0') {
    // Close-on-exec keeps the descriptor out of programs this process starts; they have to open
    // the file themselves.
    file.fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file.fd < 0) std::fprintf(stderr, "simmac: cannot open trace file %s\n", path);
  }
  return file.fd;
}

}  // namespace

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Trace(std::string_view event, std::string_view json) {
  TraceFile& file = traceFile();
  int fd;
  {
    std::lock_guard lock(file.mu);
    auto it = file.counts.find(event);
    // Counting comes before the descriptor is checked, so the counts do not depend on the file.
    if (it == file.counts.end()) it = file.counts.emplace(std::string(event), 0).first;
    ++it->second;
    // Copied under the lock and used after it: once set, the descriptor is neither changed nor
    // closed here.
    fd = openTraceLocked(file);
  }
  if (fd < 0) return;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.6f ", MonotonicSeconds());
  std::string line = stamp;
  line.append(event).append(" ").append(json).append("\n");
  // One write per line: O_APPEND keeps concurrent writers' lines whole.
  ssize_t written;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
}

uint64_t TraceCount(std::string_view event) {
  TraceFile& file = traceFile();
  std::lock_guard lock(file.mu);
  auto it = file.counts.find(event);
  return it == file.counts.end() ? 0 : it->second;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  // Unsigned, because as a negative char the bytes of a multi-byte UTF-8 character would be below
  // 0x20 and get escaped.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string JsonNumber(double value) {
  // JSON has no notation for NaN or the infinities.
  if (!std::isfinite(value)) return "null";
  char text[40];
  // Whole values keep one decimal, so 3 is written as 3.0. Others get 17 significant digits,
  // enough to read the same double back: 0.1 becomes 0.10000000000000001.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.1f", value);
  } else {
    std::snprintf(text, sizeof text, "%.17g", value);
  }
  return text;
}

namespace {
std::string enclosed(char open, const std::string& body, char close) {
  std::string text;
  text.reserve(body.size() + 2);
  text.push_back(open);
  text.append(body);
  text.push_back(close);
  return text;
}
}  // namespace

std::string JsonObject::str() const { return enclosed('{', body_, '}'); }
std::string JsonArray::str() const { return enclosed('[', body_, ']'); }

void JsonObject::key(std::string_view key) {
  if (!body_.empty()) body_ += ',';
  body_ += JsonString(key);
  body_ += ':';
}

JsonObject& JsonObject::String(std::string_view k, std::string_view value) {
  key(k);
  body_ += JsonString(value);
  return *this;
}

JsonObject& JsonObject::String(std::string_view k, const char* value) {
  if (value == nullptr) return Null(k);
  return String(k, std::string_view(value));
}

JsonObject& JsonObject::Int(std::string_view k, int64_t value) {
  key(k);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Number(std::string_view k, double value) {
  key(k);
  body_ += JsonNumber(value);
  return *this;
}

JsonObject& JsonObject::Bool(std::string_view k, bool value) {
  key(k);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::Null(std::string_view k) {
  key(k);
  body_ += "null";
  return *this;
}

// The text goes in unchanged, so it must already be one complete JSON value.
JsonObject& JsonObject::Raw(std::string_view k, std::string_view json) {
  key(k);
  body_ += json;
  return *this;
}

void JsonArray::comma() {
  if (!body_.empty()) body_ += ',';
}

JsonArray& JsonArray::String(std::string_view value) {
  comma();
  body_ += JsonString(value);
  return *this;
}

JsonArray& JsonArray::Raw(std::string_view json) {
  comma();
  body_ += json;
  return *this;
}

std::string JsonStrings(const std::vector<std::string>& values) {
  JsonArray array;
  for (const auto& value : values) array.String(value);
  return array.str();
}

}  // namespace simmac
