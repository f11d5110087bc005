#include "support/scoped_env.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tv::test {

namespace {

// 0, or the errno of the failed change.
int put(const std::string& name, const std::optional<std::string>& value) {
  const int result = value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  return result == 0 ? 0 : errno;
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (const int err = put(name_, value); err != 0) {
    throw std::runtime_error("setenv " + name_ + ": " + std::strerror(err));
  }
}

ScopedEnv::~ScopedEnv() {
  // A test that goes on with the changed setting would look at another environment than it thinks.
  if (const int err = put(name_, old_); err != 0) {
    std::fprintf(stderr, "environment variable %s not restored: %s\n", name_.c_str(), std::strerror(err));
    std::abort();
  }
}

}  // namespace tv::test
