#pragma once
// A small JSON reader for the trace's event data: values keep member order; a missing member
// reads as null.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace simmac::driver {

class Json {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  static std::optional<Json> Parse(std::string_view text);

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isString() const { return type_ == Type::String; }
  bool boolean() const { return type_ == Type::Bool && bool_; }
  double number() const { return type_ == Type::Number ? number_ : 0; }
  long integer() const { return static_cast<long>(number()); }
  // The text of a string; "" for any other type.
  const std::string& string() const { return type_ == Type::String ? text_ : empty().text_; }
  const std::vector<Json>& items() const { return items_; }
  const std::vector<std::pair<std::string, Json>>& members() const { return members_; }
  size_t size() const { return type_ == Type::Array ? items_.size() : members_.size(); }
  bool has(std::string_view key) const;
  const Json& operator[](std::string_view key) const;
  const Json& operator[](size_t index) const;
  const Json& operator[](int index) const { return (*this)[static_cast<size_t>(index)]; }
  // Compact JSON text of the value.
  std::string dump() const;

 private:
  friend class Parser;
  static const Json& empty();

  Type type_ = Type::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string text_;
  std::vector<Json> items_;
  std::vector<std::pair<std::string, Json>> members_;
};

}  // namespace simmac::driver
