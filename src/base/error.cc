/*
 * Builds the error values that carry failures: Wrap splices a cause's text into a message and
 * keeps the cause attached, while System joins operation, path and the system's message for an
 * error number.
 */
#include "base/error.h"

#include <cstring>

namespace tv {

Error Error::Wrap(std::string_view format, Error cause) {
  std::string text;
  auto at = format.find("%w");
  if (at == std::string_view::npos) {
    text = std::string(format);
  } else {
    text.reserve(format.size() + cause.text().size());
    text.append(format.substr(0, at)).append(cause.text()).append(format.substr(at + 2));
  }
  Error wrapped(std::move(text));
  wrapped.errnum_ = cause.errnum_;
  // Moved last, because the lines above still read the cause's text and number.
  wrapped.cause_ = std::make_shared<const Error>(std::move(cause));
  return wrapped;
}

Error Error::System(std::string_view op, std::string_view path, int errnum) {
  std::string text(op);
  if (!path.empty()) text.append(" ").append(path);
  text.append(": ").append(std::strerror(errnum));
  Error error(std::move(text));
  error.errnum_ = errnum;
  return error;
}

}  // namespace tv
