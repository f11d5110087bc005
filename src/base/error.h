#pragma once
// Failures travel as values. An Error carries the text that reaches the user or the page, and
// optionally the error it wraps (the "%w" form: the cause's text shows in place of "%w" and the
// cause stays reachable). A failed system call also keeps its error number, so that code which
// must tell EEXIST or ENOENT from the rest decides on the number and never on the text.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tv {

class Error {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}

  // Builds the text from a format holding "%w" once; the cause stays attached, and so does its
  // error number.
  static Error Wrap(std::string_view format, Error cause);

  // The system's error for an operation on a path, e.g. "open /a/b: No such file or directory".
  static Error System(std::string_view op, std::string_view path, int errnum);

  const std::string& text() const { return text_; }
  // The wrapped error, or nullptr.
  const Error* cause() const { return cause_.get(); }
  // The error number of the failed system call behind this error (its own or its cause's), or 0
  // where no system call failed.
  int errnum() const { return errnum_; }

 private:
  std::string text_;
  std::shared_ptr<const Error> cause_;
  int errnum_ = 0;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string text) { return std::unexpected(Error(std::move(text))); }
inline std::unexpected<Error> Fail(Error error) { return std::unexpected(std::move(error)); }
[[nodiscard]] inline Status Ok() { return {}; }

}  // namespace tv
