/*
 * Recognizes a name template by its ending and swaps that ending for random characters.
 */
#include "platform/temp_name.h"

#include <random>

namespace platform {
namespace {

constexpr size_t kFilled = 6;

}  // namespace

bool is_temp_template(const std::string& name) {
  return name.size() >= kFilled &&
         name.compare(name.size() - kFilled, kFilled, "XXXXXX") == 0;
}

std::string filled_temp_name(const std::string& name) {
  static const char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 random{std::random_device{}()};
  std::string filled = name.substr(0, name.size() - kFilled);
  for (size_t i = 0; i < kFilled; ++i) {
    // sizeof counts the closing NUL too, so one less leaves 62 characters, at indexes 0 to 61.
    filled += kLetters[random() % (sizeof kLetters - 1)];
  }
  return filled;
}

}  // namespace platform
