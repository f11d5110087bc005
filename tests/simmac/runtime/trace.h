#pragma once
// The simulated macOS records what happens to the file named by SIMMAC_TRACE, one event per line:
//   <monotonic seconds> <event name> <JSON object>
// Each line is written with a single write(2) on an O_APPEND descriptor, so lines of several
// threads and processes never interleave and nothing is lost when the process exits.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace simmac {

// CLOCK_MONOTONIC in seconds; the same clock in every process of a scenario.
double MonotonicSeconds();

// Appends one event; does nothing when SIMMAC_TRACE is unset.
void Trace(std::string_view event, std::string_view json = "{}");

// How many events of that name this process has traced (counted also when tracing is off).
uint64_t TraceCount(std::string_view event);

// A JSON string literal for UTF-8 text (control characters escaped, other bytes kept).
std::string JsonString(std::string_view text);
std::string JsonNumber(double value);

// Builds one compact JSON object, members in the order they are added.
class JsonObject {
 public:
  JsonObject& String(std::string_view key, std::string_view value);
  // A null pointer is written as null.
  JsonObject& String(std::string_view key, const char* value);
  JsonObject& Int(std::string_view key, int64_t value);
  JsonObject& Number(std::string_view key, double value);
  JsonObject& Bool(std::string_view key, bool value);
  JsonObject& Null(std::string_view key);
  JsonObject& Raw(std::string_view key, std::string_view json);
  std::string str() const;

 private:
  void key(std::string_view key);
  std::string body_;
};

class JsonArray {
 public:
  JsonArray& String(std::string_view value);
  JsonArray& Raw(std::string_view json);
  std::string str() const;

 private:
  void comma();
  std::string body_;
};

std::string JsonStrings(const std::vector<std::string>& values);

}  // namespace simmac
