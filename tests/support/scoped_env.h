#pragma once
// Sets one environment variable, or removes it, for the lifetime of the object; the destructor puts
// back the value it had, or its absence. Nested ones for the same name unwind in order.

#include <optional>
#include <string>

namespace tv::test {

class ScopedEnv {
 public:
  // Sets name to value; nullopt removes it. Throws when the environment refuses the change.
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace tv::test
