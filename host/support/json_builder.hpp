#pragma once
// A JSON value built from a reader's events, each string moved in rather than copied: a text of megabytes is
// held once as its value, not twice. What nests deeper than the builder follows is left out, and the first fault
// the reader finds is kept in its own words. Header-only: what uses it links nlohmann_json.
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace palumeno {

class JsonBuilder {  // NOLINT(bugprone-exception-escape): its implicit members only destroy JSON values
 public:
  using Json = nlohmann::json;

  explicit JsonBuilder(std::size_t maxDepth) : maxDepth_(maxDepth) {}

  // The value so far: whole once the reader has read to the end without a fault.
  Json root;
  // The reader's fault, empty while there is none.
  std::string fault;

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(Json::number_integer_t value) { return add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return add(value); }
  bool string(std::string& value) { return add(std::move(value)); }
  bool binary(Json::binary_t&) { return add(nullptr); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name) {
    key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    fault = error.what();
    return false;
  }

 private:
  Json* put(Json value) {
    if (skipped_ > 0) return nullptr;
    if (open_.empty()) {
      root = std::move(value);
      return &root;
    }
    Json& container = *open_.back();
    if (container.is_object()) return &(container[key_] = std::move(value));
    container.push_back(std::move(value));
    return &container.back();
  }
  bool add(Json value) {
    put(std::move(value));
    return true;
  }
  bool open(Json container) {
    if (skipped_ > 0 || open_.size() >= maxDepth_) {
      ++skipped_;
      return true;
    }
    // Pointers stay good: a container is only added to while it is the innermost one open.
    open_.push_back(put(std::move(container)));
    return true;
  }
  bool close() {
    if (skipped_ > 0)
      --skipped_;
    else if (!open_.empty())
      open_.pop_back();
    return true;
  }

  std::size_t maxDepth_;
  std::vector<Json*> open_;
  std::string key_;
  std::size_t skipped_ = 0;
};

}  // namespace palumeno
